// Vietnamese typing in the composer on a real X server (run under xvfb-run): real key
// presses from xdotool, through the X keyboard with its Caps Lock and Num Lock, into the
// body the user clicked.
#include "components/richedit/RichViewEdit.h"
#include "mail/Composer.h"
#include "mail/main.h"
#include "platform/Keyboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
int xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args); }

// A real click: the pointer moves onto the widget's point and presses the left button.
void click(QWidget* widget, QPoint at) {
    const QPoint p = widget->mapToGlobal(at);
    QCOMPARE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
                      QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")}),
             0);
}

void keys(const QString& names) {
    QCOMPARE(xdotool(QStringList{QStringLiteral("key")} + names.split(QLatin1Char(' '))), 0);
}

// Num Lock as the X server's core keyboard state shows it (the modifier bits every key
// event carries), read apart from the lock state that the program writes.
bool numLockLit() {
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const bool lit = pointer && (pointer->mask & NumLockModifierMask());
    std::free(pointer);
    return lit;
}
} // namespace

class TestComposerX11 : public QObject {
    Q_OBJECT
    QTemporaryDir temp;
    int windows = 0;

    std::unique_ptr<TMainForm> openWindow() {
        const QString dir = temp.filePath(QStringLiteral("w%1").arg(++windows));
        QDir().mkpath(dir);
        auto w = std::make_unique<TMainForm>(dir);
        w->resize(1000, 700);
        w->move(0, 0);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get(), 20000))
            qWarning("window not active");
        return w;
    }

    // The composer's tab, then a click into the body.
    static void clickIntoBody(TMainForm* w) {
        QTabBar* tabs = w->PageControl1->tabBar();
        click(tabs, tabs->tabRect(3).center());
        QTRY_COMPARE_WITH_TIMEOUT(w->PageControl1->currentWidget(), static_cast<QWidget*>(w->Composer), 20000);
        click(w->Composer->txtBody->viewport(), QPoint(20, 10));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(w->Composer->txtBody), 20000);
    }

private slots:
    void initTestCase() {
        if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            QSKIP("needs an X11 display");
        QVERIFY2(NumLockModifierMask() != 0, "the X server maps no modifier to Num Lock");
        TComposer::EditorVisits = 1; // no help text in the body
    }

    // Num Lock goes off when the mail window shows, and again at the first key press in the
    // body; that key is typed all the same.
    void numLockSwitchedOff() {
        keys(QStringLiteral("Num_Lock"));
        QTRY_VERIFY_WITH_TIMEOUT(numLockLit(), 20000);
        auto w = openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!numLockLit(), 20000);

        clickIntoBody(w.get());
        // Switched on while another field has the focus, it stays on until a key reaches the body.
        click(w->Composer->txtSubject, QPoint(10, 5));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(w->Composer->txtSubject), 20000);
        keys(QStringLiteral("Num_Lock"));
        QTRY_VERIFY_WITH_TIMEOUT(numLockLit(), 20000);
        click(w->Composer->txtBody->viewport(), QPoint(20, 10));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(w->Composer->txtBody), 20000);
        QVERIFY(numLockLit()); // a click is no key press
        keys(QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(w->Composer->txtBody->toPlainText(), QStringLiteral("x"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!numLockLit(), 20000);
    }

    // Caps Lock turns the plain keys into capitals; the marks apply to them the same way.
    void capsLock() {
        auto w = openWindow();
        clickIntoBody(w.get());
        keys(QStringLiteral("Caps_Lock"));
        keys(QStringLiteral("d d a shift+6 apostrophe t space v i e shift+6 period t"));
        keys(QStringLiteral("Caps_Lock"));
        keys(QStringLiteral("space d d"));
        QTRY_COMPARE_WITH_TIMEOUT(w->Composer->txtBody->toPlainText(),
                                  QStringLiteral("\u0110\u1EA4T VI\u1EC6T \u0111"), 20000);
    }

    // A burst of 220 keys at one per millisecond: every key arrives, every mark lands.
    void fastBurstLosesNothing() {
        auto w = openWindow();
        clickIntoBody(w.get());
        const QString typed = QStringLiteral("Vie^.t Nam vo^ ddi.ch ").repeated(10);
        QCOMPARE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), typed}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(w->Composer->txtBody->toPlainText(),
                                  QStringLiteral("Vi\u1EC7t Nam v\u00F4 \u0111\u1ECB""ch ").repeated(10), 20000);
        // The switch off: the same keys stay as typed.
        click(w->Composer->cbVietnamese, QPoint(5, w->Composer->cbVietnamese->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(!w->Composer->cbVietnamese->isChecked(), 20000);
        click(w->Composer->txtBody->viewport(), QPoint(w->Composer->txtBody->viewport()->width() - 5,
                                                       w->Composer->txtBody->viewport()->height() - 5));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(w->Composer->txtBody), 20000);
        keys(QStringLiteral("ctrl+End"));
        QCOMPARE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), typed}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w->Composer->txtBody->toPlainText().endsWith(typed), 20000);
    }
};

QTEST_MAIN(TestComposerX11)
#include "test_composer_x11.moc"
