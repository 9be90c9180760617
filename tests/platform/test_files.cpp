/*
 * Exercises the file helpers through QtTest: path cleaning and plain-name checks driven by data
 * rows, atomic saving in one call and piece by piece through TAtomicFile, the folder containment
 * check, and tree deletion that must not follow links. Each atomic-save test works in its own
 * QTemporaryDir and then checks that only the target file is left, so a stray temporary file
 * counts as a failure. Errors are expected as EInOutError exceptions. The file size limit test
 * puts the limit and the signal handler back before it checks the outcome.
 */
#include "platform/Errors.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    // Each row maps a raw name to the relative path expected back: parent and empty parts are
    // dropped, backslashes become slashes, a drive letter loses its colon and control characters
    // are removed; "nothing left" expects an empty string.
    void safeRelativePath_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "docs/a.htm" << "docs/a.htm";
        QTest::newRow("parent") << "../../etc/passwd" << "etc/passwd";
        QTest::newRow("absolute") << "/etc/x" << "etc/x";
        QTest::newRow("backslash parent") << "..\\..\\win.ini" << "win.ini";
        QTest::newRow("drive letter") << "C:\\Windows\\x" << "C/Windows/x";
        QTest::newRow("dots and empties") << "a/./b//c/.." << "a/b/c";
        // The input holds a NUL between "a" and "b", which must be dropped rather than cut the
        // name short.
        QTest::newRow("nul inside") << QStringLiteral("a\0b/c").replace(QChar(u'\0'), QChar(0)) << "ab/c";
        QTest::newRow("control chars") << "a\r\nb" << "ab";
        QTest::newRow("nothing left") << "../.." << "";
        QTest::newRow("spaces kept") << "my file.txt" << "my file.txt";
    }
    void safeRelativePath() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(SafeRelativePath(input), expected);
    }

    // SafeBaseName keeps only the part after the last separator of either kind and gives an empty
    // string for ".."; IsPlainFileName rejects empty and dot names, either separator, a newline
    // and a lone NUL.
    void safeBaseNameAndPlainNames() {
        QCOMPARE(SafeBaseName(QStringLiteral("../../x.txt")), QStringLiteral("x.txt"));
        QCOMPARE(SafeBaseName(QStringLiteral("C:\\temp\\report.pdf")), QStringLiteral("report.pdf"));
        QCOMPARE(SafeBaseName(QStringLiteral("..")), QString());
        QVERIFY(IsPlainFileName(QStringLiteral("a.txt")));
        // QVERIFY2 prints the offending literal, so a failure names the input that slipped
        // through.
        for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a\nb"})
            QVERIFY2(!IsPlainFileName(QString::fromLatin1(bad)), bad);
        QVERIFY(!IsPlainFileName(QString(QChar(0))));
    }

    void atomicSaveReplacesAndKeepsOldOnFailure() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.dat"));
        SaveFileAtomically(path, "first");
        SaveFileAtomically(path, "second");
        QCOMPARE(ReadWholeFile(path), QByteArray("second"));
        // Hidden files are listed too, so a leftover temporary name starting with a dot would
        // raise the count above one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // A missing parent folder makes the save throw rather than create the folder; reading a
        // file that does not exist throws as well.
        QVERIFY_THROWS_EXCEPTION(EInOutError, SaveFileAtomically(dir.filePath(QStringLiteral("missing/x")), "x"));
        QVERIFY_THROWS_EXCEPTION(EInOutError, ReadWholeFile(dir.filePath(QStringLiteral("nope"))));
        // A name at the file system's limit is saved too (the temporary name is not longer).
        const QString longest = dir.filePath(QString(255, QLatin1Char('n')));
        SaveFileAtomically(longest, "long");
        QCOMPARE(ReadWholeFile(longest), QByteArray("long"));
    }

    void failedSaveGivesTheSystemsReason() {
        // A file size limit stands in for a full disk: the write fails part way.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.dat"));
        SaveFileAtomically(path, "old contents");
        // The current limit is kept so it can be restored before any check that could end the test
        // early.
        struct rlimit before {};
        getrlimit(RLIMIT_FSIZE, &before);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; with the
        // signal ignored, the write fails with EFBIG instead, and the message must carry that
        // reason.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        // 4096 bytes is far below the 100000-byte save, so the write stops part way.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString message;
        try {
            SaveFileAtomically(path, QByteArray(100000, 'x'));
        } catch (const EInOutError& e) {
            message = e.Message;
        }
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        // The expected text is built from strerror(EFBIG) in the local encoding, so its wording
        // follows the system locale.
        QCOMPARE(message, QStringLiteral("Cannot write \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(EFBIG))));
        QFile back(path);
        QVERIFY(back.open(QIODevice::ReadOnly));
        // The failed save must leave the earlier contents in place, with no partial temporary file
        // beside them.
        QCOMPARE(back.readAll(), QByteArray("old contents"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("store.dat")});
    }

    void atomicFileInPieces() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.dat"));
        SaveFileAtomically(path, "old");
        {
            // Abandoned: the old file stays and no temporary file is left.
            TAtomicFile file(path);
            // 20 << 20 is 20 MiB, written and then dropped without Commit when the block ends.
            file.Write(QByteArray(20 << 20, 'a'));
        }
        QCOMPARE(ReadWholeFile(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("store.dat")});
        // Pieces larger than the write-back step arrive whole and in order; the file is
        // large enough to be read back in two halves at once.
        QByteArray expected;
        {
            // The permissions given here must be on the file after Commit.
            TAtomicFile file(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            for (char c = 'a'; c < 'h'; ++c) {
                // Seven pieces, 'a' to 'g', of 3 << 20 = 3 MiB each make 21 MiB; every 4093rd byte
                // gets a running mark, so a block that is moved or repeated no longer matches.
                QByteArray piece(3 << 20, c);
                for (qsizetype i = 0; i < piece.size(); i += 4093)
                    piece[i] = char(i / 4093); // marks that show a byte out of place
                file.Write(piece);
                expected += piece;
            }
            QCOMPARE(ReadWholeFile(path), QByteArray("old")); // nothing replaced before Commit
            file.Commit();
        }
        QCOMPARE(ReadWholeFile(path), expected);
        // 0x7077 keeps Qt's owner, group and other bits and drops the user bits, which report the
        // current user's access; only read and write for the owner may remain.
        QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A folder path must throw rather than read as empty.
        QVERIFY_THROWS_EXCEPTION(EInOutError, ReadWholeFile(dir.path())); // a folder is no file
    }

    // Containment is judged after resolving "..", and "/tmp/ab" shares the prefix string without
    // being inside "/tmp/a"; a folder counts as inside itself.
    void insideFolder() {
        QVERIFY(IsInsideFolder(QStringLiteral("/tmp/a"), QStringLiteral("/tmp/a/b/c")));
        QVERIFY(IsInsideFolder(QStringLiteral("/tmp/a"), QStringLiteral("/tmp/a")));
        QVERIFY(!IsInsideFolder(QStringLiteral("/tmp/a"), QStringLiteral("/tmp/a/../b")));
        QVERIFY(!IsInsideFolder(QStringLiteral("/tmp/a"), QStringLiteral("/tmp/ab")));
    }

    // The link inside victim points at keep; deleting victim must remove the link itself and leave
    // keep/precious. A second DeleteTree on the folder that is now gone returns false.
    void deleteTreeRemovesLinksNotTargets() {
        QTemporaryDir dir;
        QDir root(dir.path());
        root.mkpath(QStringLiteral("keep"));
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement.
        QFile(root.filePath(QStringLiteral("keep/precious"))).open(QIODevice::WriteOnly);
        root.mkpath(QStringLiteral("victim/sub"));
        QFile(root.filePath(QStringLiteral("victim/sub/f"))).open(QIODevice::WriteOnly);
        QFile::link(root.filePath(QStringLiteral("keep")), root.filePath(QStringLiteral("victim/link")));
        QVERIFY(DeleteTree(root.filePath(QStringLiteral("victim"))));
        QVERIFY(!root.exists(QStringLiteral("victim")));
        QVERIFY(root.exists(QStringLiteral("keep/precious")));
        QVERIFY(!DeleteTree(root.filePath(QStringLiteral("victim"))));
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
