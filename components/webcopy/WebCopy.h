#pragma once
// TWebCopy: downloads one file over HTTP(S) into a folder on a worker thread, with
// progress, the transfer rate and cancel. With CopyNewerOnly the file is fetched only
// when the server's copy is newer than FileDate. The file is written to "<name>.part" and
// renamed when whole; the name comes from the address, never from the server. A non-2xx
// answer, a cut transfer or a body that is not a zip archive is a failure.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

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
    ~TWebCopy() override; // cancels and waits

    // Starts the job; false (and nothing started) while another one runs or when the
    // address names no file. Target() then tells where the file goes.
    bool Start(const TWebCopyJob& job);
    void Cancel() { cancelled = true; }
    bool IsBusy() const { return busy; }
    QString Target() const { return target; }
    QString Url() const { return url; }

    static constexpr qint64 MaxBytes = qint64(512) << 20;

signals:
    void Progress(qint64 done, qint64 total); // total 0 while unknown
    void Finished(TWebCopy::State state, const QString& error);

private:
    std::thread worker;
    std::atomic_bool cancelled{false};
    bool busy = false;
    QString target, url;
};
