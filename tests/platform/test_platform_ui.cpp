// Window-side platform services: URL zones, the general error report, sound playback.
#include "platform/ErrorReport.h"
#include "platform/Errors.h"
#include "platform/Sound.h"
#include "platform/UrlZones.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QTest>

class TestPlatformUi : public QObject {
    Q_OBJECT
private slots:
    // Rows check the zone by address and by name: file and about URLs are local, loopback, private
    // ranges and names without a dot are intranet, and a public address or a dotted name is
    // internet.
    void zones_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("zone");
        QTest::newRow("file") << "file:///tmp/a.html" << int(UrlZone::LocalMachine);
        QTest::newRow("blank") << "about:blank" << int(UrlZone::LocalMachine);
        QTest::newRow("loopback") << "http://127.0.0.1:8080/" << int(UrlZone::Intranet);
        QTest::newRow("private") << "http://192.168.1.4/" << int(UrlZone::Intranet);
        QTest::newRow("single label") << "http://intranet/" << int(UrlZone::Intranet);
        QTest::newRow("public address") << "http://8.8.8.8/" << int(UrlZone::Internet);
        QTest::newRow("site") << "https://www.example.org/" << int(UrlZone::Internet);
        // The host starts like a private address but is a name, so it must be judged as a name.
        QTest::newRow("lookalike") << "http://192.168.example.org/" << int(UrlZone::Internet);
    }
    void zones() {
        QFETCH(QString, url);
        QFETCH(int, zone);
        // Zones travel as int because the data column is int; each zone must also have a display
        // name and an icon that renders at 16 pixels.
        QCOMPARE(int(ZoneOfUrl(QUrl(url))), zone);
        const ZoneAttributes a = ZoneAttributesOf(UrlZone(zone));
        QVERIFY(!a.DisplayName.isEmpty());
        QVERIFY(!a.Icon.pixmap(16, 16).isNull());
    }

    // A handler's exception is reported and the dispatch goes on.
    void errorReportCatchesHandlerFailures() {
        QStringList reported;
        // The reporter collects messages instead of showing them; it is cleared at the end so it
        // does not outlive the captured list.
        TApplication::SetReporter([&](const QString& m) { reported << m; });
        QPushButton button;
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            throw EComponentError(118, QStringLiteral("Firewall Error"));
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        // Each message is the error's code, a colon and its text; the second entry proves the
        // button still dispatches after the first throw.
        QCOMPARE(reported, (QStringList{QStringLiteral("118: Firewall Error"), QStringLiteral("118: Firewall Error")}));
        TApplication::SetReporter({});
    }

    void missingSoundIsSilent() {
        // The Windows path does not exist here, so playing it must fail quietly and return false;
        // an empty name does the same.
        QVERIFY(!PlaySoundFile(QStringLiteral("c:\\windows\\media\\Windows Pop-up Blocked.wav")));
        QVERIFY(!PlaySoundFile(QString()));
    }

    // Windows system sounds map to the desktop theme's names; the file is found in the
    // data folders' "sounds/freedesktop/stereo"; an unknown sound or theme is silent.
    void systemSoundsUseTheTheme() {
        QCOMPARE(ThemeSoundName(QStringLiteral("c:\\windows\\media\\Windows Pop-up Blocked.wav")),
                 QStringLiteral("dialog-warning"));
        QCOMPARE(ThemeSoundName(QStringLiteral("c:\\windows\\media\\tada.wav")), QString());
        QVERIFY(!PlaySystemSound(QStringLiteral("c:\\windows\\media\\tada.wav")));
        QTemporaryDir data;
        QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("sounds/freedesktop/stereo"))));
        QFile sound(data.filePath(QStringLiteral("sounds/freedesktop/stereo/dialog-warning.oga")));
        QVERIFY(sound.open(QIODevice::WriteOnly));
        sound.close();
        // The data folders point at the temporary folder so that only the made-up sound is found,
        // and XDG_DATA_HOME points at a missing folder to keep the user's own sounds out.
        const QByteArray before = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", data.path().toUtf8());
        qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("none")).toUtf8());
        QCOMPARE(ThemeSoundFile(QStringLiteral("dialog-warning")), sound.fileName());
        QCOMPARE(ThemeSoundFile(QStringLiteral("no-such-sound")), QString());
        qputenv("XDG_DATA_DIRS", before);
    }
};

int main(int argc, char** argv) {
    // TApplication is built before the test so that exceptions thrown during event dispatch go
    // through its reporter; QTest::qExec then runs the slots under it.
    TApplication app(argc, argv);
    TestPlatformUi test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_platform_ui.moc"
