// System tools: the uptime text, the About facts read over fixture folders, the start
// page rule, the default-browser registration in a private HOME checked with the
// desktop's own query, and an address handed from a second start of the real program to
// the running instance.
#include "platform/DefaultBrowser.h"
#include "platform/Errors.h"
#include "platform/InstanceChannel.h"
#include "platform/ProgramIcon.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "systools/LaunchTable.h"
#include "systools/SystemFacts.h"
#include "systools/Tweaks.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
// Creates the parent folders first, so the fixtures can be placed at nested paths such as
// proc/sys/kernel/hostname under a fresh temporary root.
void Write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// Sets environment variables for one scope and puts the old values back.
struct EnvScope {
    // Each variable's earlier value, or nullopt if it was unset, in the order Set was called.
    QList<std::pair<QByteArray, std::optional<QByteArray>>> saved;
    // Records the current value before changing it, so every call, including a second call for the
    // same name, can be undone.
    void Set(const char* name, const QString& value) {
        saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        // A null QString removes the variable. An empty but non-null string would set it to an
        // empty value instead.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    // Restores in reverse order. When a name was set twice, as BROWSER is in registration, its
    // first saved value is written last and wins, so the value from before the scope comes back.
    ~EnvScope() {
        for (auto it = saved.crbegin(); it != saved.crend(); ++it)
            it->second ? qputenv(it->first.constData(), *it->second) : qunsetenv(it->first.constData());
    }
};
} // namespace

// Each slot runs on its own. Registry stores and fixture trees live in per-test QTemporaryDirs, so
// no slot depends on another's files.
class TestSystemTools : public QObject {
    Q_OBJECT
private slots:
    void uptime_data();
    void uptime();
    void serial();
    void factsFromFixtures();
    void factsWithNothingReadable();
    void startPage_data();
    void startPage();
    void registryBinaryAndNumbers();
    void execQuoting_data();
    void execQuoting();
    void registration();
    void registrationUsesTheInstalledEntry();
    void argumentAddress();
    void execParser_data();
    void execParser();
    void launchResolution();
    void secondStartHandsOver();
};

void TestSystemTools::uptime_data() {
    QTest::addColumn<quint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << quint64(0) << u"0 Days 0 Hours 0 Minutes 0 Seconds"_s;
    // 3723000 ms is 3723 s, which is 1 h (3600 s), 2 min (120 s) and 3 s.
    QTest::newRow("1h 2m 3s") << quint64(3723000) << u"0 Days 1 Hours 2 Minutes 3 Seconds"_s;
    // 90061000 ms is 90061 s, which is 86400 + 3600 + 60 + 1.
    QTest::newRow("1d 1h 1m 1s") << quint64(90061000) << u"1 Days 1 Hours 1 Minutes 1 Seconds"_s;
    // 12*24+3 = 291 h, then 291*60+4 = 17464 min, then *60000 = 1047840000 ms, plus 5999 ms. The 5
    // s are kept and the 999 ms are dropped. The next row's 5184000000 ms is above 2^32 =
    // 4294967296.
    QTest::newRow("12d 3h 4m 5s, milliseconds dropped")
        << quint64(((12 * 24 + 3) * 60 + 4) * 60000 + 5999) << u"12 Days 3 Hours 4 Minutes 5 Seconds"_s;
    // Past 49.7 days, where a 32-bit tick count would wrap.
    QTest::newRow("60 days") << quint64(60) * 86400000 << u"60 Days 0 Hours 0 Minutes 0 Seconds"_s;
}

void TestSystemTools::uptime() {
    QFETCH(quint64, ms);
    QFETCH(QString, text);
    // Only the text is compared. The rows fix the unit order and the word "Days" and so on even
    // for values of 0 or 1.
    QCOMPARE(SystemFacts::FormatUptime(ms), text);
}

