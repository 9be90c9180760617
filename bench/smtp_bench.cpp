// Driver of bench/smtp.sh (not a test): sends stored messages to an SMTP server on
// 127.0.0.1 and prints the seconds it took.
//   smtp_bench stored PORT USER PASSWORD FOLDER   every file of FOLDER becomes a stored
//        record, sent the way the mail window sends one (TMailTransfer::SendMessage: its
//        own connection, log-on and farewell each)
//   smtp_bench engine PORT USER PASSWORD FOLDER   the same messages over one connection of
//        the SMTP client (one log-on, then one transaction per message)
// Prints "<seconds> <messages sent>".
#include "mail/MailTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6 || (a[1] != QLatin1String("stored") && a[1] != QLatin1String("engine"))) {
        std::fprintf(stderr, "usage: smtp_bench stored|engine PORT USER PASSWORD FOLDER\n");
        return 2;
    }
    TclMailMessageList store;
    const QDir folder(a[5]);
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        QList<QByteArray> lines = f.readAll().split('\n');
        for (QByteArray& line : lines)
            if (line.endsWith('\r'))
                line.chop(1);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        TclMailMessageItem* record = store.Add();
        record->SetMailMessage(lines);
        record->SetStatus(msOutbox);
    }
    TclMailAccounts account;
    account.SMTPServer = QStringLiteral("127.0.0.1");
    account.SMTPPort = a[2].toInt();
    account.SMTPUser = a[3];
    account.SMTPPassword = a[4];
    account.SendImmediately = true;
    TclPOP3 pop3;
    TclSMTP smtp;
    TMailTransfer transfer(store, account, pop3, smtp);
    int sent = 0;
    QElapsedTimer t;
    try {
        t.start();
        if (a[1] == QLatin1String("stored")) {
            for (int i = 0; i < store.Count(); ++i) {
                transfer.SendMessage(store.Items(i));
                sent += store.Items(i)->Status() == msSent;
            }
        } else {
            smtp.Server = account.SMTPServer;
            smtp.Port = account.SMTPPort;
            smtp.UserName = account.SMTPUser;
            smtp.Password = account.SMTPPassword;
            smtp.Open();
            for (int i = 0; i < store.Count(); ++i) {
                smtp.MailFrom = QStringLiteral("bench@example.org");
                smtp.Recipients = {QStringLiteral("bench@example.org")};
                smtp.MailData = store.Items(i)->MailMessage();
                smtp.Send();
                ++sent;
            }
            smtp.Close();
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message));
        return 1;
    }
    std::printf("%.3f %d\n", t.nsecsElapsed() / 1e9, sent);
    return sent == store.Count() ? 0 : 1;
}
