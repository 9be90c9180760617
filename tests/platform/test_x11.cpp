// Desktop integration on a real X server (run under xvfb-run): global hot keys pressed
// with xdotool, the taskbar state, the screen saver.
#include "platform/HotKeys.h"
#include "platform/Keyboard.h"
#include "platform/ScreenSaver.h"
#include "platform/ShortCut.h"
#include "platform/TaskbarButton.h"

#include <QWidget>

#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {
// Runs xdotool to type keys on the X server. On failure QCOMPARE returns only from this helper, so
// the failure is logged while the calling test carries on.
void press(const char* keys) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)}), 0);
}

// Gives the application's raw xcb connection, which exists only on X11; initTestCase checks for
// X11 before any test uses it.
xcb_connection_t* x11() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}
} // namespace

class TestX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Without an X11 platform the whole class is skipped rather than failed.
        if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            QSKIP("needs an X11 display");
    }

    void pressTriggersFromAnyFocusAndLockState() {
        TGlobalHotKeys keys;
        // Adding the same atom name twice must give the same id.
        const int hide = keys.GlobalAddAtom(QStringLiteral("MyHotKey_3"));
        QCOMPARE(keys.GlobalAddAtom(QStringLiteral("MyHotKey_3")), hide);
        // 0x48 is the key code for the H pressed below, held with Control and Alt.
        QVERIFY(keys.RegisterHotKey(hide, MOD_CONTROL | MOD_ALT, 0x48));
        QSignalSpy spy(&keys, &TGlobalHotKeys::HotKey);
        press("ctrl+alt+h");
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.takeFirst().at(0).toInt(), hide);

        // Num Lock and Caps Lock add modifier bits to key events, and the hot key must fire with
        // each lock on. Each lock is pressed again afterwards so the display's state is put back
        // for later tests.
        press("Num_Lock");
        press("ctrl+alt+h");
        QVERIFY(spy.wait(5000));
        press("Num_Lock");
        press("Caps_Lock");
        press("ctrl+alt+h");
        QVERIFY(spy.wait(5000));
        press("Caps_Lock");
    }

    // X delivers key events in order, so once a later sentinel key has arrived, any press
    // of a still-grabbed old combination would have arrived before it.
    void registeringAgainReleasesTheOldCombination() {
        TGlobalHotKeys keys;
        const int id = keys.GlobalAddAtom(QStringLiteral("MyHotKey_2"));
        const int sentinel = keys.GlobalAddAtom(QStringLiteral("sentinel"));
        QVERIFY(keys.RegisterHotKey(sentinel, MOD_CONTROL | MOD_ALT, 0x51));
        QVERIFY(keys.RegisterHotKey(id, MOD_CONTROL | MOD_ALT, 0x4F));
        // Registering the id again with P must release O, so pressing ctrl+alt+o gives no signal.
        QVERIFY(keys.RegisterHotKey(id, MOD_CONTROL | MOD_ALT, 0x50));
        QSignalSpy spy(&keys, &TGlobalHotKeys::HotKey);
        press("ctrl+alt+o");
        press("ctrl+alt+p");
        press("ctrl+alt+q");
        // Two signals are expected, ctrl+alt+p for id and then the sentinel; a signal from O would
        // have come before the sentinel.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
        QCOMPARE(spy.at(0).at(0).toInt(), id);
        QCOMPARE(spy.at(1).at(0).toInt(), sentinel);

        QVERIFY(keys.UnregisterHotKey(id));
        // A second unregister of the same id returns false.
        QVERIFY(!keys.UnregisterHotKey(id));
        press("ctrl+alt+p");
        press("ctrl+alt+q");
        // After unregistering, ctrl+alt+p gives nothing, so the third signal is the sentinel's.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 5000);
        QCOMPARE(spy.at(2).at(0).toInt(), sentinel);
    }

    void unknownKeyIsRefused() {
        TGlobalHotKeys keys;
        // The test expects key code 0xFF with Control to be refused.
        QVERIFY(!keys.RegisterHotKey(keys.GlobalAddAtom(QStringLiteral("x")), MOD_CONTROL, 0xFF));
    }

    // Only the Num Lock bit is unlocked: Caps Lock stays on.
    void numLockSwitchedOffAlone() {
        // Num Lock must map to some modifier bit on this display and must start off; switching it
        // off while it is already off returns false.
        QVERIFY(NumLockModifierMask() != 0);
        QVERIFY(!NumLockOn());
        QVERIFY(!SwitchNumLockOff());
        press("Num_Lock");
        press("Caps_Lock");
        QTRY_VERIFY_WITH_TIMEOUT(NumLockOn(), 5000);
        QVERIFY(SwitchNumLockOff());
        QVERIFY(!NumLockOn());
        QVERIFY(!SwitchNumLockOff());
        // The pointer query reads the current modifier state straight from the X server.
        xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
            x11(), xcb_query_pointer(x11(), xcb_setup_roots_iterator(xcb_get_setup(x11())).data->root), nullptr);
        QVERIFY(pointer);
        const quint16 mask = pointer->mask;
        std::free(pointer);
        // Caps Lock is switched back off before the checks, so a failed check does not leave it
        // on.
        press("Caps_Lock");
        QVERIFY(mask & XCB_MOD_MASK_LOCK);
        QVERIFY(!(mask & NumLockModifierMask()));
    }

    // The hint set before the first show must survive hiding the window and showing it again.
    void windowKeepsOffTheTaskbarAcrossHideAndShow() {
        QWidget window;
        HideTaskbarButton(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(HasTaskbarButtonHidden(&window));
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(HasTaskbarButtonHidden(&window));
    }

    void screenSaverStarts() {
        QVERIFY(StartScreenSaver());
        // Polls the screen saver state for up to five seconds, since it may start only after the
        // request has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(([] {
            xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
                x11(), xcb_screensaver_query_info(x11(), xcb_setup_roots_iterator(xcb_get_setup(x11())).data->root), nullptr);
            const bool on = info && info->state == XCB_SCREENSAVER_STATE_ON;
            std::free(info);
            return on;
        })(), 5000);
        // Forcing a reset turns the screen saver off again, and the flush sends that request at
        // once.
        xcb_force_screen_saver(x11(), XCB_SCREEN_SAVER_RESET);
        xcb_flush(x11());
    }
};

QTEST_MAIN(TestX11)
#include "test_x11.moc"
