// Quillmoor as the desktop's browser, end to end on a real X server: registered in a
// private HOME, a link opened with xdg-open starts Quillmoor with that page; a second
// link opened while it runs goes to the running program (the second start ends at once),
// which loads it and comes back from hidden with that page in front.
#include "platform/DefaultBrowser.h"
#include "platform/Registry.h"
#include "tests/support/TestPeer.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {
void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// True when a shown window's name starts with title.
bool WindowShown(const QString& title) {
    QProcess search;
    search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^"_s + QRegularExpression::escape(title)});
    return search.waitForFinished(20000) && search.exitCode() == 0;
}

// A process started in a process group of its own (xdg-open and the program it starts,
// with the engine's helpers), ended as a whole.
struct Group {
    QProcess process;
    Group() { process.setChildProcessModifier([] { ::setpgid(0, 0); }); }
    ~Group() {
        const qint64 pid = process.processId();
        if (pid <= 0 || process.state() == QProcess::NotRunning)
            return;
        ::kill(-pid_t(pid), SIGTERM);
        if (!process.waitForFinished(20000)) {
            ::kill(-pid_t(pid), SIGKILL);
            process.waitForFinished(5000);
        }
    }
};
} // namespace

class TestXdgOpen : public QObject {
    Q_OBJECT
private slots:
    void linksFromOtherPrograms();
};

void TestXdgOpen::linksFromOtherPrograms() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    for (const char* tool : {"xdg-open", "xdg-mime", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("xdg-utils or xdotool is not installed");

    // A private user: HOME, XDG folders, runtime folder (the single-instance lock), no
    // desktop named and no $BROWSER, so xdg-open asks the XDG lists.
    QTemporaryDir home, runtime, docroot;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(u".local/share"_s).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(u".config"_s).toLocal8Bit());
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "BROWSER"})
        qunsetenv(name);

    Write(docroot.filePath(u"first.html"_s), "<html><head><title>First page</title></head><body>1</body></html>");
    Write(docroot.filePath(u"second.html"_s), "<html><head><title>Second page</title></head><body>2</body></html>");
    const QString log = home.filePath(u"requests.log"_s);
    TestPeer http;
    QVERIFY2(http.Start(u"python3"_s, {TestPeer::Script(u"httpd.py"_s), docroot.path(), u"0"_s, log}),
             qPrintable(http.Error()));
    const auto requested = [&log](const QByteArray& line) {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().split('\n').contains(line);
    };

    // "Set as Default Browser" for the real program.
    TRegistry classes(home.filePath(u"store"_s), RootKey::HKEY_CLASSES_ROOT);
    TRegistry user(home.filePath(u"store"_s));
    DefaultBrowser::Register(QStringLiteral(QUILLMOOR_BINARY), classes, user);

    // No Quillmoor runs: the link starts it with that page.
    Group first;
    first.process.start(u"xdg-open"_s, {http.Url(u"/first.html"_s)});
    QVERIFY(first.process.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(requested("GET /first.html"), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(WindowShown(u"First page"_s), 60000);

    // Hidden with its hot key (Ctrl+Alt+H), as a user leaves it.
    QCOMPARE(QProcess::execute(u"xdotool"_s, {u"key"_s, u"ctrl+alt+h"_s}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!WindowShown(u"First page"_s), 30000);

    // A second link while it runs: the second start hands it over and ends.
    QProcess second;
    second.start(u"xdg-open"_s, {http.Url(u"/second.html"_s)});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The running program loads it and is shown again with that page in front.
    QTRY_VERIFY_WITH_TIMEOUT(requested("GET /second.html"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(WindowShown(u"Second page"_s), 60000);
    QCOMPARE(first.process.state(), QProcess::Running); // still the one instance
}

QTEST_MAIN(TestXdgOpen)
#include "test_xdg_open.moc"
