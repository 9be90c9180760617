/*
 * Runs a line-oriented mail session on a worker thread while the caller waits. TclMailClient owns
 * the thread and a parentless context object moved onto it. Run queues a function to that context,
 * waits in a TWait local loop, then blocks on a semaphore until the worker has returned.
 * TclMailSession drives a QSslSocket with blocking calls cut into slices by waitFor, so the
 * Stopping and Aborted flags set from the waiting thread take effect within about 100 ms. ReadLine
 * keeps received bytes in pending, with pendingFrom marking how much has already been returned as
 * lines.
 */
#include "components/mail/MailClient.h"

#include "platform/Wait.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSslConfiguration>
#include <QSslSocket>
#include <exception>
#include <mutex>

// Normally finds no socket, since the client's destructor has already dropped it on the worker.
TclMailSession::~TclMailSession() { Disconnect(); }

void TclMailSession::fail(const QString& what) {
    // The reason is read before Disconnect, which deletes the socket and its error text; program
    // end takes precedence over the socket's error.
    const QString reason = Stopping ? QStringLiteral("the program is ending")
                                    : socket ? socket->errorString() : QString();
    Disconnect();
    // An Abort replaces every message with CancelledMessage; at program end the caller's text is
    // kept with "the program is ending".
    if (Aborted && !Stopping)
        throw EclMailError(TclMailClient::CancelledMessage());
    throw EclMailError(reason.isEmpty() ? what : what + QStringLiteral(": ") + reason);
}

void TclMailSession::Connect(const QString& host, int port, bool useSsl, int timeoutMs, const QList<QSslCertificate>& extraCa) {
    Disconnect();
    timeout = timeoutMs;
    pending.clear();
    pendingFrom = 0;
    socket = new QSslSocket;
    socket->setReadBufferSize(MaxLineLength); // a fast server cannot flood memory ahead of the reader
    if (!extraCa.isEmpty()) {
        QSslConfiguration config = socket->sslConfiguration();
        config.addCaCertificates(extraCa);
        socket->setSslConfiguration(config);
    }
    if (useSsl) {
        socket->connectToHostEncrypted(host, quint16(port));
        if (!waitFor([this](int ms) { return socket->waitForEncrypted(ms); }))
            fail(QStringLiteral("Cannot open a secured connection to %1:%2").arg(host).arg(port));
    } else {
        socket->connectToHost(host, quint16(port));
        if (!waitFor([this](int ms) { return socket->waitForConnected(ms); }))
            fail(QStringLiteral("Cannot connect to %1:%2").arg(host).arg(port));
    }
}

bool TclMailSession::IsEncrypted() const { return socket && socket->isEncrypted(); }

void TclMailSession::StartTls() {
    if (!socket)
        throw EclMailError(QStringLiteral("Not connected"));
    pending.clear();
    pendingFrom = 0;
    socket->startClientEncryption();
    if (!waitFor([this](int ms) { return socket->waitForEncrypted(ms); }))
        fail(QStringLiteral("Cannot secure the connection to the server"));
}

// One network wait of at most the time-out, in short slices so that Stopping is seen soon.
// A slice that ends early without a time-out means the connection failed.
bool TclMailSession::waitFor(const std::function<bool(int)>& step) {
    // A negative timeout gives a deadline that never expires; remainingTime is then -1 and slices
    // stay at 100 ms. With 250 ms the slices are 100, 100, 50.
    const QDeadlineTimer deadline(timeout);
    while (!Stopping && !Aborted) {
        const qint64 left = deadline.remainingTime();
        const int slice = left < 0 ? 100 : int(qMin<qint64>(left, 100));
        QElapsedTimer spent;
        spent.start();
        if (step(slice))
            return true;
        if (deadline.hasExpired() || !socket || socket->state() == QAbstractSocket::UnconnectedState ||
            socket->state() == QAbstractSocket::ClosingState)
            return false;
        // A slice that returned in under half its length without a time-out error is a real
        // failure. For example, a 100 ms slice ending after 10 ms with a refused connection.
        if (socket->error() != QAbstractSocket::SocketTimeoutError && spent.elapsed() < slice / 2)
            return false;
    }
    return false;
}

