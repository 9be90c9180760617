#include "platform/ScreenSaver.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

bool StartScreenSaver() {
    // X's own screen saver always; a named desktop's saver (which may lock) as well.
    // xdg-screensaver alone is not enough: on an unnamed desktop it needs xset and may
    // do nothing at all, which a detached start cannot tell.
    bool started = false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11) {
        xcb_force_screen_saver(x11->connection(), XCB_SCREEN_SAVER_ACTIVE);
        xcb_flush(x11->connection());
        started = true;
    }
    const QString desktopCommand = QStandardPaths::findExecutable(QStringLiteral("xdg-screensaver"));
    if (!desktopCommand.isEmpty() && !qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP") &&
        QProcess::startDetached(desktopCommand, {QStringLiteral("activate")}))
        started = true;
    return started;
}
