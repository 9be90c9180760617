// The outgoing-message builder, its output read back by Python's own MIME parser.
#include "components/mail/MessageBuilder.h"
#include "tests/support/PythonMime.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A 1x1 PNG picture.
const QByteArray png = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

// Creates parent folders first so nested paths work. QVERIFY2 returns only from this helper, so a
// failed open records a test failure while the calling slot carries on.
void write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(data);
}

// Hex SHA-256 digest, compared with the digest the Python side reports for a decoded part. A match
// proves the bytes survived transfer encoding unchanged.
QString sha256(const QByteArray& data) { return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()); }
} // namespace

// dir is one temporary folder shared by every slot of this object. Files written by one slot stay
// there for later slots until the object is destroyed.
class TestMessageBuilder : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // The HTML sits in a subfolder. It references img1.png twice, once with double and once with
    // single quotes, plus a file above the subfolder and a remote URL. The two attachments have
    // non-ASCII names. The expected tree is mixed[related[alternative[plain, html], png], pdf,
    // png].
    void htmlWithPicturesAndAttachments() {
        const QString body = dir.filePath(QStringLiteral("body"));
        write(body + QStringLiteral("/img1.png"), png);
        write(dir.filePath(QStringLiteral("outside.png")), png);
        // The meta tag declares utf-8 inside the file. A later check requires that text to be
        // absent from the sent HTML.
        write(body + QStringLiteral("/Quillmoor.html"),
              "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><title>t</title></head>"
              "<body><p>Hello &amp; <b>welcome</b></p><img src=\"img1.png\"><img src='img1.png'>"
              "<img src=\"../outside.png\"><img src=\"http://example.org/x.png\"></body></html>");
        const QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
        const QString first = dir.filePath(QStringLiteral("Résumé für Zoë.pdf"));
        const QString second = dir.filePath(QStringLiteral("日本語の写真.dat")); // a PNG, whatever its name says
        write(first, pdf);
        write(second, png);

        TclMessageBuilder b;
        b.From = QStringLiteral("Ann <ann@example.org>");
        // One To string carries two addresses, and the Python side must report it back exactly as
        // given.
        b.To = {QStringLiteral("bob@example.org, Carl <carl@example.org>")};
        b.Cc = {QStringLiteral("dora@example.org")};
        b.Subject = QStringLiteral("Grüße – 你好");
        b.HtmlFile = body + QStringLiteral("/Quillmoor.html");
        b.Attachments = {first, second};
        const QByteArray source = b.Build();
        QVERIFY(!source.contains("Bcc"));
        QVERIFY2(source.contains("filename*="), "attachment names are encoded per RFC 2231");
        // img1.png is listed once even though it is referenced twice. The reference that leaves
        // the folder and the remote URL are not taken.
        QCOMPARE(b.PictureFiles(), QStringList{QStringLiteral("img1.png")});

        const QJsonObject m = ParseMimeWithPython(source);
        QCOMPARE(m[QStringLiteral("Subject")].toString(), b.Subject);
        QCOMPARE(m[QStringLiteral("To")].toString(), QStringLiteral("bob@example.org, Carl <carl@example.org>"));
        QCOMPARE(m[QStringLiteral("Cc")].toString(), QStringLiteral("dora@example.org"));
        QVERIFY(m[QStringLiteral("Bcc")].isNull());
        QCOMPARE(m[QStringLiteral("MIME-Version")].toString(), QStringLiteral("1.0"));
        // The output must not be flagged bare_lf or eight_bit, and max_line must stay within 998,
        // the line limit of RFC 5322.
        QVERIFY(!m[QStringLiteral("bare_lf")].toBool());
        QVERIFY(!m[QStringLiteral("eight_bit")].toBool());
        QVERIFY(m[QStringLiteral("max_line")].toInt() <= 998);

        const QJsonObject mixed = m[QStringLiteral("root")].toObject();
        QCOMPARE(mixed[QStringLiteral("type")].toString(), QStringLiteral("multipart/mixed"));
        const QJsonArray top = mixed[QStringLiteral("parts")].toArray();
        QCOMPARE(top.size(), 3);
        const QJsonObject related = top[0].toObject();
        QCOMPARE(related[QStringLiteral("type")].toString(), QStringLiteral("multipart/related"));
        // The related part's type parameter must name its first part's type,
        // multipart/alternative.
        QCOMPARE(related[QStringLiteral("typeparam")].toString(), QStringLiteral("multipart/alternative"));
        const QJsonArray relatedParts = related[QStringLiteral("parts")].toArray();
        QCOMPARE(relatedParts.size(), 2); // the same picture twice is one part; the outside one is not read
        const QJsonObject alternative = relatedParts[0].toObject();
        QCOMPARE(alternative[QStringLiteral("type")].toString(), QStringLiteral("multipart/alternative"));
        const QJsonArray texts = alternative[QStringLiteral("parts")].toArray();
        QCOMPARE(texts[0].toObject()[QStringLiteral("type")].toString(), QStringLiteral("text/plain"));
        // The plain alternative is derived from the HTML: tags are dropped and "&amp;" is decoded,
        // which gives "Hello & welcome".
        QCOMPARE(texts[0].toObject()[QStringLiteral("text")].toString().trimmed(), QStringLiteral("Hello & welcome"));
        const QJsonObject html = texts[1].toObject();
        QCOMPARE(html[QStringLiteral("type")].toString(), QStringLiteral("text/html"));
        QCOMPARE(html[QStringLiteral("charset")].toString(), QStringLiteral("UTF-8"));

        const QJsonObject picture = relatedParts[1].toObject();
        QCOMPARE(picture[QStringLiteral("type")].toString(), QStringLiteral("image/png"));
        QCOMPARE(picture[QStringLiteral("disposition")].toString(), QStringLiteral("inline"));
        QCOMPARE(picture[QStringLiteral("sha256")].toString(), sha256(png));
        const QString cid = picture[QStringLiteral("cid")].toString();
        QVERIFY(!cid.isEmpty());
        const QString htmlText = html[QStringLiteral("text")].toString();
        // Both references, whatever their original quotes, must become src="cid:<id>" with double
        // quotes and the single picture's id, giving a count of 2.
        QCOMPARE(htmlText.count(QStringLiteral("src=\"cid:") + cid + QLatin1Char('"')), 2);
        QVERIFY(htmlText.contains(QStringLiteral("src=\"../outside.png\"")));
        QVERIFY(htmlText.contains(QStringLiteral("src=\"http://example.org/x.png\"")));
        QVERIFY(!htmlText.contains(QStringLiteral("charset=utf-8")));

        // The attachments follow the picture group, in the order of Attachments.
        const QJsonObject a1 = top[1].toObject(), a2 = top[2].toObject();
        QCOMPARE(a1[QStringLiteral("disposition")].toString(), QStringLiteral("attachment"));
        QCOMPARE(a1[QStringLiteral("filename")].toString(), QStringLiteral("Résumé für Zoë.pdf"));
        QCOMPARE(a1[QStringLiteral("type")].toString(), QStringLiteral("application/pdf"));
        QCOMPARE(a1[QStringLiteral("sha256")].toString(), sha256(pdf));
        QCOMPARE(a2[QStringLiteral("filename")].toString(), QStringLiteral("日本語の写真.dat"));
        // The declared type is image/png even though the name ends in ".dat", so the type comes
        // from the file's bytes.
        QCOMPARE(a2[QStringLiteral("type")].toString(), QStringLiteral("image/png"));
        QCOMPARE(a2[QStringLiteral("sha256")].toString(), sha256(png));
    }

    // With no pictures and no attachments, the root must be the alternative itself, with no mixed
    // or related wrapper. The given PlainText is used as the plain part in place of text derived
    // from the HTML.
    void plainMessageHasNoWrappers() {
        write(dir.filePath(QStringLiteral("plain.html")), "<p>Just text</p>");
        TclMessageBuilder b;
        b.From = QStringLiteral("ann@example.org");
        b.To = {QStringLiteral("bob@example.org")};
        b.HtmlFile = dir.filePath(QStringLiteral("plain.html"));
        b.PlainText = QStringLiteral("Just text, typed");
        const QJsonObject root = ParseMimeWithPython(b.Build())[QStringLiteral("root")].toObject();
        QCOMPARE(root[QStringLiteral("type")].toString(), QStringLiteral("multipart/alternative"));
        QCOMPARE(root[QStringLiteral("parts")].toArray()[0].toObject()[QStringLiteral("text")].toString().trimmed(),
                 b.PlainText);
    }

    // label is the requested Charset. wire is what UsedCharset must report and what both parts
    // must declare. Aliases map to the names shown, such as KSC5601 to EUC-KR and GOST-13052 to
    // KOI8-R. A label that cannot hold the sample, or that is unknown or empty, falls back to
    // UTF-8.
    void charsets_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("wire");
        QTest::newRow("Arabic") << "ISO-8859-6" << "بكم, بأي ثمن, كيف حضرت" << "ISO-8859-6";
        // Simplified characters that Big5 cannot hold: sent in UTF-8.
        QTest::newRow("Chinese") << "big5" << "今天怎么样？" << "UTF-8";
        QTest::newRow("Chinese held by Big5") << "big5" << "今天好" << "Big5";
        QTest::newRow("Euro") << "UTF-8" << "ö ä ü € ¤ €" << "UTF-8";
        QTest::newRow("Korean") << "KSC5601" << "오늘 어떠세요?" << "EUC-KR";
        QTest::newRow("Greek") << "iso-8859-7" << "πωσ ενικό και πλυθιντικό" << "ISO-8859-7";
        QTest::newRow("Hebrew") << "windows-1255" << "בראשית ויקרא דברים" << "windows-1255";
        QTest::newRow("Hindi") << "UTF-8" << "मेरा जीवन तो है तेरा साया" << "UTF-8";
        QTest::newRow("Japanese") << "Shift-JIS" << "今日どんな具合ですか。" << "Shift_JIS";
        QTest::newRow("Russian") << "GOST-13052" << "как вы сегодня?" << "KOI8-R";
        QTest::newRow("Thai") << "Windows-874" << "เพียงเท่านี๊ เพียงเท่านั๊น" << "TIS-620";
        // The sample holds a CRLF, which becomes "<br>" in the HTML and LF in the expected plain
        // text.
        QTest::newRow("Vietnamese") << "UTF-7" << "Đoàn kết là sức mạnh.\r\nChia rẻ là tự hủy." << "UTF-7";
        QTest::newRow("no language chosen") << "" << "plain and ünïcode" << "UTF-8";
        // The Hebrew charset cannot hold Cyrillic text, so UTF-8 is sent instead.
        QTest::newRow("Hebrew charset, Russian text") << "windows-1255" << "как вы сегодня?" << "UTF-8";
        QTest::newRow("unknown label") << "x-no-such-charset" << "text" << "UTF-8";
    }
    // The file declares utf-8, but after building, the HTML must contain exactly one "charset="
    // and it must name the wire charset, so the file's own declaration is replaced rather than
    // repeated. The eight_bit check must pass even for 8-bit charsets.
    void charsets() {
        QFETCH(QString, label);
        QFETCH(QString, sample);
        QFETCH(QString, wire);
        const QString file = dir.filePath(QStringLiteral("lang.html"));
        QString htmlSample = sample;
        htmlSample.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        write(file, QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>%1</p></body></html>")
                        .arg(htmlSample).toUtf8());
        TclMessageBuilder b;
        b.From = QStringLiteral("ann@example.org");
        b.To = {QStringLiteral("bob@example.org")};
        // The subject is the text before the first CR; section returns the whole string when there
        // is none.
        b.Subject = sample.section(QLatin1Char('\r'), 0, 0);
        b.Charset = label;
        b.HtmlFile = file;
        b.PlainText = sample;
        const QByteArray source = b.Build();
        QCOMPARE(b.UsedCharset(), wire);
        const QJsonObject m = ParseMimeWithPython(source);
        QCOMPARE(m[QStringLiteral("Subject")].toString(), b.Subject);
        const QJsonArray parts = m[QStringLiteral("root")].toObject()[QStringLiteral("parts")].toArray();
        const QJsonObject plain = parts[0].toObject(), html = parts[1].toObject();
        QCOMPARE(plain[QStringLiteral("charset")].toString(), wire);
        QCOMPARE(html[QStringLiteral("charset")].toString(), wire);
        QString expected = sample;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(plain[QStringLiteral("text")].toString(), expected);
        const QString htmlText = html[QStringLiteral("text")].toString();
        QVERIFY2(htmlText.contains(htmlSample), qPrintable(htmlText));
        QVERIFY2(htmlText.contains(QStringLiteral("charset=") + wire), qPrintable(htmlText));
        QCOMPARE(htmlText.count(QStringLiteral("charset=")), 1);
        QVERIFY(!m[QStringLiteral("eight_bit")].toBool());
    }

    // A path that does not exist and a path that is a folder must each be refused with their own
    // wording.
    void unreadableFilesRefused_data() {
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << dir.filePath(QStringLiteral("no such file.txt")) << "does not exist";
        QTest::newRow("folder") << dir.path() << "is not a file";
    }
    // Build must throw EMailMessageError, and its Message must name both the problem and the path.
    // If Build returns normally, the QFAIL line fails the test.
    void unreadableFilesRefused() {
        QFETCH(QString, attachment);
        QFETCH(QString, message);
        write(dir.filePath(QStringLiteral("ok.html")), "<p>x</p>");
        TclMessageBuilder b;
        b.HtmlFile = dir.filePath(QStringLiteral("ok.html"));
        b.Attachments = {attachment};
        try {
            b.Build();
            QFAIL("built");
        } catch (const EMailMessageError& e) {
            QVERIFY2(e.Message.contains(message) && e.Message.contains(attachment), qPrintable(e.Message));
        }
    }
};

QTEST_GUILESS_MAIN(TestMessageBuilder)
#include "test_message_builder.moc"
