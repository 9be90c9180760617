#pragma once
// Hands an address from a second start of the program to the running instance: a local
// socket in the same folder as the single-instance lock. The running instance listens;
// a second start sends its one argument and ends once the instance has answered.
#include <QObject>
#include <QString>

class QLocalServer;

class TInstanceChannel : public QObject {
    Q_OBJECT
public:
    // folder "" means the runtime folder (or the temporary folder), as for the lock.
    explicit TInstanceChannel(const QString& name, const QString& folder = {}, QObject* parent = nullptr);

    QString SocketPath() const { return path; }
    // Listens; a socket file left by an instance that is gone is replaced (the caller
    // holds the single-instance lock). False when listening is not possible.
    bool Listen();

    // Sends text to the instance listening at socketPath and waits for its answer, at
    // most timeoutMs. False when no instance answered.
    static bool Send(const QString& socketPath, const QString& text, int timeoutMs = 5000);

    // The program's argument as something a browser tab opens: an existing file becomes a
    // file address (relative to folder), anything else stays as typed. "" when empty.
    static QString ArgumentAddress(const QString& argument, const QString& folder);

    static constexpr int MaxMessage = 64 * 1024;

signals:
    void Received(const QString& text);

private:
    QString path;
    QLocalServer* server = nullptr;
};
