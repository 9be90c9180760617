#pragma once
// An SMTP client: EHLO, AUTH (CRAM-MD5 with UseSPA, else PLAIN or LOGIN), MAIL FROM,
// RCPT TO, DATA with dot-stuffing, QUIT.
#include "components/mail/MailClient.h"

#include <QList>
#include <QStringList>

class TclSMTP : public TclMailClient {
    Q_OBJECT
public:
    explicit TclSMTP(QObject* parent = nullptr) : TclMailClient(parent) { Port = 25; }

    // Connects, greets, and logs in when UserName is set.
    void Open();
    QString MailFrom;
    QStringList Recipients; // bare addresses
    QList<QByteArray> MailData; // the message text, lines without terminators
    // Transfers MailData to every recipient. Refuses, before any command, a sender or
    // recipient holding CR, LF or NUL (which would inject commands).
    void Send();
    // Throws EclMailError when address holds CR, LF or NUL.
    static void CheckAddress(const QString& address);
    void Close();

signals:
    // During DATA: count of size bytes of the message text handed to the server, from 0
    // to size.
    void OnProgress(qint64 count, qint64 size);
};
