#include "components/webcopy/WebCopy.h"

#include "components/http/HttpClient.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <limits>

namespace {
// A zip archive starts with a local file header, or is an empty archive's end record.
QString CheckZip(const QString& path) {
    QFile file(path);
    const QByteArray magic = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
    if (magic != QByteArrayLiteral("PK\x03\x04") && magic != QByteArrayLiteral("PK\x05\x06"))
        return QStringLiteral("The file received is not a zip archive.");
    return {};
}
} // namespace

TWebCopy::TWebCopy(QObject* parent) : QObject(parent), http(new THttpClient(this)) {
    // Progress counts the file only: not the body of an error page or of a redirect.
    connect(http, &THttpClient::HeaderData, this, [this](const QString& line) {
        if (line.startsWith(QLatin1String("HTTP/"))) {
            const int status = line.section(u' ', 1, 1).toInt();
            bodyIsFile = status >= 200 && status <= 299;
        }
    });
    connect(http, &THttpClient::Progress, this, [this](qint64 done, qint64 total) {
        if (bodyIsFile)
            emit Progress(done, total);
    });
    connect(http, &THttpClient::RequestDone, this, &TWebCopy::requestDone);
}

TWebCopy::~TWebCopy() {
    // The client goes with this object: a running transfer is ended and its ".part" removed.
    disconnect(http, nullptr, this, nullptr);
}

bool TWebCopy::IsBusy() const {
    return http->Busy();
}

void TWebCopy::Cancel() {
    http->Abort();
}

bool TWebCopy::Start(const TWebCopyJob& job) {
    if (http->Busy())
        return false;
    const QUrl address(job.Url);
    const QString name = SafeBaseName(address.path());
    if (!address.isValid() || name.isEmpty() ||
        (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return false;
    url = job.Url;
    target = QDir(job.TargetFolder).filePath(name);
    QDir().mkpath(job.TargetFolder); // a failure shows as the file's own error

    THttpRequest rq;
    rq.Url = QString::fromLatin1(address.toEncoded());
    rq.MaxRedirects = 5;
    rq.TimeoutMs = std::numeric_limits<int>::max(); // a big file may take long; stalls end it
    rq.StallTimeoutMs = StallTimeoutMs;
    rq.MaxBody = MaxBytes;
    rq.SaveTo = target;
    rq.CheckFile = CheckZip;
    if (job.CopyNewerOnly && job.FileDate.isValid())
        rq.IfModifiedSince = job.FileDate;
    bodyIsFile = false;
    http->Start(rq);
    return true;
}

void TWebCopy::requestDone() {
    const THttpResult& r = http->Result();
    State state = State::Failed;
    QString error;
    if (r.Aborted)
        state = State::Cancelled;
    else if (r.TooLarge)
        error = QStringLiteral("The file is larger than %1 bytes.").arg(MaxBytes);
    else if (!r.FileError.isEmpty())
        error = r.FileError;
    else if (r.CutShort)
        error = QStringLiteral("The transfer was cut short.");
    else if (r.CurlCode != 0)
        error = r.CurlError;
    else if (r.NotModified)
        state = State::NotNewer;
    else if (r.Status < 200 || r.Status > 299)
        error = QStringLiteral("The server answered %1.")
                    .arg(r.Reason.isEmpty() ? QString::number(r.Status) : QString::number(r.Status) + u' ' + r.Reason);
    else if (r.Saved)
        state = State::Completed;
    else
        error = QStringLiteral("The file could not be stored.");
    if (state == State::Completed)
        emit Progress(r.BodyBytes, r.BodyBytes);
    emit Finished(state, error);
}
