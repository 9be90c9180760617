// The mail-message component over real messages from other projects' parser tests.
#include "components/mail/MailMessage.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {
// Reads the whole file and splits it at LF, then chops one trailing CR from each piece, so CRLF
// and LF files give the same lines. A file ending in a newline yields a final empty element. A
// file that cannot be opened yields an empty list, which the parser then receives as an empty
// message.
QList<QByteArray> linesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}
// Only joins the corpus directory defined by the build with a relative name. There is no existence
// check here, so a missing file reaches linesOf and is parsed as nothing.
QString corpus(const char* name) { return QStringLiteral(QUILLMOOR_CORPUS_DIR "/mail/") + QLatin1String(name); }

// Leaf bodies sorted by kind, in document order. Attachments give their file name, inline images
// give "FileName|ContentId", and every other leaf gives its content type.
struct Seen {
    QStringList names, images, texts;
};
// Depth-first walk. Multipart nodes are recursed into but never recorded, so only leaves land in
// the lists. For example, alternative(text/plain, text/html) followed by one attachment gives
// texts ["text/plain", "text/html"] and one name.
void walk(const std::vector<TclMessageBody>& bodies, Seen& seen) {
    for (const TclMessageBody& b : bodies) {
        if (b.Kind == TclBodyKind::Multipart)
            walk(b.Parts, seen);
        else if (b.Kind == TclBodyKind::Attachment)
            seen.names << b.FileName;
        else if (b.Kind == TclBodyKind::Image)
            seen.images << b.FileName + QLatin1Char('|') + b.ContentId;
        else
            seen.texts << b.ContentType;
    }
}
} // namespace

