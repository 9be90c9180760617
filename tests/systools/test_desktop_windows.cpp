// The panels the "Task Bar" switch hides: found by window type on a real X server, hidden,
// shown, and shown again when the switch's owner goes at program exit.
#include "platform/DesktopWindows.h"

#include <QGuiApplication>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
// A dock-type window of another client (its own X connection), as a desktop panel is.
struct PanelClient {
    // Opened in the member initializer, before the constructor body runs; passing nullptr uses the
    // DISPLAY variable, and this connection is separate from the program's own.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t window = 0;
    PanelClient() {
        if (xcb_connection_has_error(c))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 400, 30, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // Setting _NET_WM_WINDOW_TYPE to DOCK is what makes Find report this window under
        // Kind::Panels.
        const xcb_atom_t type = Atom("_NET_WM_WINDOW_TYPE"), dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &dock);
        xcb_map_window(c, window);
        // Without the flush the requests could stay queued and other clients would not see the
        // window.
        xcb_flush(c);
    }
    // Closing the connection makes the X server destroy this client's window.
    ~PanelClient() { xcb_disconnect(c); }
    // Returns XCB_ATOM_NONE when no reply arrives; xcb replies are allocated by the library and
    // freed with free.
    xcb_atom_t Atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    bool Mapped() {
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        // Any state other than UNMAPPED counts as shown, so a mapped window whose parent is
        // unmapped still counts.
        const bool mapped = a && a->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(a);
        return mapped;
    }
};
} // namespace

class TestDesktopWindows : public QObject {
    Q_OBJECT
private slots:
    void panelsHiddenAndRestored() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        PanelClient panel;
        QVERIFY(panel.window != 0);
        // Find reads the window through the program's own connection, so the test polls until the
        // panel created on the other connection shows up.
        QTRY_VERIFY_WITH_TIMEOUT(TDesktopWindows::Find(TDesktopWindows::Kind::Panels).contains(panel.window), 10000);
        QVERIFY(!TDesktopWindows::Find(TDesktopWindows::Kind::Desktop).contains(panel.window));
        {
            // The inner scope ends with the destructor of windows, which must map the panel again.
            TDesktopWindows windows;
            QTRY_VERIFY_WITH_TIMEOUT(windows.IsVisible(TDesktopWindows::Kind::Panels), 10000);
            QVERIFY(windows.SetVisible(TDesktopWindows::Kind::Panels, false));
            QVERIFY(!windows.IsVisible(TDesktopWindows::Kind::Panels));
            QTRY_VERIFY_WITH_TIMEOUT(!panel.Mapped(), 10000);
            QVERIFY(windows.SetVisible(TDesktopWindows::Kind::Panels, true));
            QTRY_VERIFY_WITH_TIMEOUT(panel.Mapped(), 10000);
            // Hidden a second time so that the destructor has something to restore.
            QVERIFY(windows.SetVisible(TDesktopWindows::Kind::Panels, false));
            QTRY_VERIFY_WITH_TIMEOUT(!panel.Mapped(), 10000);
        } // the program ends: what it hid comes back
        QTRY_VERIFY_WITH_TIMEOUT(panel.Mapped(), 10000);
    }
};

QTEST_MAIN(TestDesktopWindows)
#include "test_desktop_windows.moc"
