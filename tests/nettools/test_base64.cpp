// Base64 of the host box: encoding, strict decoding, the display line.
#include "nettools/Base64Text.h"

#include <QtTest>

using namespace nettools;

// Each private slot runs as one QtTest test; a slot ending in _data fills the rows that the
// same-named slot without the suffix runs once per row.
class TestBase64 : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void encode();
    void displayLine_data();
    void displayLine();
    void bytesAsText();
};

// Each row gives the input text, whether decoding succeeds, the expected bytes (empty on failure)
// and the start of the error message. Positions in the messages count from 1: in "YW*j" the "*" is
// character 3.
void TestBase64::decode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // start of the message
    QTest::newRow("abc") << "YWJj" << true << QByteArray("abc") << QString();
    QTest::newRow("one filler") << "YWI=" << true << QByteArray("ab") << QString();
    QTest::newRow("two fillers") << "YQ==" << true << QByteArray("a") << QString();
    // Three characters carry 18 bits, enough for two whole bytes, so a last group without its "="
    // is accepted.
    QTest::newRow("short last group") << "YWI" << true << QByteArray("ab") << QString();
    QTest::newRow("empty") << "" << true << QByteArray() << QString();
    QTest::newRow("line break") << "YQ0KYg==" << true << QByteArray("a\r\nb") << QString();
    // "+" is 62, "/" is 63 and "8" is 60, giving the bits 111110 111111 111100. These make 0xFB
    // and 0xFF, with two zero bits left over.
    QTest::newRow("all bits") << "+/8=" << true << QByteArray("\xfb\xff", 2) << QString();
    QTest::newRow("bad character")
        << "YW*j" << false << QByteArray() << "Invalid Base64: character \"*\" at position 3";
    QTest::newRow("inner space") << "YW Jj" << false << QByteArray()
                                 << "Invalid Base64: character \" \" at position 3";
    QTest::newRow("url alphabet") << "-_8=" << false << QByteArray()
                                  << "Invalid Base64: character \"-\" at position 1";
    QTest::newRow("filler inside") << "YQ==YWJj" << false << QByteArray()
                                   << "Invalid Base64: \"=\" at position 3 is not at the end";
    // After the "=" fillers only "Y" remains, which is 6 bits and not enough for a single byte.
    QTest::newRow("three fillers")
        << "Y===" << false << QByteArray() << "Invalid Base64: a lone character";
    QTest::newRow("filler without full group")
        << "YQ=" << false << QByteArray() << "Invalid Base64: \"=\" does not fill the last group";
    QTest::newRow("too many fillers") << "YQ======" << false << QByteArray()
                                      << "Invalid Base64: \"=\" does not fill the last group";
    // "YWJj" is a full group, so the "Z" after it is alone in the last group.
    QTest::newRow("lone trailing character")
        << "YWJjZ" << false << QByteArray() << "Invalid Base64: a lone character in the last group";
    QTest::newRow("not latin") << QStringLiteral("YWJ\u00e9") << false << QByteArray()
                               << QStringLiteral(
                                      "Invalid Base64: character \"\u00e9\" at position 4");
}

// The error is checked by prefix only, so the message may carry more text. QVERIFY2 prints the
// actual message when the check fails.
void TestBase64::decode() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const TBase64Decoded d = DecodeBase64(text);
    QCOMPARE(d.Ok, ok);
    QCOMPARE(d.Bytes, bytes);
    QVERIFY2(ok ? d.Error.isEmpty() : d.Error.startsWith(error), qPrintable(d.Error));
}

// The 100-byte input encodes to 136 characters, which must come back as one unbroken line. The
// last check decodes the encoder's output again and expects the original bytes back.
void TestBase64::encode() {
    QCOMPARE(EncodeBase64("abc"), QByteArray("YWJj"));
    QCOMPARE(EncodeBase64("a"), QByteArray("YQ=="));
    QCOMPARE(EncodeBase64(QByteArray(100, 'x')).contains('\n'), false);
    // The length is given because the literal holds a NUL, which would otherwise end it after zero
    // bytes.
    const QByteArray any("\x00\xff\r\n \x7f", 6);
    QCOMPARE(DecodeBase64(QString::fromLatin1(EncodeBase64(any))).Bytes, any);
}

// Bytes outside the shown range become "$" plus two uppercase hex digits. These rows put space and
// "!" outside that range, keep '"' and "~" inside it, and escape DEL.
void TestBase64::displayLine_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    QTest::newRow("printable") << QByteArray("abc") << "abc";
    QTest::newRow("line break") << QByteArray("a\r\nb") << "a$0D$0Ab";
    QTest::newRow("edges of the shown range") << QByteArray(" !\"~\x7f") << "$20$21\"~$7F";
    QTest::newRow("high and low bytes") << QByteArray("\x00\x0a\xff", 3) << "$00$0A$FF";
}

void TestBase64::displayLine() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QCOMPARE(Base64DisplayLine(bytes), line);
}

// Valid UTF-8 is decoded. Anything else maps each byte to the character with the same code, so
// 0xE9 becomes U+00E9.
void TestBase64::bytesAsText() {
    QCOMPARE(BytesAsText("abc"), QStringLiteral("abc"));
    QCOMPARE(BytesAsText("\xc3\xa9t\xc3\xa9"), QStringLiteral("\u00e9t\u00e9"));
    // Not UTF-8: one character per byte, nothing replaced.
    QCOMPARE(BytesAsText("\xe9t\xff"), QStringLiteral("\u00e9t\u00ff"));
}

// Builds a main() that runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestBase64)
#include "test_base64.moc"
