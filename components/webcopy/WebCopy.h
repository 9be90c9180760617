#pragma once
// TWebCopy: downloads one file over HTTP(S) into a folder through the shared HTTP client,
// with progress and cancel. With CopyNewerOnly the file is fetched only when the server's
// copy is newer than FileDate. The file is written to "<name>.part" and renamed when
// whole; the name comes from the address, never from the server. A non-2xx answer, a cut
// transfer or a body that is not a zip archive is a failure.
#include <QDateTime>
#include <QObject>
#include <QString>

class THttpClient;

struct TWebCopyJob {
    QString Url;
    QString TargetFolder;
    bool CopyNewerOnly = false;
    QDateTime FileDate;
};

class TWebCopy : public QObject {
    Q_OBJECT
public:
    enum class State { Completed, NotNewer, Cancelled, Failed };
    Q_ENUM(State)

    explicit TWebCopy(QObject* parent = nullptr);
    ~TWebCopy() override; // a running download is cancelled; no signal follows

    // Starts the job; false (and nothing started) while another one runs, or when the
    // address is not http(s) or names no file. Target() then tells where the file goes.
    bool Start(const TWebCopyJob& job);
    void Cancel();
    bool IsBusy() const;
    QString Target() const { return target; }
    QString Url() const { return url; }

    static constexpr qint64 MaxBytes = qint64(512) << 20;
    // A download that receives nothing for this long ends with a time-out.
    static constexpr int StallTimeoutMs = 60000;

signals:
    void Progress(qint64 done, qint64 total); // total 0 while unknown
    void Finished(TWebCopy::State state, const QString& error);

private:
    void requestDone();
    THttpClient* http;
    QString target, url;
    bool bodyIsFile = false; // the response now coming is the file (2xx)
};
