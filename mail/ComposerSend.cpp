/*
 * Checks and sends the composer's message. Send refuses a missing or malformed sender and any
 * recipient entry the mail parser would read only in part, all before anything is built. It then
 * empties and recreates a private build folder, lets ExportBody write the HTML body there, builds
 * the message source, splits it into lines without line endings and hands them to the SMTP
 * component. The address helpers walk field text as the mail syntax does, skipping quoted names
 * and comments. Status and progress reach the window through signals, and the sending flag keeps a
 * second Send out while one runs.
 */
#include "mail/ComposerSend.h"

#include "components/mail/MessageBuilder.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

namespace {
// Owner read, write and search only; set on each build folder and on the folder above the default
// one.
const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates folder (and the missing folders above it) for the owner only.
void makePrivateFolder(const QString& folder) {
    const QFileInfo info(folder);
    // A link or a file at that path is refused rather than followed or replaced.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        throw EInOutError(QStringLiteral("\"%1\" is not a folder").arg(folder));
    if (!info.exists() && !QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("Cannot create the folder \"%1\"").arg(folder));
    // Set even on a folder that already exists, so one made earlier with wider rights is narrowed.
    if (!QFile::setPermissions(folder, ownerOnly))
        throw EInOutError(QStringLiteral("Cannot make the folder \"%1\" private").arg(folder));
}

// Reads an address field as the mail syntax does: calls plain(i, angle) for each character
// outside quoted names and comments, angle being the depth of "<...>" it is in.
template <typename F>
void scanAddressText(const QString& text, F plain) {
    bool quoted = false;
    int comment = 0, angle = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a backslash skips the next character, so an escaped quote does not end
            // the name.
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'(') {
            // Comments nest: "(a (b) c)" stays a comment until its second ")".
            ++comment;
        } else if (c == u')' && comment > 0) {
            --comment;
        } else if (!comment) {
            // The brackets themselves are not passed to plain, except a ">" with no "<" open.
            if (c == u'<')
                ++angle;
            else if (c == u'>' && angle > 0)
                --angle;
            else
                plain(i, angle);
        }
    }
}

// The entries of an address field as the user wrote them: split at "," and ";".
QStringList fieldEntries(const QString& field) {
    QStringList entries;
    qsizetype start = 0;
    scanAddressText(field, [&](qsizetype i, int angle) {
        if (angle == 0 && (field[i] == u',' || field[i] == u';')) {
            entries << field.mid(start, i - start).trimmed();
            start = i + 1;
        }
    });
    entries << field.mid(start).trimmed();
    // Blank entries from ",," or a trailing ";" are dropped.
    entries.removeAll(QString());
    return entries;
}

int countAts(const QString& text) {
    int n = 0;
    // `"a@b" <c@d>` counts 1: the quoted "@" is skipped.
    scanAddressText(text, [&](qsizetype i, int) { n += text[i] == u'@'; });
    return n;
}

// The addresses of a field, entry by entry. An entry the mail parser reads only in part
// ("bob@", "bob example.org", two addresses run together) is refused: the parser would
// drop it, or part of it, and the message would go elsewhere or to fewer people than the
// user wrote.
QStringList checkedAddresses(const QString& field) {
    QStringList out;
    for (const QString& entry : fieldEntries(field)) {
        QStringList addresses;
        int ats = 0;
        for (const QString& mailbox : TclMailMessage::SplitAddresses(entry)) {
            addresses << TclMailMessage::AddressOf(mailbox);
            ats += countAts(addresses.last());
        }
        // Mailboxes whose address comes back empty are left out before the entry is judged.
        addresses.removeAll(QString());
        if (addresses.isEmpty() || ats != countAts(entry))
            throw EclMailError(QStringLiteral("\"%1\" is not a valid e-mail address; nothing was sent").arg(entry.left(200)));
        out << addresses;
    }
    return out;
}
} // namespace

TComposerSend::TComposerSend(TclMailAccounts& accounts, QObject* parent) : QObject(parent), Accounts(accounts) {
    connect(&Smtp1, &TclSMTP::OnProgress, this, &TComposerSend::Smtp1Progress);
}

QString TComposerSend::DefaultBuildFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base + QStringLiteral("/Quillmoor/compose");
}

void TComposerSend::StartTrace(const QString& folder) {
    const QString log = folder + QStringLiteral("/Quillmoor.log");
    // An old file or a link with the log's name is removed first.
    if (QFileInfo(log).isFile() || QFileInfo(log).isSymLink())
        QFile::remove(log);
    Smtp1.Trace(log, "\r\n---> ", "\r\n<--- ");
}

QStringList TComposerSend::ParseAttachmentList(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList files;
    for (const QString& line : text.split(lineBreak)) {
        // The last ";" ends the path, so "a;b.txt;" gives "a;b.txt".
        const qsizetype end = line.lastIndexOf(QLatin1Char(';'));
        if (end < 0)
            continue; // typed without its ";": not an entry
        const QString path = line.left(end).trimmed();
        if (!path.isEmpty())
            files << path;
    }
    return files;
}

QString TComposerSend::SingleLine(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString out = text;
    // "\r\n" comes first in the pattern, so a CRLF becomes one space, not two.
    out.replace(lineBreak, QStringLiteral(" "));
    return out;
}

void TComposerSend::status(const QString& text) { emit StatusChanged(text); }

