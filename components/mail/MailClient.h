#pragma once
// Shared ground of the POP3 and SMTP clients: connection settings and one line-oriented
// session on a worker thread. Every operation runs there while the calling thread waits
// in a local event loop, so windows keep painting and their buttons keep working.
#include "platform/Errors.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

class QEventLoop;
class QSslSocket;

// A connection, log-in or protocol failure; the message carries the server's own text.
class EclMailError : public Exception {
public:
    using Exception::Exception;
    QString Reply; // the server's refusal as it sent it ("550 ..."), when a server refused
};

// The session as the worker thread sees it; only used inside TclMailClient::Run.
class TclMailSession {
public:
    ~TclMailSession();
    void Connect(const QString& host, int port, bool useSsl, int timeoutMs, const QList<QSslCertificate>& extraCa = {});
    void Disconnect();
    bool IsOpen() const { return socket != nullptr; }
    QByteArray ReadLine(); // one line, without its CRLF
    void Write(const QByteArray& data); // not traced
    void WriteLine(const QByteArray& line) { WriteLine(line, line); }
    // Writes line; the trace shows `shown` in its place (a log-on secret masked).
    void WriteLine(const QByteArray& line, const QByteArray& shown);

    // Where the dialogue goes, when set: every line read and every line written.
    std::function<void(bool outgoing, const QByteArray& line)> Trace;
    void Note(bool outgoing, const QByteArray& text) {
        if (Trace)
            Trace(outgoing, text);
    }
    // Runs on the worker thread (queued there by TclMailClient::Abort): ends the network
    // wait under way, and fails every later one, until the next Connect.
    void RequestAbort();

private:
    QSslSocket* socket = nullptr;
    int timeout = 60000;
    QByteArray pending;
    QEventLoop* wait = nullptr; // the network wait under way
    bool aborted = false;
    [[noreturn]] void fail(const QString& what);
    // Waits on the worker thread's events until done() holds; fails with failure when the
    // connection ends, with a time-out message after `timeout` ms, and when aborted.
    void waitFor(const std::function<bool()>& done, const QString& failure, const QString& timedOut);
};

class TclMailClient : public QObject {
    Q_OBJECT
public:
    explicit TclMailClient(QObject* parent = nullptr);
    ~TclMailClient() override;

    QString Server;
    QString UserName;
    QString Password;
    int Port = 0;
    bool UseSSL = false;
    bool UseSPA = false; // secure password authentication (APOP, CRAM-MD5)
    int TimeOutMs = 60000; // per network wait
    // Authorities trusted beside the system's (a server's own certificate, for example).
    QList<QSslCertificate> CaCertificates;

    // True from a successful Open until Close (or a lost connection found by an operation).
    bool Active() const { return active; }
    // Drops the connection without a farewell (a POP3 server then discards deletions).
    // During an operation it ends the network wait under way: the operation then fails
    // with CancelledMessage.
    void Abort();
    static QString CancelledMessage() { return QStringLiteral("The transfer was cancelled"); }

    // Logs the dialogue into fileName, appending (the file is created readable by its
    // owner only): every line sent after outMarker, every line received after inMarker.
    void Trace(const QString& fileName, const QByteArray& outMarker, const QByteArray& inMarker);

protected:
    // Runs fn on the worker thread and waits for it; rethrows what it threw.
    void Run(const std::function<void(TclMailSession&)>& fn);
    // Opens the connection, then runs login; on any failure the connection is dropped.
    void OpenWith(const std::function<void(TclMailSession&)>& login);
    // Runs farewell (errors kept), then always disconnects; rethrows farewell's error.
    void CloseWith(const std::function<void(TclMailSession&)>& farewell);

private:
    QThread thread;
    QObject* context = nullptr;
    std::unique_ptr<TclMailSession> session;
    bool active = false;
    int running = 0; // operations under way (Run calls waiting)
    std::function<void(bool, const QByteArray&)> trace;
};
