#pragma once
// A POP3 client: USER/PASS or APOP log-in, UIDL, STAT, RETR, DELE, QUIT.
#include "components/mail/MailClient.h"

#include <QList>
#include <QMap>
#include <QStringList>

class TclPOP3 : public TclMailClient {
    Q_OBJECT
public:
    explicit TclPOP3(QObject* parent = nullptr) : TclMailClient(parent) { Port = 110; }

    // Connects and logs in (APOP when UseSPA is set).
    void Open();
    // UIDL: the unique id of each message, keyed by the message number its line carries
    // (1-based), whatever the order of the lines. A message listed twice, or without an
    // id, has no entry.
    QMap<int, QString> GetUIDList();
    // LIST: the size in bytes of each message, keyed by message number; empty when the
    // server will not tell.
    QMap<int, qint64> GetMessageSizes();
    // STAT: the number of messages.
    int GetMessageCount();
    // RETR of index + 1; the source is then in MessageSource (lines without terminators).
    void Retrieve(int index);
    QList<QByteArray> MessageSource;
    // A message larger than this (bytes, line ends counted) fails its retrieve and the
    // connection is dropped, so nothing is deleted on the server in that session.
    qint64 MaxMessageSize = qint64(100) << 20;
    // DELE of index + 1; takes effect at Close.
    void Delete(int index);
    // QUIT (commits deletions) and disconnect; disconnects even when QUIT fails.
    void Close();
};