void TestSystemTools::serial() {
    // The high and low 16 bits become four uppercase hex digits each, zero-padded, joined by two
    // dashes: 0x0000BEEF gives 0000 and BEEF.
    QCOMPARE(SystemFacts::FormatSerial(0x0000BEEF), u"0000--BEEF"_s);
    QCOMPARE(SystemFacts::FormatSerial(0x1A2B3C4D), u"1A2B--3C4D"_s);
}

void TestSystemTools::factsFromFixtures() {
    QTemporaryDir root;
    const QString r = root.path();
    // Memory comes in kB of 1024 bytes: 16315720 * 1024 = 16707297280, and MemAvailable 12000000 *
    // 1024 = 12288000000. MemFree is not used for either line.
    Write(r + u"/proc/meminfo"_s, "MemTotal:       16315720 kB\nMemFree:  100 kB\nMemAvailable:   12000000 kB\n");
    // Longer than sixteen characters, and the expected line shows it is kept whole.
    Write(r + u"/proc/sys/kernel/hostname"_s, "a-very-long-host-name-beyond-sixteen\n");
    Write(r + u"/proc/sys/kernel/osrelease"_s, "6.1.0-18-amd64\n");
    Write(r + u"/etc/machine-id"_s, "0123456789abcdef\n");
    Write(r + u"/etc/os-release"_s, "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                    "VERSION=\"12 (bookworm)\"\nID=debian\n");
    Write(r + u"/proc/cpuinfo"_s, "processor\t: 0\nmodel name\t: Test CPU @ 2.0GHz\n\nprocessor\t: 1\n"
                                  "model name\t: Test CPU @ 2.0GHz\n");
    // Expected kinds: ext4 at / is a fixed drive, vfat is a floppy drive, nfs4 is a network drive,
    // and iso9660 is a CD-ROM drive. A tmpfs counts as a RAM disk at /scratch but is left out at
    // /run, and proc is left out. The mount-table escape \040 is decoded to a space.
    Write(r + u"/proc/self/mounts"_s, "/dev/vda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n"
                                      "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n"
                                      "server:/share /mnt/share nfs4 rw 0 0\ntmpfs /run tmpfs rw 0 0\n"
                                      "tmpfs /scratch tmpfs rw 0 0\n/dev/sr0 /media/cdrom iso9660 ro 0 0\n");
    // Two ports with hardware, one legacy port without a UART, one without a device.
    QDir().mkpath(r + u"/sys/class/tty/ttyS0/device"_s);
    // ttyS0 has a device folder and a nonzero type, so it is listed. ttyS1 below has type 0 and is
    // left out.
    Write(r + u"/sys/class/tty/ttyS0/type"_s, "4\n");
    QDir().mkpath(r + u"/sys/class/tty/ttyS1/device"_s);
    Write(r + u"/sys/class/tty/ttyS1/type"_s, "0\n");
    QDir().mkpath(r + u"/sys/class/tty/ttyUSB0/device"_s);
    // ttyUSB0 has a device but no type file and is still listed. tty1 has no device folder and is
    // left out.
    QDir().mkpath(r + u"/sys/class/tty/tty1"_s);
    // SystemFacts reads every fact under the given root instead of /, so these fixture files stand
    // in for the machine's own.
    const QStringList lines = SystemFacts::Lines(r);
    // The first eight lines come in a fixed order. Service Pack has no source here and ends empty
    // after its label.
    const QStringList head = lines.mid(0, 8);
    QCOMPARE(head, (QStringList{u"Physical memory:   16707297280 Bytes"_s, u"Available memory:   12288000000 Bytes"_s,
                                u"Computer name:   a-very-long-host-name-beyond-sixteen"_s,
                                u"Windows Product ID:   0123456789abcdef"_s, u"Product:   Debian GNU/Linux"_s,
                                u"Edition:   12 (bookworm)"_s, u"Build Number:   6.1.0-18-amd64"_s,
                                u"Service Pack:   "_s}));
    // These flags only need to be present with True or False. Their values depend on nothing in
    // the fixtures.
    for (const QString& label : {u"Is Win9x:   "_s, u"Is WinNT:   "_s, u"Is Server:   "_s, u"Is Tablet:   "_s,
                                 u"Is Media Center:   "_s, u"Is WOW64:   "_s}) {
        const auto it = std::find_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.startsWith(label); });
        QVERIFY2(it != lines.cend(), qPrintable(label));
        QVERIFY(it->endsWith(u"True"_s) || it->endsWith(u"False"_s));
    }
    // Only the first two parts of osrelease 6.1.0-18-amd64 are kept.
    QVERIFY(lines.contains(u"OS version:   6.1"_s));
    // Two "processor" entries in cpuinfo give 2. The model name is taken once.
    QVERIFY(lines.contains(u"Processors:   2"_s));
    QVERIFY(lines.contains(u"Processor type:   Test CPU @ 2.0GHz"_s));
    const qsizetype drives = lines.indexOf(u"/ Fixed Drive"_s);
    QVERIFY(drives > 0);
    // Drives come in mount-table order, then the listed serial ports. The last line is the disk
    // serial, whose digits are not fixed, so it is compared with itself and checked by pattern
    // below.
    QCOMPARE(lines.mid(drives),
             (QStringList{u"/ Fixed Drive"_s, u"/media/My Disk Floppy Drive"_s, u"/mnt/share Network Drive"_s,
                          u"/scratch RAM Disk"_s, u"/media/cdrom CD-ROM Drive"_s, u"/dev/ttyS0"_s, u"/dev/ttyUSB0"_s,
                          lines.last()}));
    QVERIFY(lines.last().contains(QRegularExpression(u"^Hard drive s/n: [0-9A-F]{4}--[0-9A-F]{4}$"_s)));
}

