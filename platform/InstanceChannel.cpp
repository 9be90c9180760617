/*
 * Carries one line of text from a second start of the program to the instance already running,
 * over a local socket whose file is placed in the given folder, the runtime folder or the
 * temporary folder, in that order of preference. The running instance calls Listen, which reads
 * each connection up to its first newline, answers with Ack, drops the peer and emits Received. A
 * second start calls the static Send, which blocks until Ack arrives or a wait times out.
 * ArgumentAddress turns the raw command-line argument into the text that is sent.
 */
#include "platform/InstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {
const QByteArray Ack = QByteArrayLiteral("OK\n");
constexpr int PeerTimeoutMs = 5000;
} // namespace

TInstanceChannel::TInstanceChannel(const QString& name, const QString& folder, QObject* parent) : QObject(parent) {
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // Example: name "quillmoor" in "/run/user/1000" gives "/run/user/1000/quillmoor.socket".
    path = dir + QLatin1Char('/') + name + QStringLiteral(".socket");
}

bool TInstanceChannel::Listen() {
    // A second call does not create a second server; it reports the state of the first one.
    if (server)
        return server->isListening();
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        // A failed listen usually means a socket file left behind; removing it and retrying once
        // takes the name over.
        QLocalServer::removeServer(path);
        if (!server->listen(path))
            return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            // A peer that says nothing useful in time is dropped.
            QTimer::singleShot(PeerTimeoutMs, peer, [peer] { peer->abort(); });
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Partial reads are kept on the socket itself as a property until a newline
                // arrives.
                QByteArray buffer = peer->property("buffer").toByteArray() + peer->readAll();
                const int newline = buffer.indexOf('\n');
                if (newline < 0) {
                    // Without a newline, more than MaxMessage bytes ends the connection instead of
                    // buffering further.
                    if (buffer.size() > MaxMessage)
                        peer->abort();
                    else
                        peer->setProperty("buffer", buffer);
                    return;
                }
                peer->setProperty("buffer", QByteArray());
                const QString text = QString::fromUtf8(buffer.left(newline)).trimmed();
                peer->write(Ack);
                peer->flush();
                peer->disconnectFromServer();
                // A line longer than MaxMessage is still acknowledged but is never emitted.
                if (!text.isEmpty() && newline <= MaxMessage)
                    emit Received(text);
            });
        }
    });
    return true;
}

bool TInstanceChannel::Send(const QString& socketPath, const QString& text, int timeoutMs) {
    // Newlines become spaces so the text stays one line, and the closing newline marks its end;
    // "a\nb" is sent as "a b\n".
    const QByteArray message = text.toUtf8().replace('\n', ' ') + '\n';
    // The size includes the closing newline, so at most MaxMessage - 1 bytes of text pass,
    // matching the receiver's limit.
    if (message.size() > MaxMessage)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    // Reading stops at the first newline, after 64 bytes, or when a wait for more data times out.
    while (!answer.contains('\n') && answer.size() < 64) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        answer += socket.readAll();
    }
    return answer.startsWith(Ack);
}

QString TInstanceChannel::ArgumentAddress(const QString& argument, const QString& folder) {
    const QString a = argument.trimmed();
    if (a.isEmpty())
        return {};
    // "C:/notes.txt" parses with the one-letter scheme "c", so it falls through and is treated as
    // a path.
    if (QUrl(a).scheme().size() > 1) // an address with a scheme (a drive letter is not one)
        return a;
    const QFileInfo file(QDir(folder).absoluteFilePath(a));
    if (file.exists())
        return QUrl::fromLocalFile(file.absoluteFilePath()).toString();
    return a;
}
