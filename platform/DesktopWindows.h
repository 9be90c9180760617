#pragma once
// The desktop's own windows that the system tweaks hide and show: the panels and docks
// (the taskbar) and the desktop window (the icons), found by their window type
// (_NET_WM_WINDOW_TYPE_DOCK, _NET_WM_WINDOW_TYPE_DESKTOP) each time they are asked for.
// What this class hid is shown again when it goes (at program exit). Without X11 nothing
// is found and nothing happens.
#include <QList>

class TDesktopWindows {
public:
    enum class Kind { Panels, Desktop };
    TDesktopWindows() = default;
    ~TDesktopWindows(); // shows again what it hid
    TDesktopWindows(const TDesktopWindows&) = delete;
    TDesktopWindows& operator=(const TDesktopWindows&) = delete;

    // True when an EWMH window manager runs (it places, maximises and resizes windows).
    static bool WindowManagerRunning();

    // The top-level windows of that kind (X11 window ids), this program's own left out.
    static QList<quint32> Find(Kind kind);
    // True when one is found; visible when any of them is shown.
    bool Exists(Kind kind) const { return !Find(kind).isEmpty(); }
    bool IsVisible(Kind kind) const;
    // Hides or shows them; false when none was found.
    bool SetVisible(Kind kind, bool visible);

private:
    QList<quint32> hidden;
};