void TestSystemTools::factsWithNothingReadable() {
    QTemporaryDir root;
    // An empty root: every file read fails, and each fact says "unknown" instead of failing.
    const QStringList lines = SystemFacts::Lines(root.path());
    for (const QString& label : {u"Physical memory:   unknown"_s, u"Computer name:   unknown"_s,
                                 u"OS version:   unknown"_s, u"Processors:   unknown"_s})
        QVERIFY2(lines.contains(label), qPrintable(label));
    // No ports, no drives: the serial line follows the processor lines directly.
    QVERIFY(lines.at(lines.size() - 2).startsWith(u"Processor type:   "_s));
    // With no proc/uptime the result is -1, not 0, so a missing file is not mistaken for a fresh
    // start.
    QCOMPARE(SystemFacts::UptimeMilliseconds(root.path()), qint64(-1));
    Write(root.filePath(u"proc/uptime"_s), "5184000.25 100.0\n");
    // The first field is seconds: 5184000.25 s gives 5184000250 ms. The second field is ignored.
    QCOMPARE(SystemFacts::UptimeMilliseconds(root.path()), qint64(5184000250));
}

void TestSystemTools::startPage_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Only the host part is lowercased; "Start" in the path keeps its case.
    QTest::newRow("host and path") << u"MyHost/Start"_s << u"myhost/Start"_s;
    // The scheme and host are lowercased, while the path and query "Index.HTML?Q=A" keep their
    // case.
    QTest::newRow("scheme") << u"HTTP://Example.COM/Index.HTML?Q=A"_s << u"http://example.com/Index.HTML?Q=A"_s;
    QTest::newRow("no path") << u"WWW.Example.org"_s << u"www.example.org"_s;
    // A null input gives a null result, and the stored value reads back the same.
    QTest::newRow("empty") << QString() << QString();
}

void TestSystemTools::startPage() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(Tweaks::StartPageText(typed), stored);
    QTemporaryDir store;
    TRegistry user(store.path());
    Tweaks::SetStartPage(user, typed); // the key is created when missing
    QVERIFY(user.OpenKeyReadOnly(u"\\Software\\Microsoft\\Internet Explorer\\Main"_s));
    QCOMPARE(user.ReadString(u"Start Page"_s), stored);
}

