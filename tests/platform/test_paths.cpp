// Where the program keeps its files: writable data in the program folder only for a
// portable copy, never beside an installed program; shipped read-only files found beside
// the program, in its installed data folder and in the desktop's data folders.
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestPaths : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QString p(const QString& relative) const { return root.filePath(relative); }
    void write(const QString& relative, const QByteArray& data = "x") {
        QDir().mkpath(QFileInfo(p(relative)).path());
        SaveFileAtomically(p(relative), data);
    }

private slots:
    void initTestCase() {
        QVERIFY(root.isValid());
        // The desktop's data folders of this test only.
        qputenv("XDG_DATA_HOME", p(u"home/data"_s).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", (p(u"system1"_s) + u':' + p(u"system2"_s)).toLocal8Bit());
        QVERIFY(QDir().mkpath(p(u"portable"_s)));
        QVERIFY(QDir().mkpath(p(u"prefix/bin"_s)));
        QVERIFY(QDir().mkpath(p(u"prefix/share/quillmoor"_s)));
        write(u"a-file"_s);
    }

    void programFolder_data() {
        QTest::addColumn<QString>("exeFolder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("portable copy") << u"portable"_s << u"portable"_s;
        // Writable (the tests run as root too), but installed: the user's folder.
        QTest::newRow("installed") << u"prefix/bin"_s << u"home/data/Quillmoor"_s;
        QTest::newRow("not a folder") << u"a-file"_s << u"home/data/Quillmoor"_s;
        QTest::newRow("missing") << u"nowhere"_s << u"home/data/Quillmoor"_s;
    }
    void programFolder() {
        QFETCH(QString, exeFolder);
        QFETCH(QString, expected);
        QCOMPARE(ExeDirFor(p(exeFolder)), p(expected));
        QVERIFY(QFileInfo(p(expected)).isDir());
    }

    void installedLayout() {
        QVERIFY(IsInstalledLayout(p(u"prefix/bin"_s)));
        QCOMPARE(InstalledDataFolderFor(p(u"prefix/bin"_s)), p(u"prefix/share/quillmoor"_s));
        QVERIFY(!IsInstalledLayout(p(u"portable"_s)));
        // The folders in the order they are searched; the desktop's own data folders last.
        const QStringList folders = ResourceFoldersFor(p(u"prefix/bin"_s));
        QCOMPARE(folders.mid(0, 5), (QStringList{p(u"prefix/bin"_s), p(u"prefix/share/quillmoor"_s),
                                                 p(u"home/data/quillmoor"_s), p(u"system1/quillmoor"_s),
                                                 p(u"system2/quillmoor"_s)}));
        QCOMPARE(folders.size(), 5);
    }

    void resourceLookup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // relative to the test's root, "" = not found
        QTest::newRow("beside the program first") << u"Both.skn"_s << u"prefix/bin/Both.skn"_s;
        QTest::newRow("installed data folder") << u"Chrome.skn"_s << u"prefix/share/quillmoor/Chrome.skn"_s;
        QTest::newRow("desktop data folder") << u"Tech.txt"_s << u"system2/quillmoor/Tech.txt"_s;
        QTest::newRow("missing") << u"License.txt"_s << QString();
        QTest::newRow("a folder is no file") << u"Folder.skn"_s << QString();
        QTest::newRow("no way out of the folders") << u"../quillmoor/Chrome.skn"_s << QString();
        QTest::newRow("no path") << u"share/quillmoor/Chrome.skn"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void resourceLookup() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        write(u"prefix/bin/Both.skn"_s);
        write(u"prefix/share/quillmoor/Both.skn"_s);
        write(u"prefix/share/quillmoor/Chrome.skn"_s);
        write(u"system2/quillmoor/Tech.txt"_s);
        QDir().mkpath(p(u"prefix/share/quillmoor/Folder.skn"_s));
        const QStringList folders = ResourceFoldersFor(p(u"prefix/bin"_s));
        QCOMPARE(ResourceFileIn(folders, name), expected.isEmpty() ? QString() : p(expected));
    }

    void userFolderComesFirst() {
        // ResourceFile searches the program folder (for an installed program the user's
        // own folder) before the shipped ones: a skin of the user's own wins.
        write(u"mine/Energy_Blue.skn"_s, "mine");
        QCOMPARE(ResourceFile(u"Energy_Blue.skn"_s, p(u"mine"_s)), p(u"mine/Energy_Blue.skn"_s));
        QCOMPARE(ResourceFile(u"Nothing.skn"_s, p(u"mine"_s)), QString());
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