void TComposerSend::Smtp1Progress(qint64 count, qint64 size) {
    // An unknown or zero total emits nothing, which also avoids dividing by zero.
    if (size <= 0)
        return;
    // Example: 512 of 2048 bytes gives 25. An overshoot is capped at 100, and a count of zero or
    // less gives 0.
    emit ProgressChanged(count <= 0 ? 0 : int(qMin<qint64>(100, qRound64(double(count) * 100.0 / double(size)))));
}

QString TComposerSend::prepareFolder() {
    const QString folder = BuildFolder.isEmpty() ? DefaultBuildFolder() : BuildFolder;
    if (BuildFolder.isEmpty())
        makePrivateFolder(QFileInfo(folder).absolutePath()); // the program's own folder above it
    // Files from the previous send are deleted. A link is not deleted through, and
    // makePrivateFolder then refuses it.
    if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink() && !DeleteTree(folder))
        throw EInOutError(QStringLiteral("Cannot empty the folder \"%1\"").arg(folder));
    makePrivateFolder(folder);
    return folder;
}

bool TComposerSend::Send() {
    // A call made while a send runs returns false.
    if (sending)
        return false;
    sending = true;
    emit SendingChanged(true);
    // The guard clears the flag and signals on every way out of Send, exceptions included.
    const auto done = qScopeGuard([this] {
        sending = false;
        emit SendingChanged(false);
    });
    emit ProgressChanged(0);
    bool sent = false;
    bool connected = false;
    try {
        // Everything that can be refused is refused before connecting.
        if (Accounts.EMail.trimmed().isEmpty())
            throw EclMailError(QStringLiteral("The account has no e-mail address; enter it on the Setup page"));
        TclSMTP::CheckAddress(Accounts.EMail);
        const QStringList sender = checkedAddresses(Accounts.EMail);
        if (sender.size() != 1)
            throw EclMailError(QStringLiteral("The account's e-mail address \"%1\" is not one address; correct it on the Setup page")
                                   .arg(Accounts.EMail.left(200)));
        const QString from = sender.first();
        // Pasted line breaks are removed before checking, so the checked text is the text that
        // goes into the headers.
        const QString to = SingleLine(To), cc = SingleLine(Cc), bcc = SingleLine(Bcc);
        QStringList recipients;
        for (const QString& field : {to, cc, bcc})
            recipients << checkedAddresses(field);
        if (recipients.isEmpty())
            throw EclMailError(QStringLiteral("The message has no recipients"));
        for (const QString& r : std::as_const(recipients))
            TclSMTP::CheckAddress(r);

        const QString folder = prepareFolder();
        const QString html = folder + QStringLiteral("/Quillmoor.html");
        if (ExportBody)
            ExportBody(html);
        TclMessageBuilder builder;
        builder.From = from;
        // Bcc is not given to the builder: it reaches the server only as an envelope recipient.
        builder.To = {to};
        builder.Cc = {cc};
        builder.Subject = SingleLine(Subject);
        builder.Charset = Charset;
        // With no ExportBody, or none writing the file, the builder gets no HTML file.
        builder.HtmlFile = QFileInfo::exists(html) ? html : QString();
        builder.PlainText = PlainText;
        builder.Attachments = ParseAttachmentList(AttachmentList);
        const QByteArray source = builder.Build();

        Smtp1.Server = Accounts.SMTPServer;
        Smtp1.Port = Accounts.SMTPPort;
        Smtp1.UserName = Accounts.SMTPUser;
        Smtp1.Password = Accounts.SMTPPassword;
        Smtp1.UseSSL = Accounts.SMTPUseSSL;
        Smtp1.UseSPA = Accounts.SMTPSPA;
        Smtp1.TimeOutMs = Timeout;
        Smtp1.MailFrom = from;
        Smtp1.Recipients = recipients;
        // The component takes lines without endings: CRs are stripped, and the empty piece after a
        // final line break is dropped.
        QList<QByteArray> lines = source.split('\n');
        for (QByteArray& line : lines)
            if (line.endsWith('\r'))
                line.chop(1);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        Smtp1.MailData = std::move(lines);

        status(QStringLiteral("Connecting to ") + Accounts.SMTPServer + QStringLiteral("... "));
        // Set before Open, so a failure while opening still aborts the connection.
        connected = true;
        Smtp1.Open();
        SmtpError.clear();
        status(QStringLiteral("Sending Message ... "));
        Smtp1.Send();
        Smtp1.MailData.clear();
        status(QStringLiteral("Logging out ... "));
        Smtp1.Close();
        status(QStringLiteral("Message Sent"));
        sent = true;
    } catch (const Exception& e) {
        // The mail error's server reply is shown unless SmtpError already holds one; otherwise the
        // exception's message is shown.
        if (const auto* mail = dynamic_cast<const EclMailError*>(&e); mail && SmtpError.isEmpty())
            SmtpError = mail->Reply;
        status(QStringLiteral("Error: ") + (SmtpError.isEmpty() ? e.Message : SmtpError));
        // Cleared so the next send starts with no reason left over.
        SmtpError.clear();
        Smtp1.MailData.clear();
        if (connected)
            Smtp1.Abort();
    }
    return sent;
}

void TComposerSend::Cancel() {
    // Outside a send this does nothing.
    if (sending)
        Smtp1.Abort();
}
