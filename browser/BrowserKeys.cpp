/*
 * Turns browser-style key presses into commands and carries them out for the main window. An event
 * filter on the whole application sees every key press and shortcut override. CommandOf maps the
 * key and modifiers to a TCommand. commandFor then checks that the command fits where focus is:
 * the right window, no pop-up or modal dialog, and a browser tab or a hosted tool form.
 * eventFilter claims the event and passes the command to the run callback. RunBrowserKey is such a
 * callback: it hands each command to the tab set, navigation or page commands, and NextZoomFactor
 * steps through a fixed zoom table.
 */
#include "browser/BrowserKeys.h"

#include "browser/Navigation.h"
#include "browser/PageCommands.h"
#include "browser/TabSet.h"
#include "components/browser/EmbeddedWB.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <array>

TBrowserKeys::TCommand TBrowserKeys::CommandOf(int key, Qt::KeyboardModifiers modifiers) {
    // Only these four modifier bits are compared, so other bits, such as the keypad flag, do not
    // spoil a match. Each flag below needs exactly its combination: Ctrl+Alt+T gives None.
    const Qt::KeyboardModifiers m = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrl = m == Qt::ControlModifier;
    const bool ctrlShift = m == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool none = m == Qt::NoModifier;
    const bool alt = m == Qt::AltModifier;
    switch (key) {
    case Qt::Key_T: return ctrl ? NewTab : None;
    case Qt::Key_W: return ctrl ? CloseTab : None;
    case Qt::Key_L: return ctrl ? FocusAddress : None;
    case Qt::Key_F6: return none ? FocusAddress : None;
    // F5 alone reloads and Ctrl+F5 reloads completely; any other modifiers give None.
    case Qt::Key_F5: return none ? Reload : ctrl ? ReloadComplete : None;
    case Qt::Key_R: return ctrl ? Reload : ctrlShift ? ReloadComplete : None;
    case Qt::Key_Left: return alt ? Back : None;
    case Qt::Key_Right: return alt ? Forward : None;
    case Qt::Key_F: return ctrl ? Find : None;
    case Qt::Key_Tab: return ctrl ? NextTab : None;
    // Ctrl+Shift+Tab arrives as Key_Backtab, so both Ctrl and Ctrl+Shift are accepted with it.
    case Qt::Key_Backtab: return ctrlShift || ctrl ? PreviousTab : None;
    case Qt::Key_PageDown: return ctrl ? NextTab : None;
    case Qt::Key_PageUp: return ctrl ? PreviousTab : None;
    // Ctrl+Plus comes as Plus with Shift on most layouts, or as "=" without it.
    case Qt::Key_Plus:
    // Both modifier sets are accepted for both keys, so Ctrl+Shift+= zooms in as well.
    case Qt::Key_Equal: return ctrl || ctrlShift ? ZoomIn : None;
    case Qt::Key_Minus: return ctrl ? ZoomOut : None;
    case Qt::Key_0: return ctrl ? ZoomReset : None;
    case Qt::Key_Escape: return none ? Stop : None;
    default: return None;
    }
}

// Only these commands get past commandFor while focus is inside a hosted tool form; all the others
// need a browser page in the current tab.
bool TBrowserKeys::IsTabCommand(TCommand command) {
    return command == NewTab || command == CloseTab || command == FocusAddress || command == NextTab ||
           command == PreviousTab;
}

TBrowserKeys::TBrowserKeys(QWidget* w, TTabSet& t, std::function<void(TCommand)> r)
    : QObject(w), window(w), tabs(t), run(std::move(r)) {
    // Filtering the whole application, not just the window, lets this see keys before the focused
    // child does; commandFor drops events meant for other windows. Qt removes the filter when this
    // object is destroyed with its parent window.
    qApp->installEventFilter(this);
}

