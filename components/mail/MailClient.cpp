#include "components/mail/MailClient.h"

#include <QEventLoop>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <exception>
#include <mutex>

TclMailSession::~TclMailSession() { Disconnect(); }

void TclMailSession::fail(const QString& what) {
    const QString reason = socket && !aborted ? socket->errorString() : QString();
    Disconnect();
    if (aborted)
        throw EclMailError(TclMailClient::CancelledMessage());
    throw EclMailError(reason.isEmpty() ? what : what + QStringLiteral(": ") + reason);
}

void TclMailSession::waitFor(const std::function<bool()>& done, const QString& failure, const QString& timedOut) {
    QString error;
    {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto wake = [&loop] { loop.quit(); };
        QObject::connect(socket, &QIODevice::readyRead, &loop, wake);
        QObject::connect(socket, &QIODevice::bytesWritten, &loop, wake);
        QObject::connect(socket, &QSslSocket::encryptedBytesWritten, &loop, wake);
        QObject::connect(socket, &QAbstractSocket::stateChanged, &loop, wake);
        QObject::connect(socket, &QSslSocket::encrypted, &loop, wake);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop, wake);
        timer.start(timeout);
        wait = &loop;
        while (true) {
            if (aborted) {
                error = failure;
                break;
            }
            if (done()) {
                wait = nullptr;
                return;
            }
            if (socket->state() == QAbstractSocket::UnconnectedState) {
                error = failure;
                break;
            }
            if (!timer.isActive()) {
                error = timedOut;
                break;
            }
            // A negative result: the worker thread itself is quitting.
            if (loop.exec() < 0)
                aborted = true;
        }
        wait = nullptr;
    }
    fail(error);
}

void TclMailSession::RequestAbort() {
    aborted = true;
    if (wait) {
        // The waiting operation finds the flag, fails and disconnects.
        if (socket)
            socket->abort();
        wait->quit();
    } else {
        Disconnect();
    }
}

void TclMailSession::Connect(const QString& host, int port, bool useSsl, int timeoutMs, const QList<QSslCertificate>& extraCa) {
    Disconnect();
    timeout = timeoutMs;
    pending.clear();
    aborted = false;
    socket = new QSslSocket;
    if (!extraCa.isEmpty()) {
        QSslConfiguration config = socket->sslConfiguration();
        config.addCaCertificates(extraCa);
        socket->setSslConfiguration(config);
    }
    if (useSsl) {
        socket->connectToHostEncrypted(host, quint16(port));
        const QString failure = QStringLiteral("Cannot open a secured connection to %1:%2").arg(host).arg(port);
        waitFor([this] { return socket->isEncrypted(); }, failure, failure);
    } else {
        socket->connectToHost(host, quint16(port));
        const QString failure = QStringLiteral("Cannot connect to %1:%2").arg(host).arg(port);
        waitFor([this] { return socket->state() == QAbstractSocket::ConnectedState; }, failure, failure);
    }
}

void TclMailSession::Disconnect() {
    if (!socket)
        return;
    if (wait) { // asked from inside a wait: the waiting operation ends and disconnects
        RequestAbort();
        return;
    }
    socket->abort();
    delete socket;
    socket = nullptr;
}

QByteArray TclMailSession::ReadLine() {
    if (!socket)
        throw EclMailError(QStringLiteral("Not connected"));
    while (true) {
        const qsizetype end = pending.indexOf('\n');
        if (end >= 0) {
            QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            Note(false, line);
            return line;
        }
        if (socket->bytesAvailable() == 0)
            waitFor([this] { return socket->bytesAvailable() > 0; }, QStringLiteral("The server closed the connection"),
                    QStringLiteral("The server did not answer in time"));
        pending += socket->readAll();
    }
}

void TclMailSession::Write(const QByteArray& data) {
    if (!socket)
        throw EclMailError(QStringLiteral("Not connected"));
    if (aborted)
        fail(QString());
    if (socket->write(data) != data.size())
        fail(QStringLiteral("Cannot send to the server"));
    waitFor([this] { return socket->bytesToWrite() == 0 && socket->encryptedBytesToWrite() == 0; },
            QStringLiteral("Cannot send to the server"), QStringLiteral("The server did not take the data in time"));
}

void TclMailSession::WriteLine(const QByteArray& line, const QByteArray& shown) {
    Note(true, shown);
    Write(line + "\r\n");
}

TclMailClient::TclMailClient(QObject* parent) : QObject(parent), session(std::make_unique<TclMailSession>()) {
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
    QMetaObject::invokeMethod(context, [s] { s->Disconnect(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

void TclMailClient::Run(const std::function<void(TclMailSession&)>& fn) {
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    TclMailSession* s = session.get();
    ++running;
    QMetaObject::invokeMethod(context, [&, s, trace = trace] {
        s->Trace = trace;
        try {
            fn(*s);
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, [&] {
            done = true;
            loop.quit();
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
    while (!done)
        loop.exec();
    --running;
    if (!session->IsOpen())
        active = false;
    if (error)
        std::rethrow_exception(error);
}

void TclMailClient::OpenWith(const std::function<void(TclMailSession&)>& login) {
    if (Server.trimmed().isEmpty())
        throw EclMailError(QStringLiteral("No server is given"));
    const QString host = Server.trimmed();
    const int port = Port;
    const bool ssl = UseSSL;
    const int timeout = TimeOutMs;
    const QList<QSslCertificate> ca = CaCertificates;
    Run([&](TclMailSession& s) {
        s.Connect(host, port, ssl, timeout, ca);
        try {
            login(s);
        } catch (...) {
            s.Disconnect();
            throw;
        }
    });
    active = true;
}

void TclMailClient::CloseWith(const std::function<void(TclMailSession&)>& farewell) {
    Run([&](TclMailSession& s) {
        std::exception_ptr error;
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
    if (running > 0) {
        // The worker is inside an operation: end its wait; the operation then fails.
        TclMailSession* s = session.get();
        QMetaObject::invokeMethod(context, [s] { s->RequestAbort(); }, Qt::QueuedConnection);
        return;
    }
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
        if (!file.isOpen()) {
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return; // the dialogue goes on without its log
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        file.write((outgoing ? out : in) + text);
        file.flush();
    }
};
} // namespace

void TclMailClient::Trace(const QString& fileName, const QByteArray& outMarker, const QByteArray& inMarker) {
    auto target = std::make_shared<TraceFile>();
    target->file.setFileName(fileName);
    target->out = outMarker;
    target->in = inMarker;
    trace = [target](bool outgoing, const QByteArray& line) { target->line(outgoing, line); };
}
