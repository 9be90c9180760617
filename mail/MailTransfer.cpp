#include "mail/MailTransfer.h"

#include <QHash>
#include <exception>

namespace {
void keepFirst(std::exception_ptr& first) {
    if (!first)
        first = std::current_exception();
}
} // namespace

void TMailTransfer::ReceiveMessages() {
    if (clPOP3.Active())
        return;
    if (Progress)
        Progress->ShowRetrieve(1);
    StopRequested = false;
    clPOP3.Server = Accounts.POP3Server;
    clPOP3.UserName = Accounts.POP3User;
    clPOP3.Password = Accounts.POP3Password;
    clPOP3.Port = Accounts.POP3Port;
    clPOP3.UseSSL = Accounts.POP3UseSSL;
    clPOP3.UseSPA = Accounts.POP3SPA;

    std::exception_ptr error, tooLarge;
    bool received = false;
    try {
        clPOP3.Open();
        const QMap<int, QString> uids = clPOP3.GetUIDList();
        const int count = clPOP3.GetMessageCount();
        const QMap<int, qint64> sizes = clPOP3.GetMessageSizes();
        if (Progress)
            Progress->SetMaximum(count);
        // An id the listing gives to more than one message says nothing about which of
        // them is stored: such messages are fetched until the store holds as many under
        // that id as the listing shows, and deleted only when fetched now.
        QHash<QString, int> listed, seen, stored;
        for (auto it = uids.cbegin(); it != uids.cend(); ++it)
            if (it.key() <= count)
                ++listed[it.value()];
        for (int r = 0; r < Messages.Count(); ++r) {
            const QString& uid = Messages.Items(r)->UID();
            if (listed.value(uid) > 1)
                ++stored[uid];
        }
        for (int i = 0; i < count; ++i) {
            if (StopRequested)
                break;
            const auto found = uids.constFind(i + 1);
            if (found == uids.cend())
                throw EclMailError(QStringLiteral("The server gave no unique id for message %1").arg(i + 1));
            const QString uid = found.value();
            const bool ambiguous = listed.value(uid) > 1;
            const bool inStore = ambiguous ? seen[uid]++ < stored.value(uid) : Messages.FindByUID(uid) != nullptr;
            bool fetchedNow = false;
            if (!inStore && sizes.value(i + 1) > clPOP3.MaxMessageSize) {
                // Too large to take: it stays on the server, the others are still received.
                if (!tooLarge)
                    tooLarge = std::make_exception_ptr(EclMailError(
                        QStringLiteral("Message %1 is larger than %2 MB and was not received; it stays on the server")
                            .arg(i + 1)
                            .arg(clPOP3.MaxMessageSize / (1 << 20))));
                if (Progress)
                    Progress->StepIt();
                continue;
            }
            if (!inStore) {
                // Retrieved before the record is added: a failed retrieve leaves no empty
                // record whose UID would keep the message from ever being fetched.
                clPOP3.Retrieve(i);
                received = true;
                fetchedNow = true;
                TclMailMessageItem* record = Messages.Add();
                record->SetStatus(msInbox);
                record->SetUID(uid);
                record->SetMailMessage(clPOP3.MessageSource);
            }
            if (!Accounts.LeaveMessage && (fetchedNow || !ambiguous))
                clPOP3.Delete(i);
            if (Progress)
                Progress->StepIt();
        }
    } catch (...) {
        keepFirst(error);
    }
    // The store reaches the disk before QUIT commits the deletions on the server; when it
    // cannot be written, the connection is dropped so the server keeps every message.
    bool saved = true;
    if (SaveStore && (received || !Accounts.LeaveMessage)) {
        try {
            SaveStore();
        } catch (...) {
            saved = false;
            keepFirst(error);
        }
    }
    try {
        if (saved)
            clPOP3.Close();
        else
            clPOP3.Abort();
    } catch (...) {
        keepFirst(error);
    }
    if (Progress)
        Progress->HideProgress();
    if (!error)
        error = tooLarge;
    if (error)
        std::rethrow_exception(error);
}

QList<QByteArray> TMailTransfer::WithoutBccHeader(const QList<QByteArray>& lines) {
    QList<QByteArray> out;
    out.reserve(lines.size());
    bool inHeader = true;
    bool skipping = false;
    for (const QByteArray& line : lines) {
        if (inHeader) {
            if (line.isEmpty()) {
                inHeader = false;
            } else if (skipping && (line.startsWith(' ') || line.startsWith('\t'))) {
                continue;
            } else {
                skipping = line.size() >= 4 && qstrnicmp(line.constData(), "bcc:", 4) == 0;
                if (skipping)
                    continue;
            }
        }
        out.append(line);
    }
    return out;
}

void TMailTransfer::SendMessage(TclMailMessageItem* record) {
    if (clSMTP.Active() || !record)
        return;
    record->SetStatus(msOutbox);
    if (!Accounts.SendImmediately)
        return;
    if (Progress)
        Progress->ShowSend(1);
    StopRequested = false;
    clSMTP.Server = Accounts.SMTPServer;
    clSMTP.UserName = Accounts.SMTPUser;
    clSMTP.Password = Accounts.SMTPPassword;
    clSMTP.Port = Accounts.SMTPPort;
    clSMTP.UseSSL = Accounts.SMTPUseSSL;
    clSMTP.UseSPA = Accounts.SMTPSPA;

    std::exception_ptr error;
    try {
        // Addresses are taken and checked before the connection opens.
        TclMailMessage parser;
        parser.ParseLines(record->MailMessage());
        const QString from = TclMailMessage::AddressOf(parser.From());
        TclSMTP::CheckAddress(from);
        QStringList recipients;
        for (const QString& r : parser.To() + parser.Cc() + parser.Bcc()) {
            recipients << TclMailMessage::AddressOf(r);
            TclSMTP::CheckAddress(recipients.last());
        }
        clSMTP.Open();
        clSMTP.MailFrom = from;
        clSMTP.Recipients = recipients;
        clSMTP.MailData = WithoutBccHeader(record->MailMessage());
        clSMTP.Send();
        record->SetStatus(msSent);
        if (Progress)
            Progress->StepIt();
    } catch (...) {
        keepFirst(error);
    }
    try {
        clSMTP.Close();
    } catch (...) {
        keepFirst(error);
    }
    if (Progress)
        Progress->HideProgress();
    if (error)
        std::rethrow_exception(error);
}
