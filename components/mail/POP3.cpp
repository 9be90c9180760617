/*
 * Talks POP3 over the TclMailSession that the base class hands to each callback. Open logs in
 * inside OpenWith, each query sends its one command inside Run, and Close sends QUIT inside
 * CloseWith. Two helpers read all replies: expectOk turns any status line other than "+OK" into an
 * EclMailError, and readMultiLine collects a dot-terminated list, undoes dot-stuffing and caps its
 * byte size. Retrieve and Delete take 0-based indexes, while message numbers on the wire and in
 * the returned maps are 1-based.
 */
#include "components/mail/POP3.h"

#include <QCryptographicHash>
#include <QSet>

namespace {
// The reply's text after "+OK"/"-ERR"; throws with what failed and the server's words.
QByteArray expectOk(TclMailSession& s, const QString& failure) {
    const QByteArray reply = s.ReadLine();
    if (reply.startsWith("+OK"))
        return reply.mid(3).trimmed();
    // A reply with neither prefix is quoted whole, so the error still shows what the server sent.
    const QByteArray text = reply.startsWith("-ERR") ? reply.mid(4).trimmed() : reply;
    throw EclMailError(text.isEmpty() ? failure : failure + QStringLiteral(": ") + QString::fromUtf8(text));
}

// The lines of a multi-line reply up to its "." line. tooBig is the error when they
// pass maxBytes (counted with their line ends); the connection is then dropped, as the
// rest of the reply cannot be told from what follows.
QList<QByteArray> readMultiLine(TclMailSession& s, qint64 maxBytes, const QString& tooBig) {
    QList<QByteArray> lines;
    qint64 total = 0;
    while (true) {
        QByteArray line = s.ReadLine();
        // The end marker is tested before unstuffing, so a stuffed ".." line becomes a "." data
        // line rather than ending the list.
        if (line == ".")
            return lines;
        if (line.startsWith('.'))
            line.remove(0, 1);
        // The 2 counts the CRLF the session strips, so the total matches the bytes on the wire;
        // three 98-byte lines count 300.
        total += line.size() + 2;
        // The test runs after each line, so the line that first pushes the total past maxBytes
        // triggers Abandon.
        if (total > maxBytes)
            s.Abandon(tooBig);
        lines.append(line);
    }
}
} // namespace

void TclPOP3::Open() {
    // The settings are copied into locals before OpenWith, and the callback works only from these
    // copies.
    const QByteArray user = UserName.toUtf8();
    const QByteArray pass = Password.toUtf8();
    const bool apop = UseSPA;
    const bool ssl = UseSSL;
    OpenWith([&](TclMailSession& s) -> QString {
        // The greeting's text is kept because APOP hashes its "<...>" timestamp.
        QByteArray greeting = expectOk(s, QStringLiteral("The server refused the connection"));
        // A server that offers STLS gets the log-on only over the secured connection.
        QString upgrade;
        // With UseSSL the connection counts as secured already, so CAPA and STLS are skipped.
        if (!ssl) {
            s.WriteLine("CAPA");
            // A refused CAPA is taken as no STLS offer, and the log-on goes on unsecured; this
            // ReadLine consumes the "-ERR" line.
            if (s.ReadLine().startsWith("+OK")) {
                bool stls = false;
                for (const QByteArray& line : readMultiLine(s, 1 << 20, QStringLiteral("The server's capability list is too long")))
                    stls = stls || line.trimmed().toUpper() == "STLS";
                if (stls) {
                    s.WriteLine("STLS");
                    expectOk(s, QStringLiteral("The server offered a secured connection (STLS) but refused it"));
                    s.StartTls();
                    upgrade = QStringLiteral("STLS");
                }
            }
        }
        const QString rejected = QStringLiteral("Your user name or password was rejected");
        if (apop) {
            const qsizetype from = greeting.indexOf('<');
            // The search for '>' starts at '<', so a '>' that comes before it is ignored.
            const qsizetype to = greeting.indexOf('>', from);
            if (from < 0 || to < 0)
                throw EclMailError(QStringLiteral("The server does not offer secure password authentication (APOP)"));
            // For the greeting "ready <1.2@host>", the MD5 input is "<1.2@host>" (brackets
            // included) followed by the password, sent as lowercase hex.
            const QByteArray digest =
                QCryptographicHash::hash(QByteArray(greeting.mid(from, to - from + 1) + pass), QCryptographicHash::Md5).toHex();
            s.WriteLine("APOP " + user + ' ' + digest);
            expectOk(s, rejected);
        } else {
            s.WriteLine("USER " + user);
            expectOk(s, rejected);
            s.WriteLine("PASS " + pass);
            expectOk(s, rejected);
        }
        return upgrade;
    });
}

