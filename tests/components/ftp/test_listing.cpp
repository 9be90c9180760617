// Long-listing parsing over real listings (with the expected results kept beside them)
// and small fixtures for the forms those do not show.
#include "components/ftp/FtpListParser.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// The corpus sits beside the repository; a worktree one level deeper finds it one up.
static QString CorpusDir() {
    const QString beside = QStringLiteral(QUILLMOOR_CORPUS_DIR "/ftp-list/");
    if (QDir(beside).exists())
        return beside;
    return QStringLiteral(QUILLMOOR_SOURCE_DIR "/../../shared/corpus/ftp-list/");
}

class TestListing : public QObject {
    Q_OBJECT
private slots:
    void corpus_data();
    void corpus();
    void fixtures_data();
    void fixtures();
};

void TestListing::corpus_data() {
    QTest::addColumn<QString>("name");
    const QDir dir(CorpusDir() + QStringLiteral("expected"));
    const QStringList files = dir.entryList({QStringLiteral("*.expected")});
    // Without this check, a corpus at neither location would give no rows, and the test would run
    // nothing.
    QVERIFY(!files.isEmpty());
    // The slice drops the nine characters of ".expected", so "foo.expected" gives the row value
    // "foo", which corpus() uses to find both "foo.txt" and "expected/foo.expected".
    for (const QString& f : files)
        QTest::newRow(qPrintable(f)) << f.chopped(9);
}

// Chromium's expected blocks: type, name, size (-1 unknown), then the date fields.
void TestListing::corpus() {
    QFETCH(QString, name);
    const QString base = CorpusDir();
    QFile listing(base + name + QStringLiteral(".txt"));
    QFile expected(base + QStringLiteral("expected/") + name + QStringLiteral(".expected"));
    QVERIFY(listing.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));

    QList<TFtpListEntry> got;
    // Lines keep any trailing '\r' from CRLF listings, so the parser has to cope with it (see the
    // "blank" fixture). Lines the parser rejects are skipped, which means got holds only entries,
    // in listing order.
    for (const QByteArray& line : listing.readAll().split('\n'))
        if (auto e = ParseFtpListLine(QString::fromUtf8(line)))
            got.append(*e);

    // Stripping '\r' lets blocks written with CRLF line endings still split on "\n\n".
    const QString text = QString::fromUtf8(expected.readAll()).remove(u'\r');
    // SkipEmptyParts drops the empty piece after a final blank line. Blocks then match parsed
    // entries by position, so one extra or missing entry fails the count comparison below.
    QStringList blocks = text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    QCOMPARE(got.size(), blocks.size());
    for (int i = 0; i < blocks.size(); ++i) {
        const QStringList f = blocks[i].split(u'\n');
        // Only the type, name and size lines are compared; the date fields are not checked.
        QVERIFY(f.size() >= 3);
        QCOMPARE(got[i].Name, f[1]);
        QCOMPARE(got[i].IsDir, f[0] == QStringLiteral("d"));
        // A type other than "d" or "l", such as "-", must leave both flags false.
        QCOMPARE(got[i].IsLink, f[0] == QStringLiteral("l"));
        // An expected size of "-1" gives -1 and is skipped. Text that is not a number gives 0,
        // which is then compared.
        const qint64 size = f[2].trimmed().toLongLong();
        if (size >= 0)
            QCOMPARE(got[i].Size, size);
    }
}

void TestListing::fixtures_data() {
    QTest::addColumn<QString>("line");
    // When entry is false, only the absence of a result is checked, and the remaining columns are
    // ignored.
    QTest::addColumn<bool>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<qint64>("size");
    // What vsftpd sends (numeric ids, time form) and what pure-ftpd sends.
    QTest::newRow("vsftpd")
        << "-rw-r--r--    1 0        0         1048576 Dec 11 16:50 big file.bin" << true
        << "big file.bin" << false << qint64(1048576);
    // The listing shows 4096 for this directory, yet the expected Size is 0: a directory reports
    // no size.
    QTest::newRow("pure-ftpd")
        << "drwxr-xr-x    2 1000       1000             4096 Jan  3  2024 public_html" << true
        << "public_html" << true << qint64(0);
    // 3000000000 does not fit in 32 bits, so Size has to be carried as a 64-bit value.
    QTest::newRow("dos 4-digit year") << "02-05-2009  11:07AM              3000000000 huge.iso"
                                      << true << "huge.iso" << false << qint64(3000000000);
    QTest::newRow("dos dir with space") << "12-29-08  10:27PM       <DIR>          Live Update"
                                        << true << "Live Update" << true << qint64(0);
    // The name stops before " -> ", the size is the listing's 7, and a link is not marked as a
    // directory.
    QTest::newRow("link keeps its name")
        << "lrwxrwxrwx 1 0 0 7 Dec  9  1999 bin -> usr/bin" << true << "bin" << false << qint64(7);
    QTest::newRow("hostile name kept for the caller to judge")
        << "-rw-r--r-- 1 0 0 5 Jan  1  2020 ../../x" << true << "../../x" << false << qint64(5);
    // One space separates the year from the name, so the second space belongs to the name.
    QTest::newRow("leading space kept")
        << "-rw-r--r-- 1 0 0 5 Jan  1  2020  lead" << true << " lead" << false << qint64(5);
    QTest::newRow("trailing space kept")
        << "-rw-r--r-- 1 0 0 5 Jan  1 12:30 trail  " << true << "trail  " << false << qint64(5);
    QTest::newRow("dos leading space kept")
        << "02-05-09  11:07AM                    7  dos" << true << " dos" << false << qint64(7);
    QTest::newRow("dos dir, leading space past the padding")
        << "12-29-08  10:27PM       <DIR>           sp" << true << " sp" << true << qint64(0);
    // A name made only of spaces counts as no name, and the line is rejected.
    QTest::newRow("dos blank name")
        << "02-05-09  11:07AM      7   " << false << "" << false << qint64(0);
    QTest::newRow("total") << "total 20" << false << "" << false << qint64(0);
    QTest::newRow("error text") << "ftpd-BSD: .: Permission denied" << false << "" << false
                                << qint64(0);
    QTest::newRow("blank") << "\r" << false << "" << false << qint64(0);
    // A link whose name would be empty before " -> " is rejected.
    QTest::newRow("link without a name")
        << "lrwxrwxrwx    1 0        0               3 Oct 2012   -> pub" << false << "" << false
        << qint64(0);
    QTest::newRow("no name") << "-rw-r--r-- 1 0 0 5 Jan  1  2020 " << false << "" << false
                             << qint64(0);
    QTest::newRow("mode without date")
        << "-rw-r--r-- 1 owner group" << false << "" << false << qint64(0);
}

void TestListing::fixtures() {
    QFETCH(QString, line);
    QFETCH(bool, entry);
    const auto e = ParseFtpListLine(line);
    QCOMPARE(e.has_value(), entry);
    if (!entry)
        return;
    // QTEST compares against the current row's column of the given name.
    QTEST(e->Name, "name");
    QTEST(e->IsDir, "isDir");
    QTEST(e->Size, "size");
}

QTEST_GUILESS_MAIN(TestListing)
#include "test_listing.moc"
