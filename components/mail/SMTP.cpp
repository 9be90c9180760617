/*
 * Talks SMTP over the TclMailSession the base class hands to each callback. Open greets with EHLO
 * (or HELO), upgrades with STARTTLS when it is offered and UseSSL is off, then logs in with a
 * mechanism taken from the EHLO reply. Send checks the addresses, stuffs the text, and runs one
 * MAIL/RCPT/DATA exchange, and Close sends QUIT. Every reply goes through readReply, which joins
 * continuation lines; expect checks the reply code against the accepted ones, and commandReply
 * writes a command and expects in one call.
 */
#include "components/mail/SMTP.h"

#include <QMessageAuthenticationCode>
#include <QSysInfo>

namespace {
// code ends as the last line's code; lines keeps each line's text after the code and its
// separator.
struct Reply {
    int code = 0;
    QList<QByteArray> lines;
    QString text() const {
        QStringList parts;
        for (const QByteArray& l : lines)
            parts << QString::fromUtf8(l);
        return parts.join(QLatin1Char(' '));
    }
};

Reply readReply(TclMailSession& s) {
    Reply r;
    while (true) {
        const QByteArray line = s.ReadLine();
        bool ok = false;
        // The first three characters must form a number; any other line throws instead of being
        // read as text.
        const int code = line.left(3).toInt(&ok);
        if (!ok)
            throw EclMailError(QStringLiteral("The server's reply is not SMTP: ") + QString::fromUtf8(line));
        r.code = code;
        // For "250-SIZE 100" the kept text is "SIZE 100".
        r.lines << line.mid(4);
        // Only a '-' after the code continues the reply, so a bare "250" also ends it.
        if (line.size() < 4 || line[3] != '-')
            return r;
    }
}

Reply expect(TclMailSession& s, std::initializer_list<int> codes, const QString& failure) {
    Reply r = readReply(s);
    for (int c : codes)
        if (r.code == c)
            return r;
    EclMailError error(failure + QStringLiteral(": ") + QString::number(r.code) + QLatin1Char(' ') + r.text());
    // Reply carries the server's code and text on their own, without the failure wording.
    error.Reply = QString::number(r.code) + QLatin1Char(' ') + r.text();
    throw error;
}

QByteArray commandReply(TclMailSession& s, const QByteArray& command, std::initializer_list<int> codes, const QString& failure,
                        const QByteArray& shown = {}) {
    // When shown is given, it is passed in place of the command as its display text, so
    // credentials are written but only the mask is shown.
    s.WriteLine(command, shown.isEmpty() ? command : shown);
    // Lines are joined with spaces; for the 334 reply to AUTH CRAM-MD5 this is the base64
    // challenge.
    return expect(s, codes, failure).lines.join(' ');
}

const QByteArray masked = "********";
} // namespace

void TclSMTP::Open() {
    const QByteArray user = UserName.toUtf8();
    const QByteArray pass = Password.toUtf8();
    const bool spa = UseSPA;
    QByteArray host = QSysInfo::machineHostName().toLatin1();
    if (host.isEmpty())
        host = "localhost";
    const bool ssl = UseSSL;
    OpenWith([&](TclMailSession& s) -> QString {
        expect(s, {220}, QStringLiteral("The server refused the connection"));
        s.WriteLine("EHLO " + host);
        // EHLO is read without expect so that a refusal can fall back to HELO, whose reply lists
        // no STARTTLS or AUTH.
        Reply hello = readReply(s);
        if (hello.code != 250) {
            s.WriteLine("HELO " + host);
            hello = expect(s, {250}, QStringLiteral("The server refused the greeting"));
        }
        // A server that offers STARTTLS gets everything after it over the secured connection.
        QString upgrade;
        bool startTls = false;
        for (const QByteArray& line : hello.lines)
            startTls = startTls || line.trimmed().toUpper() == "STARTTLS";
        if (!ssl && startTls) {
            commandReply(s, "STARTTLS", {220}, QStringLiteral("The server offered a secured connection (STARTTLS) but refused it"));
            s.StartTls();
            upgrade = QStringLiteral("STARTTLS");
            s.WriteLine("EHLO " + host);
            // The earlier EHLO answer is replaced, so the AUTH mechanisms below come from the
            // reply given over the secured connection.
            hello = expect(s, {250}, QStringLiteral("The server refused the greeting"));
        }
        // With no user name, the session stays unauthenticated.
        if (user.isEmpty())
            return upgrade;
        QList<QByteArray> mechanisms;
        for (const QByteArray& line : hello.lines)
            if (line.toUpper().startsWith("AUTH"))
                mechanisms << line.toUpper().mid(5).simplified().split(' ');
        const QString rejected = QStringLiteral("Your user name or password was rejected");
        // With UseSPA only CRAM-MD5 is tried; there is no fallback to the other methods.
        if (spa) {
            if (!mechanisms.contains("CRAM-MD5"))
                throw EclMailError(QStringLiteral("The server does not offer secure password authentication (CRAM-MD5)"));
            const QByteArray challenge = QByteArray::fromBase64(commandReply(s, "AUTH CRAM-MD5", {334}, rejected));
            // The answer is the HMAC-MD5 of the decoded challenge keyed with the password, in hex,
            // then sent as base64 of "user digest".
            const QByteArray digest = QMessageAuthenticationCode::hash(challenge, pass, QCryptographicHash::Md5).toHex();
            commandReply(s, QByteArray(user + " " + digest).toBase64(), {235}, rejected, masked);
        } else if (mechanisms.contains("PLAIN")) {
            // PLAIN sends an empty authorization id, NUL, user, NUL, password as one base64 token;
            // PLAIN is chosen over LOGIN when both are offered.
            commandReply(s, "AUTH PLAIN " + QByteArray(QByteArray(1, 0) + user + QByteArray(1, 0) + pass).toBase64(), {235},
                         rejected, "AUTH PLAIN " + masked);
        } else if (mechanisms.contains("LOGIN")) {
            commandReply(s, "AUTH LOGIN", {334}, rejected);
            commandReply(s, user.toBase64(), {334}, rejected, masked);
            commandReply(s, pass.toBase64(), {235}, rejected, masked);
        } else {
            throw EclMailError(QStringLiteral("The server does not offer a log-in method this program knows"));
        }
        return upgrade;
    });
}

