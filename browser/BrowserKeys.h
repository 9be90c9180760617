#pragma once
// TBrowserKeys: the keys users expect of a browser, beyond the program's own Ctrl+N:
// Ctrl+T new tab, Ctrl+W close tab, Ctrl+L / F6 the address box, F5 / Ctrl+R reload
// (Ctrl+F5, Ctrl+Shift+R complete), Alt+Left / Alt+Right back and forward, Ctrl+F find,
// Ctrl+Tab / Ctrl+Shift+Tab (and Ctrl+PgDown / Ctrl+PgUp) next and previous tab,
// Ctrl+Plus / Ctrl+Minus / Ctrl+0 zoom, Escape stops a loading page.
//
// The keys act in the main window only, never while a menu, pop-up or dialog is open.
// Page keys act only on a browser tab; inside a tool tab the tool keeps its keys, except
// the tab keys (and Ctrl+Tab only where the tool has no page control of its own).
#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;
class TNavigation;
class TPageCommands;
class TTabSet;

class TBrowserKeys : public QObject {
    Q_OBJECT
public:
    enum TCommand {
        None,
        NewTab,
        CloseTab,
        FocusAddress,
        Reload,
        ReloadComplete,
        Back,
        Forward,
        Find,
        NextTab,
        PreviousTab,
        ZoomIn,
        ZoomOut,
        ZoomReset,
        Stop,
    };
    // The command a key press names, or None.
    static TCommand CommandOf(int key, Qt::KeyboardModifiers modifiers);
    // Tab keys work everywhere in the window; the others need a browser tab.
    static bool IsTabCommand(TCommand command);

    // run: carries out a command for the window.
    TBrowserKeys(QWidget* window, TTabSet& tabs, std::function<void(TCommand)> run);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCommand commandFor(QObject* watched, QKeyEvent* key) const;

    QWidget* window;
    TTabSet& tabs;
    std::function<void(TCommand)> run;
};

// Carries out a command on the main window's tab set, navigation and page commands.
void RunBrowserKey(TBrowserKeys::TCommand command, TTabSet& tabs, TNavigation& navigation, TPageCommands& page);
// The zoom factor after factor, one step in (direction 1) or out (-1); 0 gives 1.
double NextZoomFactor(double factor, int direction);
