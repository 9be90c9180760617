#pragma once
// The composer's sending, without widgets: checks the fields, builds the HTML mail with
// its pictures and attachments in a private folder, and sends it through the account's
// SMTP server, telling the window what to show (status text, progress, busy state).
#include "components/mail/SMTP.h"
#include "mail/MessagePersister.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class TComposerSend : public QObject {
    Q_OBJECT
public:
    explicit TComposerSend(TclMailAccounts& accounts, QObject* parent = nullptr);

    TclMailAccounts& Accounts;
    // The composer's fields as they are when Send is pressed.
    QString To, Cc, Bcc, Subject; // txtTo, txtCC, txtBcc, txtSubject
    QString AttachmentList; // txtAttach: "path;" and a line break per file
    QString Charset; // the language list's charset label ("" when none was chosen)
    QString PlainText; // the body as plain text, for the text alternative
    // Writes the body as HTML into htmlFile, its pictures beside it.
    std::function<void(const QString& htmlFile)> ExportBody;
    // Where the message is put together; emptied before each send. Private (0700).
    QString BuildFolder;
    int Timeout = 10000; // ms, each network wait

    TclSMTP Smtp1;
    // The server's first refusal during a send; empty between sends.
    QString SmtpError;

    bool Sending() const { return sending; }
    // Starts the protocol trace: "Quillmoor.log" in folder, an old one deleted first.
    void StartTrace(const QString& folder);
    // Sends the message (the composer's "Send"). Ignored while a send runs. Every
    // failure ends in the status "Error: " and the reason; returns true when sent.
    bool Send();
    // Stops a send at once (the composer's "Cancel").
    void Cancel();

    // The files of an attachment list: per line, the text up to its last ";".
    static QStringList ParseAttachmentList(const QString& text);
    // A single-line field's text with pasted line breaks turned into spaces.
    static QString SingleLine(const QString& text);
    // The per-user private folder for building messages (created, 0700).
    static QString DefaultBuildFolder();

signals:
    void StatusChanged(const QString& text);
    void ProgressChanged(int percent); // 0 to 100
    void SendingChanged(bool sending); // "Send" disabled and "Cancel" enabled while true

private:
    bool sending = false;
    void status(const QString& text);
    QString prepareFolder();
    void Smtp1Progress(qint64 count, qint64 size);
};