void TestSystemTools::registryBinaryAndNumbers() {
    QTemporaryDir store;
    TRegistry reg(store.path(), RootKey::HKEY_CLASSES_ROOT);
    // The second argument lets OpenKey create the missing key chain.
    QVERIFY(reg.OpenKey(u"Applications\\Quillmoor.exe\\shell"_s, true));
    const QByteArray time = QByteArray::fromHex("00467348A256C201");
    reg.WriteBinary(u"FriendlyCacheCTime"_s, time);
    reg.WriteInteger(u"Count"_s, 42);
    // A second TRegistry over the same folder reads back what the first wrote, so the values live
    // in the store on disk, not only in the object.
    TRegistry again(store.path(), RootKey::HKEY_CLASSES_ROOT);
    QVERIFY(again.OpenKeyReadOnly(u"Applications\\Quillmoor.exe\\shell"_s));
    QCOMPARE(again.ReadBinary(u"FriendlyCacheCTime"_s), time);
    QCOMPARE(again.ReadString(u"Count"_s), u"42"_s); // a number asked for as text
    // Binary data asked for as text throws instead of being converted.
    QVERIFY_THROWS_EXCEPTION(ERegistryException, again.ReadString(u"FriendlyCacheCTime"_s));
}

void TestSystemTools::execQuoting_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << u"/opt/quillmoor/quillmoor"_s << u"/opt/quillmoor/quillmoor"_s;
    // A space forces double quotes around the whole path.
    QTest::newRow("space") << u"/home/a b/quillmoor"_s << u"\"/home/a b/quillmoor\""_s;
    // Inside quotes, the quote and the dollar get a backslash. The desktop file's string escaping
    // then doubles every backslash, so each one reaches the file as two.
    QTest::newRow("quote and dollar") << u"/x/\"q\"$HOME"_s << u"\"/x/\\\\\"q\\\\\"\\\\$HOME\""_s;
    // A backslash also forces quoting. The single backslash becomes two, then four after string
    // escaping.
    QTest::newRow("backslash") << u"/x/a\\b"_s << u"\"/x/a\\\\\\\\b\""_s;
    // A percent is doubled with or without quotes; it does not on its own force quotes.
    QTest::newRow("percent") << u"/x/100%"_s << u"/x/100%%"_s;
    QTest::newRow("percent and space") << u"/x/1 %"_s << u"\"/x/1 %%\""_s;
}

void TestSystemTools::execQuoting() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(DefaultBrowser::QuoteExec(program), exec);
    // The entry's Exec line is the quoted program followed by the %u field code.
    QVERIFY(DefaultBrowser::DesktopEntry(program).contains(u"\nExec="_s + exec + u" %u\n"_s));
}

