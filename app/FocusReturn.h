#pragma once
// Gives the keyboard back to a window when a dialog or other window of the program that
// had it closes. The main window shows no taskbar button, and window managers that keep
// such windows out of their focus order (openbox) would otherwise leave the keyboard
// with nobody: keys typed after closing a message box or the find dialog went nowhere.
#include <QObject>
#include <QPointer>

class QWidget;

class TFocusReturn : public QObject {
    Q_OBJECT
public:
    // fallback: the window that takes the keyboard when the closing window has no
    // visible parent window (the main window).
    explicit TFocusReturn(QWidget* fallback);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> fallback;
};