void TclSMTP::CheckAddress(const QString& address) {
    for (QChar c : address)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0) {
            QString shown = address;
            shown.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
            shown.replace(QChar(0), QLatin1String("\\0"));
            // The shown address has its control characters escaped and is cut to 200 characters.
            throw EclMailError(QStringLiteral("The address \"%1\" holds a line break or a NUL character; nothing was sent")
                                   .arg(shown.left(200)));
        }
}

void TclSMTP::Send() {
    // All checks run before Run, so a bad address stops the send before any command.
    if (Recipients.isEmpty())
        throw EclMailError(QStringLiteral("The message has no recipients"));
    CheckAddress(MailFrom);
    for (const QString& r : Recipients)
        CheckAddress(r);
    const QByteArray from = MailFrom.toUtf8();
    QList<QByteArray> to;
    for (const QString& r : Recipients)
        to << r.toUtf8();
    // Dot-stuffing: a line starting with "." gets one more.
    QByteArray data;
    for (const QByteArray& line : MailData) {
        // A line ".x" goes out as "..x", so only the closing ".\r\n" ends the data.
        if (line.startsWith('.'))
            data += '.';
        data += line;
        data += "\r\n";
    }
    data += ".\r\n";
    Run([&](TclMailSession& s) {
        try {
            commandReply(s, "MAIL FROM:<" + from + '>', {250}, QStringLiteral("The server refused the sender"));
            for (const QByteArray& r : to)
                commandReply(s, "RCPT TO:<" + r + '>', {250, 251},
                             QStringLiteral("The server refused the recipient %1").arg(QString::fromUtf8(r)));
            commandReply(s, "DATA", {354}, QStringLiteral("The server refused the message"));
        } catch (const EclMailError&) {
            try { // best effort: leave the session clean for another message
                // After a refused envelope command, RSET is tried while the session is open; its
                // reply and any error are ignored, and the first error is rethrown.
                if (s.IsOpen()) {
                    s.WriteLine("RSET");
                    readReply(s);
                }
            } catch (const EclMailError&) {
            }
            throw;
        }
        // In pieces, so the progress follows what the server has been handed; the trace
        // keeps the size only.
        const qint64 size = data.size();
        constexpr qint64 piece = 64 * 1024;
        emit OnProgress(0, size);
        // For 150000 bytes, the pieces are 65536, 65536 and 18928, and progress reports 0, 65536,
        // 131072 and 150000.
        for (qint64 at = 0; at < size; at += piece) {
            const qint64 n = qMin(piece, size - at);
            // fromRawData does not copy; it points into data, which stays alive across the write.
            s.Write(QByteArray::fromRawData(data.constData() + at, n));
            emit OnProgress(at + n, size);
        }
        s.Note(true, "<message text, " + QByteArray::number(size) + " bytes>");
        // This reply answers the final "." line, which is the point where the server accepts the
        // message.
        expect(s, {250}, QStringLiteral("The server refused the message"));
    });
}

void TclSMTP::Close() {
    CloseWith([](TclMailSession& s) {
        s.WriteLine("QUIT");
        expect(s, {221}, QStringLiteral("The server did not end the session"));
    });
}