QMap<int, QString> TclPOP3::GetUIDList() {
    QMap<int, QString> ids;
    Run([&](TclMailSession& s) {
        s.WriteLine("UIDL");
        expectOk(s, QStringLiteral("The server cannot list unique message ids (UIDL)"));
        // A number seen twice is remembered here and removed after the loop, so for "1 aa" and "1
        // bb" neither id is kept.
        QSet<int> twice;
        for (const QByteArray& line :
             readMultiLine(s, 64 << 20, QStringLiteral("The server's list of unique message ids (UIDL) is too long"))) {
            // simplified collapses whitespace runs, so "1   abc" still splits into exactly two
            // fields.
            const QList<QByteArray> fields = line.simplified().split(' ');
            bool ok = false;
            const int number = fields.value(0).toInt(&ok);
            if (!ok || number < 1 || fields.size() < 2 || fields[1].isEmpty())
                continue;
            if (ids.contains(number))
                twice.insert(number);
            ids.insert(number, QString::fromLatin1(fields[1]));
        }
        for (int number : twice)
            ids.remove(number);
    });
    return ids;
}

QMap<int, qint64> TclPOP3::GetMessageSizes() {
    QMap<int, qint64> sizes;
    Run([&](TclMailSession& s) {
        s.WriteLine("LIST");
        const QByteArray reply = s.ReadLine();
        // Unlike the other queries, a refused LIST yields an empty map and no error; no list
        // follows a refusal.
        if (!reply.startsWith("+OK"))
            return;
        for (const QByteArray& line :
             readMultiLine(s, 64 << 20, QStringLiteral("The server's list of messages (LIST) is too long"))) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            bool okNumber = false, okSize = false;
            const int number = fields.value(0).toInt(&okNumber);
            const qint64 size = fields.value(1).toLongLong(&okSize);
            // Lines with an unreadable number or size are skipped, not reported.
            if (okNumber && okSize && number > 0 && size >= 0)
                sizes.insert(number, size);
        }
    });
    return sizes;
}

int TclPOP3::GetMessageCount() {
    int count = 0;
    Run([&](TclMailSession& s) {
        s.WriteLine("STAT");
        const QByteArray text = expectOk(s, QStringLiteral("The server cannot count the messages (STAT)"));
        bool ok = false;
        // For "+OK 2 320", expectOk returns "2 320", and the first field, 2, is the count.
        count = text.split(' ').value(0).toInt(&ok);
        if (!ok || count < 0)
            throw EclMailError(QStringLiteral("The server's message count is not a number: ") + QString::fromLatin1(text));
    });
    return count;
}

void TclPOP3::Retrieve(int index) {
    // MessageSource is cleared first and filled only after Run returns, so a failed retrieve
    // leaves it empty, never holding the previous message.
    MessageSource.clear();
    QList<QByteArray> lines;
    const qint64 limit = MaxMessageSize;
    Run([&](TclMailSession& s) {
        s.WriteLine("RETR " + QByteArray::number(index + 1));
        expectOk(s, QStringLiteral("The server cannot send message %1").arg(index + 1));
        lines = readMultiLine(s, limit,
                              QStringLiteral("Message %1 is larger than %2 MB and was not received; it stays on the server")
                                  .arg(index + 1)
                                  .arg(limit / (1 << 20)));
    });
    MessageSource = std::move(lines);
}

void TclPOP3::Delete(int index) {
    Run([&](TclMailSession& s) {
        s.WriteLine("DELE " + QByteArray::number(index + 1));
        expectOk(s, QStringLiteral("The server cannot delete message %1").arg(index + 1));
    });
}

void TclPOP3::Close() {
    CloseWith([](TclMailSession& s) {
        s.WriteLine("QUIT");
        expectOk(s, QStringLiteral("The server did not end the session"));
    });
}