void TestSystemTools::registration() {
    if (QStandardPaths::findExecutable(u"xdg-mime"_s).isEmpty())
        QSKIP("xdg-utils is not installed");
    QTemporaryDir home;
    // Every variable set below is restored when env leaves scope at the end of this slot, even if
    // a check fails early.
    EnvScope env;
    env.Set("HOME", home.path());
    env.Set("XDG_DATA_HOME", home.filePath(u"data"_s));
    env.Set("XDG_CONFIG_HOME", home.filePath(u"config"_s));
    // The machine's own applications and defaults stay out of the answers.
    env.Set("XDG_DATA_DIRS", home.filePath(u"system-data"_s));
    env.Set("XDG_CONFIG_DIRS", home.filePath(u"system-config"_s));
    // Unset, so xdg-mime does not switch to a desktop-specific tool and reads and writes
    // mimeapps.list under XDG_CONFIG_HOME.
    env.Set("XDG_CURRENT_DESKTOP", QString());
    env.Set("BROWSER", QString());
    // An earlier browser, recorded before it is replaced. The desktop only answers with an
    // entry whose program exists (else it falls back to the machine's own browsers).
    const QString oldExe = home.filePath(u"apps/old-browser"_s);
    Write(oldExe, "#!/bin/sh\n");
    QFile::setPermissions(oldExe, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Write(home.filePath(u"data/applications/old.desktop"_s),
          "[Desktop Entry]\nType=Application\nName=Old\nExec=" + oldExe.toUtf8() +
              " %u\nMimeType=x-scheme-handler/http;\n");
    // Makes old.desktop the current http handler through the desktop's own tool, so Register has
    // an earlier choice to record.
    QVERIFY(QProcess::execute(u"xdg-mime"_s, {u"default"_s, u"old.desktop"_s, u"x-scheme-handler/http"_s}) == 0);
    QCOMPARE(DefaultBrowser::QueryDefault(u"x-scheme-handler/http"_s), u"old.desktop"_s);

    TRegistry classes(home.filePath(u"store"_s), RootKey::HKEY_CLASSES_ROOT);
    TRegistry user(home.filePath(u"store"_s));
    // The desktop only answers with an entry whose program exists.
    const QString exe = home.filePath(u"apps/quillmoor"_s);
    Write(exe, "#!/bin/sh\n");
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Writes the desktop defaults and both registry stores; the checks below read each result
    // back.
    DefaultBrowser::Register(exe, classes, user);
    for (const QString& type : DefaultBrowser::HandledTypes())
        QCOMPARE(DefaultBrowser::QueryDefault(type), DefaultBrowser::DesktopFile);
    // Nothing beyond the three types is taken (whatever else this machine has installed).
    QVERIFY(DefaultBrowser::QueryDefault(u"x-scheme-handler/ftp"_s) != DefaultBrowser::DesktopFile);
    QVERIFY(DefaultBrowser::QueryDefault(u"x-scheme-handler/about"_s) != DefaultBrowser::DesktopFile);
    QFile choices(home.filePath(u"config/mimeapps.list"_s));
    QVERIFY(choices.open(QIODevice::ReadOnly));
    QStringList taken;
    // Collects every MIME type whose line names the program's desktop file, from any section of
    // mimeapps.list.
    for (const QByteArray& line : choices.readAll().split('\n'))
        if (line.contains("quillmoor.desktop"))
            taken << QString::fromUtf8(line.left(line.indexOf('=')));
    taken.removeDuplicates(); // [Default Applications] and [Added Associations]
    taken.sort();
    QCOMPARE(taken, (QStringList{u"text/html"_s, u"x-scheme-handler/http"_s, u"x-scheme-handler/https"_s}));
    // The replaced default, old.desktop, is kept under PreviousHandlers keyed by MIME type.
    QVERIFY(user.OpenKeyReadOnly(u"\\Software\\Quillmoor\\PreviousHandlers"_s));
    QCOMPARE(user.ReadString(u"x-scheme-handler/http"_s), u"old.desktop"_s);
    // The classes of the Windows registration, binary time included.
    QVERIFY(classes.OpenKeyReadOnly(u"\\http\\shell\\open\\command"_s));
    // ReadString with a null name reads the key's default value: the quoted program, then "%1" in
    // quotes.
    QCOMPARE(classes.ReadString(QString()), u"\""_s + exe + u"\" \"%1\""_s);
    QVERIFY(classes.OpenKeyReadOnly(u"\\Applications\\Quillmoor.exe\\shell"_s));
    QCOMPARE(classes.ReadBinary(u"FriendlyCacheCTime"_s), QByteArray::fromHex("00467348A256C201"));
    int keys = 0;
    for (const char* cls : {"file", "ftp", "htmlfile", "http", "InternetShortcut"})
        for (const QString& key : {u"\\shell"_s, u"\\shell\\Quillmoor\\command"_s, u"\\shell\\open\\command"_s})
            keys += classes.KeyExists(u"\\"_s + QLatin1String(cls) + key) ? 1 : 0;
    // Five classes times three subkeys each gives 15 keys that must all exist.
    QCOMPARE(keys, 15);
    // A set $BROWSER overrides the desktop: reported, never shown as success.
    env.Set("BROWSER", u"lynx"_s);
    // With BROWSER set, Register throws EInOutError.
    QVERIFY_THROWS_EXCEPTION(EInOutError, DefaultBrowser::Register(exe, classes, user));
}

void TestSystemTools::registrationUsesTheInstalledEntry() {
    if (QStandardPaths::findExecutable(u"xdg-mime"_s).isEmpty())
        QSKIP("xdg-utils is not installed");
    QTemporaryDir home;
    EnvScope env;
    env.Set("HOME", home.path());
    env.Set("XDG_DATA_HOME", home.filePath(u"data"_s));
    env.Set("XDG_DATA_DIRS", home.filePath(u"prefix/share"_s)); // only this "installation"
    env.Set("XDG_CONFIG_HOME", home.filePath(u"config"_s));
    env.Set("XDG_CONFIG_DIRS", home.filePath(u"system-config"_s));
    env.Set("XDG_CURRENT_DESKTOP", QString());
    env.Set("BROWSER", QString());
    TRegistry classes(home.filePath(u"store"_s), RootKey::HKEY_CLASSES_ROOT);
    TRegistry user(home.filePath(u"store"_s));
    const QString exe = home.filePath(u"prefix/bin/quillmoor"_s);
    Write(exe, "#!/bin/sh\n");
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The entry installed with this program is the one the desktop is told about; no
    // copy in the user's folder hides it.
    const QString installed = home.filePath(u"prefix/share/applications/quillmoor.desktop"_s);
    Write(installed, DefaultBrowser::DesktopEntry(exe).toUtf8());
    // InstalledEntry returns the file found under XDG_DATA_DIRS. Here it equals what DesktopEntry
    // would write for exe.
    QCOMPARE(DefaultBrowser::InstalledEntry(), DefaultBrowser::DesktopEntry(exe).toUtf8());
    DefaultBrowser::Register(exe, classes, user);
    const QString userEntry = home.filePath(u"data/applications/quillmoor.desktop"_s);
    // Because the installed entry already names exe, no user copy is written.
    QVERIFY(!QFileInfo::exists(userEntry));
    for (const QString& type : DefaultBrowser::HandledTypes())
        QCOMPARE(DefaultBrowser::QueryDefault(type), DefaultBrowser::DesktopFile);
    // An installed entry for another program (another copy of Quillmoor): the user's entry
    // names this one, with the same fields otherwise.
    Write(installed, DefaultBrowser::DesktopEntry(u"/usr/bin/quillmoor"_s).toUtf8());
    // The installed entry now names /usr/bin/quillmoor, so Register writes a user entry for exe.
    // Under XDG_DATA_HOME it takes precedence, and the default still resolves to the same desktop
    // file name.
    DefaultBrowser::Register(exe, classes, user);
    QFile written(userEntry);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), DefaultBrowser::DesktopEntry(exe).toUtf8());
    QCOMPARE(DefaultBrowser::QueryDefault(u"x-scheme-handler/https"_s), DefaultBrowser::DesktopFile);

    // The entry's icon: put into the user's theme only while no installed one is there.
    const QString userIcon = home.filePath(u"data/icons/hicolor/48x48/apps/quillmoor.png"_s);
    // True means icons were written: at least the 48 and 256 pixel sizes checked below.
    QVERIFY(InstallUserIcons());
    QImage drawn(userIcon);
    QCOMPARE(drawn.size(), QSize(48, 48));
    QVERIFY(QImage(home.filePath(u"data/icons/hicolor/256x256/apps/quillmoor.png"_s)).size() == QSize(256, 256));
    QFile::remove(userIcon);
    // Puts icons into the installed theme. After that InstallUserIcons writes nothing and returns
    // false.
    WriteThemeIcons(home.filePath(u"prefix/share/icons"_s));
    QVERIFY(!InstallUserIcons());
    QVERIFY(!QFileInfo::exists(userIcon));
}

