// The FTP window's widget-free rules: gauge arithmetic, names that may become local
// files, and the local listing with ".", ".." and hidden entries.
#include "ftp/FtpRules.h"

#include <QTemporaryDir>
#include <QtTest>

// Exercises the FTP rules as plain functions, so the test runs under a GUI-less application and
// creates no widgets.
class TestRules : public QObject {
    Q_OBJECT
private slots:
    // The rows trace TransferPercent as a floor of bytes times 100 over the expected size, held at
    // 100 once the count passes the announced size, and 0 when the size is unknown (0). For
    // example, 999 of 1000 is 99.9 and shows as 99.
    void percent_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<int>("percent");
        QTest::newRow("start") << qint64(0) << qint64(1000) << 0;
        QTest::newRow("half") << qint64(500) << qint64(1000) << 50;
        QTest::newRow("rounds down") << qint64(999) << qint64(1000) << 99;
        QTest::newRow("done") << qint64(1000) << qint64(1000) << 100;
        QTest::newRow("more than announced") << qint64(1500) << qint64(1000) << 100;
        QTest::newRow("size unknown") << qint64(500) << qint64(0) << 0;
        // Here 2147483646 times 100 no longer fits in 32 bits, so a result of 99 shows that the
        // sum is done in 64 bits.
        QTest::newRow("largest 32-bit size") << qint64(2147483646) << qint64(2147483647) << 99;
        // Three GiB of six GiB gives exactly 50.
        QTest::newRow("beyond 4 GiB")
            << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024 << 50;
    }
    void percent() {
        QFETCH(qint64, bytes);
        QFETCH(qint64, expected);
        // QTEST compares the result with the "percent" column of the current data row.
        QTEST(TransferPercent(bytes, expected), "percent");
    }

    // DownloadRefusal returns a reason, and an empty string means the name is accepted. A leading
    // dot alone is allowed, but "." and ".." are refused along with separators, empty names and
    // control characters.
    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "report 2024.txt" << false;
        QTest::newRow("hidden") << ".profile" << false;
        QTest::newRow("parent path") << "../../x" << true;
        QTest::newRow("absolute") << "/etc/x" << true;
        QTest::newRow("sub path") << "a/b" << true;
        QTest::newRow("backslash") << "a\\b" << true;
        QTest::newRow("dot") << "." << true;
        QTest::newRow("dot dot") << ".." << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("control") << "bad\x01name" << true;
    }
    void refusals() {
        QFETCH(QString, name);
        QTEST(!DownloadRefusal(name).isEmpty(), "refused");
    }

    // Only the directory prefix that RowName strips is taken off. "<DIR>x" lacks the two spaces
    // that the listing's directory rows carry, so it stays a plain file name.
    void rows() {
        QCOMPARE(RowName(DirMarker + QStringLiteral("pub")), QStringLiteral("pub"));
        QCOMPARE(RowName(QStringLiteral("<DIR>x")), QStringLiteral("<DIR>x")); // a file named so
        QVERIFY(!IsDirRow(QStringLiteral("<DIR>x")));
    }

    // Directory rows come with "<DIR>" and two spaces, "." and ".." included, and hidden files are
    // listed.
    void localEntries() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QFile hidden(dir.filePath(QStringLiteral(".hidden")));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.write("12345");
        hidden.close();
        // Keying a QMap by row sorts the keys, which makes the comparison below independent of the
        // order the listing returns. ".hidden" sorts first because "." comes before "<".
        QMap<QString, qint64> rows;
        for (const TLocalEntry& e : LocalEntries(dir.path()))
            rows[e.Row] = e.Size;
        QCOMPARE(QStringList(rows.keys()),
                 (QStringList{QStringLiteral(".hidden"), QStringLiteral("<DIR>  ."),
                              QStringLiteral("<DIR>  .."), QStringLiteral("<DIR>  sub")}));
        QCOMPARE(rows.value(QStringLiteral(".hidden")), qint64(5));
        // With the "*.txt" mask nothing matches here, and even the directory rows are left out.
        const QList<TLocalEntry> masked = LocalEntries(dir.path(), QStringLiteral("*.txt"));
        QVERIFY(masked.isEmpty());
    }

    // The local list comes sorted by name, ignoring case, "." and ".." first.
    void localOrder() {
        // "_x" before "A.txt" shows the case-insensitive order: '_' sorts before 'a'. "Bdir" falls
        // between "b.txt" and "c" because '.' sorts before 'd', so directories are not grouped
        // apart.
        QTemporaryDir dir;
        for (const char* name : {"b.txt", "A.txt", "_x", "c"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Bdir")));
        QStringList rows;
        for (const TLocalEntry& e : LocalEntries(dir.path()))
            rows << e.Row;
        QCOMPARE(rows, (QStringList{QStringLiteral("<DIR>  ."), QStringLiteral("<DIR>  .."), QStringLiteral("_x"),
                                    QStringLiteral("A.txt"), QStringLiteral("b.txt"), QStringLiteral("<DIR>  Bdir"),
                                    QStringLiteral("c")}));
    }

    // The port defaults to 21, surrounding spaces are trimmed, and brackets around an IPv6 host
    // are removed. A bare address with several colons is taken whole as the host, while ports
    // outside 1 to 65535 or that are not numbers are refused.
    void hostAndPort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("name") << "ftp.example.org" << true << "ftp.example.org" << 21;
        QTest::newRow("name:port") << " 127.0.0.1:2121 " << true << "127.0.0.1" << 2121;
        QTest::newRow("[v6]:port") << "[::1]:2121" << true << "::1" << 2121;
        QTest::newRow("[v6]") << "[fe80::1]" << true << "fe80::1" << 21;
        QTest::newRow("bare v6") << "::1" << true << "::1" << 21;
        QTest::newRow("port 0") << "host:0" << false << "" << 0;
        QTest::newRow("port too big") << "host:65536" << false << "" << 0;
        QTest::newRow("port not a number") << "host:ftp" << false << "" << 0;
        QTest::newRow("no host") << ":21" << false << "" << 0;
        QTest::newRow("unclosed") << "[::1:21" << false << "" << 0;
        QTest::newRow("junk after ]") << "[::1]x" << false << "" << 0;
    }
    void hostAndPort() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QString host, error;
        int port = -1;
        QCOMPARE(SplitHostPort(text, host, port, error), ok);
        if (ok) {
            QTEST(host, "host");
            QTEST(port, "port");
        } else {
            // On refusal only the error is checked: a sentence ending in a full stop.
            QVERIFY(error.endsWith(u'.'));
        }
    }

    // The first local root is the file system root.
    void roots() { QCOMPARE(LocalRoots().value(0), QDir::rootPath()); }
};

QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
