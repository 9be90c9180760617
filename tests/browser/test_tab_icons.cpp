// The tabs' pictures: a browser tab shows its page's own icon, and the program's icon when
// the page has none (never the toolkit's logo).
#include "browser/ImageList.h"
#include "browser/TabSet.h"
#include "components/browser/EmbeddedWB.h"
#include "platform/Files.h"
#include "platform/ProgramIcon.h"
#include "tests/support/TestPeer.h"

#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
QImage Picture(const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32); }
} // namespace

class TestTabIcons : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    TestPeer http;

private slots:
    void pageIconOrProgramIcon() {
        // A page with a red icon of its own, and one without (the server has no favicon.ico).
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(dir.filePath(u"red.png"_s), "PNG"));
        SaveFileAtomically(dir.filePath(u"icon.html"_s),
                           "<html><head><title>With icon</title><link rel=icon href=red.png></head><body>x</body></html>");
        SaveFileAtomically(dir.filePath(u"plain.html"_s), "<html><head><title>Plain</title></head><body>y</body></html>");
        QVERIFY2(http.StartHttp(dir.path()), qPrintable(http.Error()));

        QWidget window;
        window.resize(800, 600);
        TTabSet tabs(&window);
        tabs.PageControl->resize(800, 600);
        window.show();
        const QImage program = Picture(ProgramIcon());
        QVERIFY(!program.isNull());
        QCOMPARE(Picture(tabs.PageControl->tabIcon(0)), program);

        QWidget* withIcon = tabs.OpenInNewTab(http.Url(u"/icon.html"_s));
        QVERIFY(withIcon);
        const int at = tabs.PageControl->indexOf(withIcon);
        QTRY_COMPARE_WITH_TIMEOUT(Picture(tabs.PageControl->tabIcon(at)).pixelColor(8, 8), QColor(Qt::red), 20000);
        QCOMPARE(tabs.TabImage(withIcon), int(TImageList::BrowserTab));

        // The same tab on a page without an icon goes back to the program's icon.
        TTabSet::BrowserOf(withIcon)->Navigate(http.Url(u"/plain.html"_s));
        QVERIFY(TTabSet::BrowserOf(withIcon)->WaitUntilComplete());
        QTRY_COMPARE_WITH_TIMEOUT(Picture(tabs.PageControl->tabIcon(at)), program, 20000);

        // While a page loads the tab shows the loading picture, whatever the page's icon.
        tabs.SetTabImage(withIcon, TImageList::Loading1);
        QCOMPARE(Picture(tabs.PageControl->tabIcon(at)), Picture(TImageList::Icon(TImageList::Loading1)));
    }
};

QTEST_MAIN(TestTabIcons)
#include "test_tab_icons.moc"