void TclMailSession::Disconnect() {
    if (!socket)
        return;
    // abort closes at once and drops unsent data; there is no orderly close.
    socket->abort();
    delete socket;
    socket = nullptr;
}

void TclMailSession::Abandon(const QString& what) {
    Disconnect();
    throw EclMailError(what);
}

QByteArray TclMailSession::ReadLine() {
    if (!socket)
        throw EclMailError(QStringLiteral("Not connected"));
    // The search resumes past bytes already scanned, so each read does not rescan the whole
    // buffer.
    qsizetype searchFrom = pendingFrom;
    while (true) {
        const qsizetype end = pending.indexOf('\n', searchFrom);
        if (end >= 0) {
            QByteArray line = pending.mid(pendingFrom, end - pendingFrom);
            pendingFrom = end + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.size() > MaxLineLength)
                Abandon(QStringLiteral("The server sent a line longer than %1 bytes").arg(MaxLineLength));
            Note(false, line);
            return line;
        }
        // The bytes searched so far hold no newline.
        searchFrom = pending.size();
        // More than MaxLineLength + 1 unconsumed bytes with no newline cannot end in a line that
        // passes the check at 207, even counting the CR.
        if (pending.size() - pendingFrom > MaxLineLength + 1)
            Abandon(QStringLiteral("The server sent a line longer than %1 bytes").arg(MaxLineLength));
        // Consumed lines leave the buffer before more data comes in.
        if (pendingFrom > 0) {
            pending.remove(0, pendingFrom);
            searchFrom -= pendingFrom;
            pendingFrom = 0;
        }
        // The failure message depends on whether the socket is still connected when the wait gives
        // up.
        if (socket->bytesAvailable() == 0 && !waitFor([this](int ms) { return socket->waitForReadyRead(ms); }))
            fail(socket->state() == QAbstractSocket::ConnectedState
                     ? QStringLiteral("The server did not answer in time")
                     : QStringLiteral("The server closed the connection"));
        // Read no more than a line's worth at a time, so one read never holds much
        // beyond what the caller keeps.
        pending += socket->read(qMax<qint64>(64 * 1024, qMin<qint64>(socket->bytesAvailable(), MaxLineLength)));
    }
}

void TclMailSession::Write(const QByteArray& data) {
    if (!socket)
        throw EclMailError(QStringLiteral("Not connected"));
    // A cancelled operation sends nothing further; fail with an empty text throws
    // CancelledMessage.
    if (Aborted)
        fail(QString());
    if (socket->write(data) != data.size())
        fail(QStringLiteral("Cannot send to the server"));
    // write only buffers, so the loop waits until the socket has sent everything.
    while (socket->bytesToWrite() > 0)
        if (!waitFor([this](int ms) { return socket->waitForBytesWritten(ms); }))
            fail(QStringLiteral("Cannot send to the server"));
}

void TclMailSession::WriteLine(const QByteArray& line, const QByteArray& shown) {
    Note(true, shown);
    Write(line + "\r\n");
}

TclMailClient::TclMailClient(QObject* parent) : QObject(parent), session(std::make_unique<TclMailSession>()) {
    // The context has no parent so it can move to the thread; it is deleted once the thread
    // finishes.
    context = new QObject;
    context->moveToThread(&thread);
    connect(&thread, &QThread::finished, context, &QObject::deleteLater);
    thread.start();
}