TBrowserKeys::TCommand TBrowserKeys::commandFor(QObject* watched, QKeyEvent* key) const {
    auto* target = qobject_cast<QWidget*>(watched);
    // While a menu, pop-up or dialog is open, and in any other top-level window, keys go on as
    // usual.
    if (!target || target->window() != window || QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return None;
    const TCommand command = CommandOf(key->key(), key->modifiers());
    if (command == None)
        return None;
    QWidget* tab = tabs.PageControl->currentWidget();
    // tool ends up as the hosted form that holds the focused widget, or null when focus is
    // elsewhere; if forms nest, the last match in HostedForms wins.
    QWidget* tool = nullptr;
    for (QWidget* form : tabs.HostedForms())
        if (form == target || form->isAncestorOf(target))
            tool = form;
    if (!IsTabCommand(command)) {
        TEmbeddedWB* page = TTabSet::BrowserOf(tab);
        // Returning None here lets the key reach the focused widget unchanged.
        if (tool || !page)
            return None;
        // Escape only stops a page that loads; otherwise it is the focused control's.
        if (command == Stop && !page->Busy())
            return None;
        return command;
    }
    // Tab commands other than next and previous apply in every case.
    if (tool && (command == NextTab || command == PreviousTab)) {
        // A tool with page tabs of its own (the mail window) keeps Ctrl+Tab for them.
        for (QWidget* w = target; w && w != tool; w = w->parentWidget())
            if (qobject_cast<QTabWidget*>(w))
                return None;
    }
    return command;
}

bool TBrowserKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const TCommand command = commandFor(watched, key);
    if (command == None)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed here, so no other shortcut takes it; the key press carries it out.
        event->accept();
        return true;
    }
    // A held key repeats only tab switching and zooming in or out; a held Ctrl+T or Ctrl+W acts
    // once. The repeats are still consumed, so they never reach the focused widget.
    if (!key->isAutoRepeat() || command == NextTab || command == PreviousTab || command == ZoomIn || command == ZoomOut)
        run(command);
    return true;
}

double NextZoomFactor(double factor, int direction) {
    // Ascending steps; the neighbour of the current factor is picked in the chosen direction.
    static constexpr std::array<double, 17> steps{0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                   1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};
    if (direction == 0)
        return 1.0;
    if (direction > 0) {
        for (double s : steps)
            if (s > factor + 0.001)
                return s;
        // At or above the top step this returns 5.0, so zooming in never goes past it.
        return steps.back();
    }
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < factor - 0.001)
            return *it;
    // At or below 0.25 this returns 0.25.
    return steps.front();
}

void RunBrowserKey(TBrowserKeys::TCommand command, TTabSet& tabs, TNavigation& navigation, TPageCommands& page) {
    QTabWidget* pc = tabs.PageControl;
    // Null when the current tab holds no browser; only the zoom commands depend on it.
    TEmbeddedWB* browser = TTabSet::BrowserOf(pc->currentWidget());
    switch (command) {
    case TBrowserKeys::NewTab:
        navigation.NewPageBtnClick();
        break;
    case TBrowserKeys::CloseTab:
        // A tool tab closes as its close button does; a browser tab as "Close Tab".
        if (tabs.IsToolTab(pc->currentWidget()))
            tabs.CloseButtonClicked(pc->currentIndex());
        else
            tabs.CloseTab1Click();
        break;
    case TBrowserKeys::FocusAddress:
        navigation.edURL->setFocus(Qt::ShortcutFocusReason);
        // Selecting the text means that typing replaces the address.
        navigation.edURL->lineEdit()->selectAll();
        break;
    case TBrowserKeys::Reload:
    case TBrowserKeys::ReloadComplete:
        navigation.ToolBtnRefreshClick(command == TBrowserKeys::ReloadComplete);
        break;
    case TBrowserKeys::Back:
        navigation.ToolbtnBackClick();
        break;
    case TBrowserKeys::Forward:
        navigation.ToolBtnForwardClick();
        break;
    case TBrowserKeys::Find:
        page.Search1Click();
        break;
    case TBrowserKeys::NextTab:
    case TBrowserKeys::PreviousTab:
        // With one tab or none there is nothing to switch to.
        if (pc->count() > 1) {
            const int step = command == TBrowserKeys::NextTab ? 1 : -1;
            // count is added before the modulo so that stepping back from the first tab wraps.
            // With 3 tabs, back from index 0 gives (0-1+3)%3 = 2, and forward from index 2 gives
            // (2+1+3)%3 = 0.
            tabs.ActivateTab(pc->widget((pc->currentIndex() + step + pc->count()) % pc->count()));
        }
        break;
    case TBrowserKeys::ZoomIn:
    case TBrowserKeys::ZoomOut:
    case TBrowserKeys::ZoomReset:
        if (browser)
            browser->setZoomFactor(NextZoomFactor(browser->zoomFactor(), command == TBrowserKeys::ZoomIn    ? 1
                                                                         : command == TBrowserKeys::ZoomOut ? -1
                                                                                                            : 0));
        break;
    case TBrowserKeys::Stop:
        navigation.ToolBtnStopClick();
        break;
    // Listed so that the switch covers every enumerator.
    case TBrowserKeys::None:
        break;
    }
}
