// "Save Screen To File" through its menu entry. On a real X server (Xvfb) the whole screen
// is captured into a BMP of the screen's size that shows what is on the screen, written
// atomically over an older file; on a platform that cannot read the screen (Qt's minimal
// platform) the command says that nothing could be captured and asks for no file name.
#include "app/MainMenu.h"
#include "app/SystemTools.h"
#include "browser/TabSet.h"
#include "platform/Registry.h"

#include <QAction>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestScreenCapture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void capture();
    void nothingToCapture();

private:
    QAction* saveScreen() const { return menu->Action(u"Tools"_s, u"Save Screen To File"_s); }
    bool realScreen() const { return QGuiApplication::platformName() == QLatin1String("xcb"); }
    bool noScreen() const { return QGuiApplication::platformName() == QLatin1String("minimal"); }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TRegistry> registry;
    TMainMenu* menu = nullptr;
    TTabSet* tabs = nullptr;
    TSystemTools* tools = nullptr;
    QStringList reports;
    QStringList asked; // names the save dialog was opened with
};

void TestScreenCapture::initTestCase() {
    QVERIFY(dir.isValid());
    window = std::make_unique<QWidget>();
    registry = std::make_unique<TRegistry>(dir.filePath(u"registry"_s));
    menu = new TMainMenu(window.get(), new QMenuBar(window.get()));
    tabs = new TTabSet(window.get());
    tools = new TSystemTools(window.get(), *menu, *registry, *tabs, dir.path());
    tools->ErrorReport = [this](const QString& text) { reports << text; };
    QVERIFY(saveScreen() && saveScreen()->isEnabled());
}

void TestScreenCapture::capture() {
    if (!realScreen())
        QSKIP("needs an X server");
    // Something known on the screen: a plain green square at a known place.
    QWidget marker(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    marker.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x12, 0xc4, 0x56));
    marker.setPalette(palette);
    marker.setGeometry(150, 120, 200, 100);
    marker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&marker, 20000));
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen->geometry().size() * screen->devicePixelRatio();
    const QPoint inside = QPoint(250, 170) * screen->devicePixelRatio();

    // An older, larger file at the chosen name is replaced by the whole new picture.
    QVERIFY(QDir().mkpath(dir.filePath(u"shots"_s)));
    const QString target = dir.filePath(u"shots/picture.bmp"_s);
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(12 << 20, 'x'));
    old.close();
    tools->SaveFileName = [this](const QString& proposed) {
        asked << proposed;
        return dir.filePath(u"shots/picture"_s); // the suffix is added
    };
    // The picture may miss the marker until the X server has drawn it.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            saveScreen()->trigger();
            QImageReader reader(target);
            return reader.format() == "bmp" && reader.read().pixelColor(inside) == QColor(0x12, 0xc4, 0x56);
        }(),
        20000);
    QCOMPARE(reports, QStringList());
    QCOMPARE(asked.first(), dir.filePath(u"Screen/ScreenDump.bmp"_s));
    QVERIFY(QFileInfo(dir.filePath(u"Screen"_s)).isDir());
    QImageReader reader(target);
    const QImage picture = reader.read();
    QCOMPARE(picture.size(), screenSize);
    // Whole: the file is exactly the bitmap its header describes, nothing of the old file
    // after it, and no temporary file is left beside it.
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray header = written.read(6);
    QCOMPARE(header.left(2), QByteArray("BM"));
    QCOMPARE(qint64(qFromLittleEndian<quint32>(header.constData() + 2)), written.size());
    QCOMPARE(QDir(dir.filePath(u"shots"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"picture.bmp"_s});

    // Chosen from its menu, opened over the square: the closed menu is not in the picture.
    QMenu* toolsMenu = menu->Menu(u"Tools"_s);
    toolsMenu->popup(QPoint(150, 120) / screen->devicePixelRatio());
    QVERIFY(QTest::qWaitForWindowExposed(toolsMenu, 20000));
    const QRect entry = toolsMenu->actionGeometry(saveScreen());
    QVERIFY(entry.isValid());
    QVERIFY(QFile::remove(target));
    QTest::mouseClick(toolsMenu, Qt::LeftButton, {}, entry.center());
    QTRY_VERIFY_WITH_TIMEOUT(!toolsMenu->isVisible(), 10000);
    QVERIFY(QFileInfo::exists(target));
    const QImage withoutMenu = QImageReader(target).read();
    for (const QPoint& at : {QPoint(152, 122), QPoint(200, 150), entry.center() + QPoint(150, 120)})
        if (QRect(150, 120, 200, 100).contains(at))
            QCOMPARE(withoutMenu.pixelColor(at * screen->devicePixelRatio()), QColor(0x12, 0xc4, 0x56));
    QCOMPARE(reports, QStringList());

    // Cancel in the dialog writes nothing.
    QVERIFY(QFile::remove(target));
    tools->SaveFileName = [](const QString&) { return QString(); };
    saveScreen()->trigger();
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(reports, QStringList());

    // A file where the folder should be: the write fails with the reason, nothing is left.
    QFile blocker(dir.filePath(u"blocked"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    tools->SaveFileName = [this](const QString&) { return dir.filePath(u"blocked/shot.bmp"_s); };
    saveScreen()->trigger();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().contains(dir.filePath(u"blocked/shot.bmp"_s)), qPrintable(reports.first()));
    reports.clear();
}

void TestScreenCapture::nothingToCapture() {
    if (!noScreen())
        QSKIP("the screen can be read here");
    asked.clear();
    tools->SaveFileName = [this](const QString& proposed) {
        asked << proposed;
        return dir.filePath(u"nothing.bmp"_s);
    };
    saveScreen()->trigger();
    QCOMPARE(reports, QStringList{u"Nothing could be captured from the screen."_s});
    QCOMPARE(asked, QStringList()); // no dialog for a picture that does not exist
    QVERIFY(!QFileInfo::exists(dir.filePath(u"nothing.bmp"_s)));
    reports.clear();
}

QTEST_MAIN(TestScreenCapture)
#include "test_screen_capture.moc"