void TestSystemTools::argumentAddress() {
    QTemporaryDir dir;
    Write(dir.filePath(u"page one.html"_s), "<p>x</p>");
    // An address with a scheme is passed through unchanged.
    QCOMPARE(TInstanceChannel::ArgumentAddress(u"https://example.com/a?b=1"_s, dir.path()),
             u"https://example.com/a?b=1"_s);
    // A relative name that exists as a file under the given folder becomes a file URL of its full
    // path.
    QCOMPARE(TInstanceChannel::ArgumentAddress(u"page one.html"_s, dir.path()),
             QUrl::fromLocalFile(dir.filePath(u"page one.html"_s)).toString());
    // A bare host name that is not a file in the folder stays text as typed.
    QCOMPARE(TInstanceChannel::ArgumentAddress(u"example.org"_s, dir.path()), u"example.org"_s);
    // Blank input gives a null QString, which the caller can treat as nothing to open.
    QCOMPARE(TInstanceChannel::ArgumentAddress(u"  "_s, dir.path()), QString());
}

void TestSystemTools::execParser_data() {
    QTest::addColumn<QString>("exec"); // as written in the desktop file
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("url field") << u"app %u"_s << u"http://x/"_s << QStringList{u"app"_s, u"http://x/"_s};
    QTest::newRow("quoted program") << u"\"/opt/my app/bin\" --flag %U"_s << u"T"_s
                                    << QStringList{u"/opt/my app/bin"_s, u"--flag"_s, u"T"_s};
    // Field codes with no target are dropped entirely, not left as empty arguments.
    QTest::newRow("codes without target") << u"app %f %i %c"_s << QString() << QStringList{u"app"_s};
    // The source text has four backslashes. Desktop string unescaping halves them to two, then
    // Exec quoting halves them to one.
    QTest::newRow("escaped backslash") << u"\"/x/a\\\\\\\\b\""_s << QString() << QStringList{u"/x/a\\b"_s};
    // Inside double quotes an escaped quote becomes a literal quote, and the quoted part stays one
    // argument.
    QTest::newRow("quote inside quotes") << u"sh -c \"echo \\\"hi\\\"\""_s << QString()
                                         << QStringList{u"sh"_s, u"-c"_s, u"echo \"hi\""_s};
    QTest::newRow("percent") << u"app 100%%"_s << QString() << QStringList{u"app"_s, u"100%"_s};
    // \s is a string-level escape for a space. It becomes an ordinary space before splitting, so a
    // and b end up as two arguments.
    QTest::newRow("space escape") << u"app a\\sb"_s << QString() << QStringList{u"app"_s, u"a"_s, u"b"_s};
}