class TestMailMessage : public QObject {
    Q_OBJECT
private slots:
    // Parses every corpus file except the README. The body-stream callback warns on a name that is
    // not plain but does not fail the test. Afterwards, every name kept in the tree must be plain,
    // and exactly one stream must have been requested per attachment and per inline image. The
    // file count guards against an empty or misplaced corpus directory.
    void wholeCorpusParsesWithSafeNames() {
        QDirIterator it(QStringLiteral(QUILLMOOR_CORPUS_DIR "/mail"), QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("README.md")))
                continue;
            ++files;
            TclMailMessage m;
            int written = 0;
            // Hands back a fresh in-memory buffer, so nothing reaches the disk. The name checked
            // here is the one offered for writing; the loop below separately checks the names kept
            // in the body tree.
            m.OnGetBodyStream = [&](const TclMessageBody&, const QString& name) -> std::unique_ptr<QIODevice> {
                if (!IsPlainFileName(name))
                    qWarning("unsafe name %s in %s", qPrintable(name), qPrintable(path));
                ++written;
                return std::make_unique<QBuffer>();
            };
            m.ParseLines(linesOf(path));
            Seen seen;
            walk(m.Bodies(), seen);
            for (const QString& name : seen.names)
                QVERIFY2(IsPlainFileName(name), qPrintable(path + QStringLiteral(": ") + name));
            // Both sides count tree leaves. A streamed body that was classed as text, or an
            // attachment that was never streamed, makes them differ.
            QCOMPARE(written, int(seen.names.size() + seen.images.size()));
        }
        QVERIFY(files >= 40);
    }

    // Each row names a corpus file and up to three expectations. An empty string in a column makes
    // headersAndBodies skip that check, so a row can test just the subject or just one file name.
    void headersAndBodies_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("lastText");
        QTest::addColumn<QString>("attachment");
        QTest::newRow("ISO-8859-1 subject, alternative + attachment")
            << corpus("php-mime-mail-parser/m0001") << QStringLiteral("Mail avec fichier attach\u00e9 de 1ko") << "text/html"
            << "attach01";
        QTest::newRow("windows-1250 subject") << corpus("php-mime-mail-parser/issue212")
                                              << QStringLiteral("Automatyczna odpowied\u017a: Piotrze, test z 6 miesi\u0119cy nauki ci\u0105gle na Ciebie czeka")
                                              << QString() << QString();
        // The expected entry is the bare name, so any directory parts carried in the declared name
        // must not survive into the kept name.
        QTest::newRow("path traversal in a name") << corpus("php-mime-mail-parser/m0027") << QString() << QString()
                                                  << "1234.txt";
        QTest::newRow("RFC 2231 file name") << corpus("php-mime-mail-parser/issue274.eml") << QString() << QString()
                                            << QStringLiteral("Cours-Tutoriels-Serge-Tah\u00e9-1568x268.png");
        // The expected name contains no line break, although the row's encoded name carries one.
        QTest::newRow("encoded name with a newline") << corpus("php-mime-mail-parser/issue250") << QString() << QString()
                                                     << QStringLiteral("Kontoutskrift for 1506.14.90466Bedriftskonto.pdf");
    }
    // lastText is compared against the last non-attachment, non-image leaf; for an alternative
    // followed by an attachment, that is text/html. The attachment check uses contains, so order
    // and extra attachments do not matter, and on failure the message lists every name found.
    void headersAndBodies() {
        QFETCH(QString, file);
        QFETCH(QString, subject);
        QFETCH(QString, lastText);
        QFETCH(QString, attachment);
        TclMailMessage m;
        m.ParseLines(linesOf(file));
        if (!subject.isEmpty())
            QCOMPARE(m.Subject(), subject);
        Seen seen;
        walk(m.Bodies(), seen);
        if (!lastText.isEmpty())
            QCOMPARE(seen.texts.last(), lastText);
        if (!attachment.isEmpty())
            QVERIFY2(seen.names.contains(attachment), qPrintable(seen.names.join(QLatin1Char(','))));
    }

    // Exactly one image leaf must exist. Its "name|id" string must not end in the separator, which
    // means ContentId was filled in.
    void inlineImagesCarryTheirContentId() {
        TclMailMessage m;
        m.ParseLines(linesOf(corpus("php-mime-mail-parser/m0129")));
        Seen seen;
        walk(m.Bodies(), seen);
        QCOMPARE(seen.images.size(), 1);
        QVERIFY(!seen.images[0].endsWith(QLatin1Char('|')));
    }

    // Round trip: parse, replace headers, build, then parse again. The headers must come back as
    // set, and the attachment names and text types must match in order. Images are not compared.
    void buildKeepsBodiesAndTakesNewHeader() {
        TclMailMessage m;
        m.ParseLines(linesOf(corpus("php-mime-mail-parser/m0001")));
        m.SetSubject(QStringLiteral("Neu: \u00fcber"));
        m.SetTo({QStringLiteral("A <a@example.org>")});
        m.SetBcc({});
        m.SetPriority(TclMessagePriority::mpHigh);
        const QList<QByteArray> built = m.BuildSource();
        TclMailMessage again;
        again.ParseLines(built);
        QCOMPARE(again.Subject(), QStringLiteral("Neu: \u00fcber"));
        QCOMPARE(again.To(), QStringList{QStringLiteral("A <a@example.org>")});
        QCOMPARE(again.Priority(), TclMessagePriority::mpHigh);
        Seen a, b;
        walk(m.Bodies(), a);
        walk(again.Bodies(), b);
        QCOMPARE(b.names, a.names);
        QCOMPARE(b.texts, a.texts);

        // A message that was never parsed, with only From and Subject set, must still build into a
        // source that parses and carries a valid Date.
        TclMailMessage empty;
        empty.SetFrom(QStringLiteral("Me <me@example.org>"));
        empty.SetSubject(QStringLiteral("draft"));
        TclMailMessage parsed;
        parsed.ParseLines(empty.BuildSource());
        QCOMPARE(parsed.From(), QStringLiteral("Me <me@example.org>"));
        QVERIFY(parsed.Date().isValid());
    }

    // The same bytes are labelled several ways. An unknown label and a label the bytes are invalid
    // for must both still give the text the latin-1 row gives, so decoding falls back instead of
    // failing. Unlabelled UTF-8 must be recognised as UTF-8.
    void charsets_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("text");
        const QString ete = QStringLiteral("\u00e9t\u00e9 caf\u00e9");
        QTest::newRow("latin-1") << QByteArray("\xE9t\xE9 caf\xE9") << QByteArray("ISO-8859-1") << ete;
        QTest::newRow("unknown charset") << QByteArray("\xE9t\xE9 caf\xE9") << QByteArray("x-nobody-knows") << ete;
        QTest::newRow("invalid UTF-8") << QByteArray("\xE9t\xE9 caf\xE9") << QByteArray("utf-8") << ete;
        QTest::newRow("valid UTF-8") << ete.toUtf8() << QByteArray("UTF-8") << ete;
        QTest::newRow("unlabelled UTF-8") << ete.toUtf8() << QByteArray() << ete;
        // Bytes above 0x7F under a us-ascii label are expected to come out as the typographic
        // quotes and currency sign shown, not rejected.
        QTest::newRow("8-bit called ASCII") << QByteArray("\x93quoted\x94 \x80 5") << QByteArray("us-ascii")
                                            << QStringLiteral("\u201cquoted\u201d \u20ac 5");
        QTest::newRow("koi8-r") << QByteArray("\xF0\xD2\xC9\xD7\xC5\xD4") << QByteArray("koi8-r")
                                << QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442");
        // This byte has no character in Windows-1252, and the expected text carries it through
        // unchanged as U+0081.
        QTest::newRow("byte Windows-1252 leaves open") << QByteArray("a\x81" "b") << QByteArray("x-unknown")
                                                       << QStringLiteral("a\u0081b");
    }
    // Checks the static decoder first, then the same bytes as the single raw line of an 8bit body.
    // The label is spliced between quotes, so the unlabelled row produces an empty quoted charset
    // parameter.
    void charsets() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, charset);
        QFETCH(QString, text);
        QCOMPARE(TclMailMessage::DecodeText(bytes, charset), text);
        // The same through a whole message.
        TclMailMessage m;
        m.ParseLines({"Subject: x", "MIME-Version: 1.0", "Content-Type: text/plain; charset=\"" + charset + "\"",
                      "Content-Transfer-Encoding: 8bit", "", bytes});
        // A message without multipart has one top-level body, whose Lines hold the decoded text.
        QCOMPARE(m.Bodies().at(0).Lines, QStringList{text});
    }

    // Four attachments in one multipart/mixed message: a 1004-character name, two names that
    // differ only in case, and 300 "é" characters (600 UTF-8 bytes) plus ".pdf".
    void longAndDuplicateNames() {
        const QByteArray longName = QByteArray(1000, 'n') + ".png";
        const QByteArray utf8Name = QString(300, QChar(0x00e9)).toUtf8() + ".pdf";
        QList<QByteArray> lines = {"Subject: names", "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"B\"", ""};
        for (const QByteArray& name : {longName, QByteArray("same.txt"), QByteArray("SAME.txt"), utf8Name}) {
            lines << "--B" << "Content-Type: application/octet-stream"
                  << "Content-Disposition: attachment; filename=\"" + name + "\"" << "" << "data";
        }
        lines << "--B--";
        TclMailMessage m;
        QStringList written;
        m.OnGetBodyStream = [&](const TclMessageBody&, const QString& name) -> std::unique_ptr<QIODevice> {
            written << name;
            return std::make_unique<QBuffer>();
        };
        m.ParseLines(lines);
        // Long names must be cut to at most 200 UTF-8 bytes while keeping the extension. The
        // second spelling of "same.txt" must get " (2)", so duplicates are matched without regard
        // to case. The two-byte characters must be cut whole, leaving no replacement character.
        // None of this may produce a note.
        QCOMPARE(written.size(), 4);
        QVERIFY(written[0].endsWith(QLatin1String(".png")) && written[0].toUtf8().size() <= 200);
        QCOMPARE(written[1], QStringLiteral("same.txt"));
        QCOMPARE(written[2], QStringLiteral("SAME (2).txt"));
        QVERIFY(written[3].endsWith(QLatin1String(".pdf")) && written[3].toUtf8().size() <= 200);
        QVERIFY(!written[3].contains(QChar::ReplacementCharacter));
        QVERIFY(m.Notes().isEmpty());
    }

    // The callback returns an unopened QFile inside a folder that does not exist, so opening it
    // fails. Each attachment must still be asked for (two asks in total) and each must leave one
    // note that begins with its quoted name. The text part is still parsed into the root
    // multipart's first child.
    void unwritableBodyIsSkippedWithANote() {
        TclMailMessage m;
        int asked = 0;
        m.OnGetBodyStream = [&](const TclMessageBody&, const QString&) -> std::unique_ptr<QIODevice> {
            ++asked;
            return std::make_unique<QFile>(QStringLiteral("/nonexistent-folder/x"));
        };
        m.ParseLines({"Subject: s", "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"B\"", "",
                      "--B", "Content-Type: text/plain", "", "the text", "--B",
                      "Content-Type: application/octet-stream", "Content-Disposition: attachment; filename=\"a.bin\"", "", "x",
                      "--B", "Content-Type: application/octet-stream", "Content-Disposition: attachment; filename=\"b.bin\"", "", "y",
                      "--B--"});
        QCOMPARE(asked, 2);
        QCOMPARE(m.Notes().size(), 2);
        QVERIFY2(m.Notes().at(0).startsWith(QLatin1String("Cannot write \"a.bin\"")), qPrintable(m.Notes().at(0)));
        QCOMPARE(m.Bodies().at(0).Parts.at(0).Lines, QStringList{QStringLiteral("the text")});
    }

    // SplitAddresses accepts both ";" and "," as separators, keeps a comma that sits inside
    // quotes, and drops the empty entry after a trailing separator. AddressOf returns what is
    // inside the angle brackets. FormatAddress quotes a display name that contains a comma.
    void addressHelpers() {
        QCOMPARE(TclMailMessage::SplitAddresses(QStringLiteral("a@x.org; \"Doe, J\" <j@x.org>, ")),
                 (QStringList{QStringLiteral("a@x.org"), QStringLiteral("\"Doe, J\" <j@x.org>")}));
        QCOMPARE(TclMailMessage::AddressOf(QStringLiteral("\"Doe, J\" <j@x.org>")), QStringLiteral("j@x.org"));
        QCOMPARE(TclMailMessage::FormatAddress(QStringLiteral("Doe, J"), QStringLiteral("j@x.org")),
                 QStringLiteral("\"Doe, J\" <j@x.org>"));
    }
};

QTEST_GUILESS_MAIN(TestMailMessage)
#include "test_mail_message.moc"
