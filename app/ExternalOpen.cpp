#include "app/ExternalOpen.h"

#include "app/Unit1.h"
#include "browser/TabSet.h"

void OpenFromOutside(TfrmQuillmoor& window, const QString& address) {
    if (address.trimmed().isEmpty())
        return;
    // Shown again even when the hide key had hidden it, and never left minimised.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    window.Tabs->OpenInNewTab(address);
}

QString FirstArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith(u'-') && !arguments[i].trimmed().isEmpty())
            return arguments[i];
    return {};
}