void TestSystemTools::execParser() {
    QFETCH(QString, exec);
    QFETCH(QString, target);
    QFETCH(QStringList, args);
    QCOMPARE(Launch::ParseExec(exec, target), args);
}

void TestSystemTools::launchResolution() {
    QTemporaryDir dir;
    // Creates an owner-executable script under bin and returns its path. Resolve should find these
    // only through places.Path.
    auto program = [&](const QString& name) {
        const QString path = dir.filePath(u"bin/"_s + name);
        Write(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return path;
    };
    const QString vlc = program(u"vlc"_s), htop = program(u"htop"_s), term = program(u"x-terminal-emulator"_s);
    const QString cal = program(u"calapp"_s);
    Write(dir.filePath(u"bin/notexec"_s), "x");
    // Only the [Desktop Entry] group's Exec counts; the action group's "other" must not be used.
    Write(dir.filePath(u"data/applications/cal.desktop"_s),
          "[Desktop Entry]\nName=Cal\nExec=calapp --calendar %u\n[Desktop Action x]\nExec=other\n");
    Write(dir.filePath(u"data/applications/gone.desktop"_s), "[Desktop Entry]\nExec=not-installed %u\n");
    // text/vcard is only an added association. text/calendar lists a default whose program is
    // missing before one that is installed.
    Write(dir.filePath(u"config/mimeapps.list"_s),
          "[Added Associations]\ntext/vcard=cal.desktop;\n[Default Applications]\n"
          "text/calendar=gone.desktop;cal.desktop;\n");
    // Places replaces PATH and the XDG config and data folders, so nothing from this machine takes
    // part.
    Launch::Places places;
    places.Path = {dir.filePath(u"bin"_s)};
    places.ConfigDirs = {dir.filePath(u"config"_s)};
    places.DataDirs = {dir.filePath(u"data"_s)};
    auto resolve = [&](const char* menu, const char* caption) {
        const Launch::Entry* e = Launch::Find(QString::fromLatin1(menu), QString::fromLatin1(caption));
        // When the table has no such entry, the result is a non-empty placeholder, so a missing
        // entry fails the comparisons and the IsEmpty checks instead of passing them.
        return e ? Launch::Resolve(*e, places) : Launch::Command{u"<no entry>"_s, {}};
    };
    const Launch::Command player = resolve("Windows", "Media Player");
    QCOMPARE(player.Program, vlc);
    QCOMPARE(player.Arguments, QStringList());
    // A terminal program runs in the terminal.
    const Launch::Command perf = resolve("Tools", "Short Cuts|System Performance");
    // The terminal is the program, and the real program goes after -e.
    QCOMPARE(perf.Program, term);
    QCOMPARE(perf.Arguments, (QStringList{u"-e"_s, htop}));
    // The default application of a type: the first listed one that is installed.
    const Launch::Command calendar = resolve("Windows", "Open Calendar");
    QCOMPARE(calendar.Program, cal);
    // %u has no target here and is dropped, leaving --calendar.
    QCOMPARE(calendar.Arguments, QStringList{u"--calendar"_s});
    // Only defaults count, not mere associations; missing programs give nothing.
    QVERIFY(resolve("Windows", "Open Address Book").IsEmpty());
    // Neither entry resolves, because no matching program exists under bin.
    QVERIFY(resolve("Windows", "Open Task Manager").IsEmpty());
    QVERIFY(resolve("Windows", "Driver Verifier").IsEmpty());
    // A file that exists but is not executable is not found.
    QCOMPARE(Launch::FindProgram(u"notexec"_s, places), QString());
    // Without a terminal a terminal program cannot run.
    QFile::remove(term);
    QVERIFY(resolve("Tools", "Short Cuts|System Performance").IsEmpty());
}

void TestSystemTools::secondStartHandsOver() {
    QTemporaryDir runtime, home;
    // Owner-only access, as the XDG base directory rules require of XDG_RUNTIME_DIR.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // This process is the running instance: it holds the lock and listens.
    TSingleInstance instance(u"Quillmoor"_s, runtime.path());
    QVERIFY(!instance.AlreadyRunning());
    TInstanceChannel channel(u"Quillmoor"_s, runtime.path());
    QVERIFY(channel.Listen());
    // Created before the second process starts, so a message sent early is not missed.
    QSignalSpy received(&channel, &TInstanceChannel::Received);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    env.insert(u"HOME"_s, home.path());
    // The offscreen platform lets the second process start without a display.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    second.setProcessEnvironment(env);
    // The second start runs with the same runtime folder, so it finds the lock and socket that
    // this process holds.
    second.start(QStringLiteral(QUILLMOOR_BINARY), {u"http://127.0.0.1:9/from-outside"_s});
    QVERIFY(second.waitForStarted(20000));
    // Waits for the first Received signal; its first argument is the handed-over address.
    QVERIFY(received.wait(60000));
    QCOMPARE(received.first().first().toString(), u"http://127.0.0.1:9/from-outside"_s);
    // The second start ends quietly once the address is handed over.
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // A peer that sends too much without ending its line is cut off; nothing is handed over.
    QLocalSocket flood;
    flood.connectToServer(channel.SocketPath());
    QVERIFY(flood.waitForConnected(5000));
    // Ten bytes past MaxMessage with no newline, so the message can never end within the limit.
    flood.write(QByteArray(TInstanceChannel::MaxMessage + 10, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(flood.state(), QLocalSocket::UnconnectedState, 20000);
    // Still only the one message from the second start; the cut-off peer delivered nothing.
    QCOMPARE(received.size(), 1);
}

QTEST_MAIN(TestSystemTools)
#include "test_system_tools.moc"
