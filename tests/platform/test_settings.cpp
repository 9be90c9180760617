/*
 * Tests the INI file and the registry that keeps its keys under a folder. TIniFile is checked for
 * returning defaults without creating the file, for writing back only changed lines with the
 * file's own line ends and bytes, and for two processes writing one file at once; for that last
 * check the test re-runs its own executable with --ini-writer. TRegistry is checked for
 * case-insensitive key and value names, absolute and relative key paths, read-only opening, subkey
 * listing and deletion, and a separate hive file for each root key.
 */
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Reading missing keys must hand back the defaults and must not create Mail.ini.
    void iniReadsDefaultsWithoutCreatingTheFile() {
        QTemporaryDir dir;
        TIniFile ini(dir.filePath(QStringLiteral("Mail.ini")));
        QCOMPARE(ini.ReadInteger(QStringLiteral("HotKeys"), QStringLiteral("Key1"), 16467), 16467);
        QCOMPARE(ini.ReadString(QStringLiteral("Smtp"), QStringLiteral("AuthType"), QStringLiteral("0")), QStringLiteral("0"));
        QVERIFY(!QFile::exists(ini.FileName));
    }

    void iniWritesOnlyChangesAndKeepsTheRest() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Mail.ini"));
        SaveFileAtomically(path, "; kept comment\r\n[Smtp]\r\nAuthType=2\r\n[HotKeys]\r\nkey1=abc\r\n");
        // a and b are separate objects on one file, and each sees the other's writes, so values
        // are read from the file rather than from an earlier copy.
        TIniFile a(path), b(path);
        // Section and key match regardless of case, but "abc" is not decimal, so the default 7
        // comes back.
        QCOMPARE(a.ReadInteger(QStringLiteral("hotkeys"), QStringLiteral("Key1"), 7), 7); // not decimal
        a.WriteInteger(QStringLiteral("HotKeys"), QStringLiteral("Key3"), 49224);
        // Upper-case names must update the existing "AuthType" line in place rather than add a
        // second one.
        b.WriteString(QStringLiteral("SMTP"), QStringLiteral("AUTHTYPE"), QStringLiteral("1"));
        QCOMPARE(a.ReadInteger(QStringLiteral("Smtp"), QStringLiteral("AuthType"), 0), 1);
        QCOMPARE(b.ReadInteger(QStringLiteral("HotKeys"), QStringLiteral("Key3"), 0), 49224);
        const QByteArray text = ReadWholeFile(path);
        // Lines keep the file's own line end, changed and new ones too.
        QCOMPARE(text, QByteArray("; kept comment\r\n[Smtp]\r\nAuthType=1\r\n[HotKeys]\r\nkey1=abc\r\n"
                                  "Key3=49224\r\n"));

        // An unchanged value leaves the file untouched.
        const QByteArray lf = QByteArray(text).replace("\r\n", "\n");
        // The file is rewritten with LF endings to show that the line end is taken from the file
        // and is not fixed.
        SaveFileAtomically(path, lf);
        // The value matches what is stored, so the file must stay byte for byte as saved.
        a.WriteInteger(QStringLiteral("HotKeys"), QStringLiteral("Key3"), 49224);
        QCOMPARE(ReadWholeFile(path), lf);
        a.WriteInteger(QStringLiteral("New"), QStringLiteral("x"), 1);
        // A new section goes at the end after a blank line, with LF endings like the rest of the
        // file.
        QVERIFY(ReadWholeFile(path).endsWith("Key3=49224\n\n[New]\nx=1\n"));
    }

    // Lines the program does not change are written back byte for byte, whatever their
    // encoding; a value in Latin-1 reads as its letters.
    void iniRewriteKeepsOtherBytes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Mail.ini"));
        // The bytes include a UTF-8 byte order mark, a Latin-1 value and a UTF-8 value, a Latin-1
        // section name, a value of raw high bytes and a last line without a newline.
        const QByteArray before = "\xEF\xBB\xBF; bom and comment\n"
                                  "[Contacts]\n"
                                  "Name=M\xFCller\n"           // Latin-1
                                  "Other = J\xC3\xBCrgen  \n" // UTF-8, spaces around
                                  "[\xE9t\xE9]\n"              // Latin-1 section name
                                  "k=\xFF\xFE\n"
                                  "[Smtp]\n"
                                  "AuthType=0\n"
                                  "no final newline";
        SaveFileAtomically(path, before);
        TIniFile ini(path);
        QCOMPARE(ini.ReadString(QStringLiteral("Contacts"), QStringLiteral("Name"), {}),
                 QStringLiteral("M\u00fcller"));
        // Spaces around the key and the value are trimmed on reading.
        QCOMPARE(ini.ReadString(QStringLiteral("Contacts"), QStringLiteral("Other"), {}),
                 QStringLiteral("J\u00fcrgen"));
        QVERIFY(ini.SectionExists(QStringLiteral("\u00e9t\u00e9")));
        ini.WriteString(QStringLiteral("Smtp"), QStringLiteral("AuthType"), QStringLiteral("2"));
        ini.WriteString(QStringLiteral("Smtp"), QStringLiteral("Server"), QStringLiteral("h\u00f6st"));
        // Only the AuthType line changes. The new Server key joins [Smtp], the last section, so
        // the unterminated last line first gets a newline, and the new value is written in UTF-8,
        // with ö as C3 B6.
        QCOMPARE(ReadWholeFile(path),
                 QByteArray(before).replace("AuthType=0", "AuthType=2") + "\nServer=h\xC3\xB6st\n");
    }

    // Two processes changing one file at the same time lose none of each other's writes.
    void iniTwoWritersLoseNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Mail.ini"));
        // Each writer adds 60 keys, 120 in all.
        constexpr int count = 60;
        QList<QProcess*> writers;
        for (const char* prefix : {"a", "b"}) {
            auto* p = new QProcess(this);
            // Both children are this same test binary, started together so that their writes
            // interleave.
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--ini-writer"), path, QLatin1String(prefix),
                      QString::number(count)});
            writers << p;
        }
        for (QProcess* p : writers) {
            // A writer that hangs fails the test after two minutes instead of blocking it.
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
        }
        TIniFile ini(path);
        // Every key of both writers must be present and hold its own number.
        QCOMPARE(ini.ReadSection(QStringLiteral("Shared")).size(), 2 * count);
        for (int i = 0; i < count; ++i)
            for (const char* prefix : {"a", "b"})
                QCOMPARE(ini.ReadInteger(QStringLiteral("Shared"),
                                         QLatin1String(prefix) + QString::number(i), -1),
                         i);
        // No file named after the INI with ".lock" added may remain once both writers have exited.
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }

    void registryKeysAndValues() {
        QTemporaryDir dir;
        // The registry lives under the temporary folder, so no two tests share keys.
        TRegistry reg(dir.path());
        const QString typed = QStringLiteral("Software\\Microsoft\\Internet Explorer\\TypedURLs");
        // Opening without create fails on a missing key and does not create it either, as
        // KeyExists shows.
        QVERIFY(!reg.OpenKey(typed, false));
        QVERIFY(!reg.KeyExists(typed));
        QVERIFY(reg.OpenKey(typed, true));
        // The value holds quotes and a backslash, which must read back unchanged.
        reg.WriteString(QStringLiteral("Url1"), QStringLiteral("http://a/\"q\"\\x"));
        reg.WriteInteger(QStringLiteral("Count"), -2);
        reg.CloseKey();

        TRegistry again(dir.path());
        QVERIFY(again.KeyExists(QStringLiteral("software\\microsoft")));
        // A leading backslash makes the path absolute, and key names match regardless of case.
        QVERIFY(again.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer\\typedurls")));
        QCOMPARE(again.ReadString(QStringLiteral("url1")), QStringLiteral("http://a/\"q\"\\x"));
        QCOMPARE(again.ReadInteger(QStringLiteral("Count")), -2);
        QCOMPARE(again.ReadString(QStringLiteral("Missing")), QString());
        // -2 is stored as a 32-bit dword, so read as text it comes back unsigned: 2^32 - 2 =
        // 4294967294.
        QCOMPARE(again.ReadString(QStringLiteral("Count")), QStringLiteral("4294967294")); // a dword read as text
        // A string value cannot be read as an integer, and a key opened read-only refuses writes;
        // both throw ERegistryException.
        QVERIFY_THROWS_EXCEPTION(ERegistryException, again.ReadInteger(QStringLiteral("Url1")));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, again.WriteString(QStringLiteral("x"), QStringLiteral("y")));
        // Names come back in the case they were written in and in the order they were added.
        QCOMPARE(again.GetValueNames(), (QStringList{QStringLiteral("Url1"), QStringLiteral("Count")}));
    }

    void registryRelativeKeysSubkeysAndDelete() {
        QTemporaryDir dir;
        TRegistry reg(dir.path());
        QVERIFY(reg.OpenKey(QStringLiteral("Software\\Quillmoor"), true));
        // Without a leading backslash the path is relative to the key already open, so the current
        // path grows to four parts.
        QVERIFY(reg.OpenKey(QStringLiteral("Sub\\Deeper"), true));
        QCOMPARE(reg.CurrentPath(), QStringLiteral("Software\\Quillmoor\\Sub\\Deeper"));
        reg.WriteString(QStringLiteral("v"), QStringLiteral("1"));
        // A leading backslash goes back to the root, and false means Software must already exist.
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software"), false));
        QCOMPARE(reg.GetKeyNames(), QStringList{QStringLiteral("Quillmoor")});
        // Deleting a key removes its subkeys too, as the check on Sub shows.
        QVERIFY(reg.DeleteKey(QStringLiteral("Quillmoor")));
        QVERIFY(!reg.KeyExists(QStringLiteral("\\Software\\Quillmoor\\Sub")));

        // Another root key has its own hive file and sees none of the user's keys.
        TRegistry machine(dir.path(), RootKey::HKEY_LOCAL_MACHINE);
        QVERIFY(!machine.KeyExists(QStringLiteral("Software")));
        QVERIFY(machine.HiveFile().endsWith(QStringLiteral("HKEY_LOCAL_MACHINE.ini")));
    }
};

// Run as "--ini-writer FILE PREFIX COUNT", the test writes COUNT values into FILE's
// [Shared] section, as a second process of the program would.
int main(int argc, char** argv) {
    // The child mode is checked first and returns without building a QCoreApplication or running
    // the tests.
    if (argc == 5 && QByteArray(argv[1]) == "--ini-writer") {
        TIniFile ini(QString::fromLocal8Bit(argv[2]));
        const QString prefix = QString::fromLocal8Bit(argv[3]);
        // A count that is not a number parses as 0, so nothing is written.
        for (int i = 0; i < QByteArray(argv[4]).toInt(); ++i)
            ini.WriteInteger(QStringLiteral("Shared"), prefix + QString::number(i), i);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_settings.moc"