TclMailClient::~TclMailClient() {
    // The socket belongs to the worker thread; it is released there.
    // No event loop here: the owner may be half destroyed. The worker drops the socket
    // while this thread blocks.
    TclMailSession* s = session.get();
    // This thread blocks until the worker has run Disconnect, so the socket is deleted on its own
    // thread before quit is posted.
    QMetaObject::invokeMethod(context, [s] { s->Disconnect(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

void TclMailClient::Run(const std::function<void(TclMailSession&)>& fn) {
    std::exception_ptr error;
    TWait wait;
    QSemaphore finished;
    TclMailSession* s = session.get();
    // Both flags are cleared for each operation, so an earlier cancel does not cancel the next
    // one.
    s->Stopping = false;
    s->Aborted = false;
    ++running;
    // Capturing locals by reference works because Run does not return before finished is released.
    // trace is copied into the session at each Run, so a later Trace call applies from the next
    // operation.
    QMetaObject::invokeMethod(context, [&, s, trace = trace] {
        s->Trace = trace;
        try {
            fn(*s);
        } catch (...) {
            error = std::current_exception();
        }
        wait.Finish();
        finished.release();
    }, Qt::QueuedConnection);
    if (wait.Run() != TWait::Done)
        s->Stopping = true; // the program is ending: the session gives up at its next wait
    // Even when the wait ended early, this waits for the worker to leave fn.
    finished.acquire();
    --running;
    // fail and Abandon drop the socket, so an operation that lost the connection clears active.
    if (!session->IsOpen())
        active = false;
    if (error)
        std::rethrow_exception(error);
}

void TclMailClient::OpenWith(const std::function<QString(TclMailSession&)>& login) {
    if (Server.trimmed().isEmpty())
        throw EclMailError(QStringLiteral("No server is given"));
    // The settings are copied on this thread, so the worker never reads members that may change
    // meanwhile.
    const QString host = Server.trimmed();
    const int port = Port;
    const bool ssl = UseSSL;
    const int timeout = TimeOutMs;
    const QList<QSslCertificate> ca = CaCertificates;
    QString upgrade;
    Run([&](TclMailSession& s) {
        s.Connect(host, port, ssl, timeout, ca);
        try {
            upgrade = login(s);
        } catch (...) {
            // A failed log-on leaves no half-open connection behind.
            s.Disconnect();
            throw;
        }
    });
    Security = ssl ? QStringLiteral("SSL") : upgrade;
    Connected = true;
    active = true;
}

void TclMailClient::CloseWith(const std::function<void(TclMailSession&)>& farewell) {
    Run([&](TclMailSession& s) {
        std::exception_ptr error;
        // Runs farewell only on an open connection; its error is held so Disconnect always runs.
        if (s.IsOpen()) {
            try {
                farewell(s);
            } catch (...) {
                error = std::current_exception();
            }
        }
        s.Disconnect();
        if (error)
            std::rethrow_exception(error);
    });
    active = false;
}

void TclMailClient::Abort() {
    // Inside an operation a second Run would queue behind it, so only the flag is set.
    if (running > 0) {
        // The worker is inside an operation: its wait gives up; the operation then fails.
        session->Aborted = true;
        return;
    }
    // Idle: the socket belongs to the worker, so it is dropped there.
    Run([](TclMailSession& s) { s.Disconnect(); });
    active = false;
}

namespace {
// One trace file, written from the worker thread.
struct TraceFile {
    std::mutex lock;
    QFile file;
    QByteArray out, in;
    void line(bool outgoing, const QByteArray& text) {
        const std::lock_guard<std::mutex> guard(lock);
        // The file opens lazily on the first line; if opening fails, the next line tries again.
        if (!file.isOpen()) {
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return; // the dialogue goes on without its log
            // The permissions given to open apply only when it creates the file; this also
            // restricts a file that already existed.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        file.write((outgoing ? out : in) + text);
        // Flushing after each line keeps the log current while the dialogue is still running.
        file.flush();
    }
};
} // namespace

void TclMailClient::Trace(const QString& fileName, const QByteArray& outMarker, const QByteArray& inMarker) {
    // Shared so every copy of the lambda, in the client and in the session, uses one file and one
    // lock.
    auto target = std::make_shared<TraceFile>();
    target->file.setFileName(fileName);
    target->out = outMarker;
    target->in = inMarker;
    trace = [target](bool outgoing, const QByteArray& line) { target->line(outgoing, line); };
}
