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
#include <atomic>
#include <functional>
#include <memory>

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
    bool IsEncrypted() const;
    // Upgrades the connection to TLS (after the server agreed to STLS / STARTTLS); the
    // server's certificate is verified. Throws and disconnects when that fails.
    void StartTls();
    // One line, without its CRLF. A line longer than MaxLineLength drops the connection
    // (nothing after it can be trusted to be in step) and throws.
    QByteArray ReadLine();
    static constexpr qsizetype MaxLineLength = 1 << 20;
    void Write(const QByteArray& data); // not traced
    void WriteLine(const QByteArray& line) { WriteLine(line, line); }
    // Writes line; the trace shows `shown` in its place (a log-on secret masked).
    void WriteLine(const QByteArray& line, const QByteArray& shown);
    // Set from the waiting thread when the program ends: every network wait gives up.
    std::atomic<bool> Stopping{false};
    // Set from the waiting thread by Abort: every network wait gives up at once and the
    // operation fails with TclMailClient::CancelledMessage.
    std::atomic<bool> Aborted{false};

    // Where the dialogue goes, when set: every line read and every line written.
    std::function<void(bool outgoing, const QByteArray& line)> Trace;
    void Note(bool outgoing, const QByteArray& text) {
        if (Trace)
            Trace(outgoing, text);
    }

private:
    QSslSocket* socket = nullptr;
    int timeout = 60000;
    QByteArray pending;
    qsizetype pendingFrom = 0; // bytes of pending already handed out as lines
    [[noreturn]] void fail(const QString& what);
    bool waitFor(const std::function<bool(int)>& step);
public:
    // Drops the connection and throws what (for a peer that cannot be followed further).
    [[noreturn]] void Abandon(const QString& what);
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
    // How the last successful Open protected the log-on: "SSL", "STLS", "STARTTLS", or ""
    // (in clear); Connected tells whether there was one.
    QString Security;
    bool Connected = false;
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
    // login returns the name of an upgrade it made ("STLS", "STARTTLS") or "".
    void OpenWith(const std::function<QString(TclMailSession&)>& login);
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
