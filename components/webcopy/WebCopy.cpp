#include "components/webcopy/WebCopy.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>

namespace {
struct Transfer {
    QFile* file;
    TWebCopy* owner;
    std::atomic_bool* cancelled;
    qint64 written = 0;
    bool tooBig = false;
    bool writeFailed = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = qint64(size * count);
    if (t->written + n > TWebCopy::MaxBytes) {
        t->tooBig = true;
        return 0;
    }
    if (t->file->write(data, n) != n) {
        t->writeFailed = true;
        return 0;
    }
    t->written += n;
    return size_t(n);
}

int OnProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled->load())
        return 1;
    static thread_local curl_off_t last = -1;
    if (done != last) {
        last = done;
        emit t->owner->Progress(qint64(done), qint64(total));
    }
    return 0;
}
} // namespace

TWebCopy::TWebCopy(QObject* parent) : QObject(parent) {}

TWebCopy::~TWebCopy() {
    cancelled = true;
    if (worker.joinable())
        worker.join();
}

bool TWebCopy::Start(const TWebCopyJob& job) {
    if (busy)
        return false;
    const QUrl address(job.Url);
    const QString name = SafeBaseName(address.path());
    if (!address.isValid() || name.isEmpty() ||
        (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return false;
    if (worker.joinable())
        worker.join();
    busy = true;
    cancelled = false;
    url = job.Url;
    target = QDir(job.TargetFolder).filePath(name);
    const QString folder = job.TargetFolder, part = target + QStringLiteral(".part"), finalPath = target;
    const bool newerOnly = job.CopyNewerOnly && job.FileDate.isValid();
    const qint64 since = job.FileDate.toSecsSinceEpoch();
    const QByteArray urlBytes = address.toEncoded();
    worker = std::thread([this, folder, part, finalPath, newerOnly, since, urlBytes] {
        State state = State::Failed;
        QString error;
        qint64 done = 0;
        QDir().mkpath(folder);
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = QStringLiteral("Could not write \"%1\": %2").arg(part, file.errorString());
        } else if (CURL* curl = curl_easy_init()) {
            Transfer t{&file, this, &cancelled};
            curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
            if (newerOnly) {
                curl_easy_setopt(curl, CURLOPT_TIMECONDITION, long(CURL_TIMECOND_IFMODSINCE));
                curl_easy_setopt(curl, CURLOPT_TIMEVALUE_LARGE, curl_off_t(since));
            }
            const CURLcode res = curl_easy_perform(curl);
            long status = 0, unmet = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(curl, CURLINFO_CONDITION_UNMET, &unmet);
            done = t.written;
            curl_easy_cleanup(curl);
            file.close();
            if (res == CURLE_ABORTED_BY_CALLBACK && cancelled) {
                state = State::Cancelled;
            } else if (t.tooBig) {
                error = QStringLiteral("The file is larger than %1 bytes.").arg(MaxBytes);
            } else if (t.writeFailed) {
                error = QStringLiteral("Could not write \"%1\".").arg(part);
            } else if (res == CURLE_PARTIAL_FILE) {
                error = QStringLiteral("The transfer was cut short.");
            } else if (res != CURLE_OK) {
                error = QString::fromUtf8(curl_easy_strerror(res));
            } else if (unmet || status == 304) {
                state = State::NotNewer;
            } else if (status < 200 || status > 299) {
                error = QStringLiteral("The server answered %1.").arg(status);
            } else {
                QFile check(part);
                const QByteArray magic = check.open(QIODevice::ReadOnly) ? check.read(4) : QByteArray();
                if (magic != QByteArrayLiteral("PK\x03\x04") && magic != QByteArrayLiteral("PK\x05\x06"))
                    error = QStringLiteral("The file received is not a zip archive.");
                else if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(finalPath).constData()) != 0)
                    error = QStringLiteral("Could not store \"%1\".").arg(finalPath);
                else
                    state = State::Completed;
            }
        } else {
            error = QStringLiteral("The download could not be prepared.");
        }
        if (state != State::Completed)
            QFile::remove(part);
        QMetaObject::invokeMethod(
            this,
            [this, state, error, done] {
                if (worker.joinable())
                    worker.join();
                busy = false;
                emit Progress(done, done);
                emit Finished(state, error);
            },
            Qt::QueuedConnection);
    });
    return true;
}
