#pragma once
// TCookiePanel: the side panel's "Cookies" tab (`tsCookies`): the toolbar with `SearchBtn`
// and `DelBtn`, the clock `DateTimePicker1`, the list of cookie files `ListBox2` and the
// memo `Memo3` with the chosen file's text; and the Tools-menu commands "Cookies",
// "Show Cookies Path" and "Show History Path".
//
// The list is filled at start, again whenever the tab is shown and whenever the cookie
// mirror rewrites its files (Refresh keeps the selected row). Show and delete act on the
// folder the list was filled from.
#include "datamgr/FavoritePrompts.h"

#include <QObject>
#include <QString>
#include <functional>

class QDateTimeEdit;
class QListWidget;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class QWidget;

namespace datamgr {

struct TCookieHost {
    QWidget* Window = nullptr;    // parent of the message boxes
    QWidget* tsCookies = nullptr; // the side panel's page the tab fills
    std::function<QString()> GetCookieFolder;  // read afresh on each use; "" = none
    std::function<QString()> GetHistoryFolder;
    // Removes a cookie file's cookies from the browser engine and deletes the file;
    // returns "" or why it failed. Unset: the file alone is deleted.
    std::function<QString(const QString& path)> DeleteCookieFile;
    // Shows the side panel when it is hidden (the favorites panel's toggle).
    std::function<void()> ShowSidePanel;
    // Makes tsCookies the side panel's current tab.
    std::function<void()> SelectCookiesTab;
    QString AppTitle = QStringLiteral("Quillmoor");
};

class TCookiePanel : public QObject {
    Q_OBJECT
public:
    explicit TCookiePanel(TCookieHost host, QObject* parent = nullptr);

    QToolBar* CookieBar;
    QToolButton* SearchBtn;
    QToolButton* DelBtn;
    QWidget* Panel5;
    QDateTimeEdit* DateTimePicker1;
    QWidget* Panel6;
    QListWidget* ListBox2;
    QWidget* Panel7;
    QPlainTextEdit* Memo3;

    TPrompts Prompts = TPrompts::Standard();

    // The folder the list was filled from.
    QString ListedFolder() const { return listedFolder; }

    // Handlers.
    void CookBtnClick(); // fills the list
    void ListBox2Click();
    void SearchBtnClick();
    void DelBtnClick();
    void tsCookiesShow();
    void Cookie1Click();
    void ShowCookiesPath1Click();
    void ShowHistoryPath1Click();
    // The main window's one-second timer: the clock shows the current time.
    void Timer1Timer();
    // Fills the list again, keeping the selected row when it is still there.
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRow(int row);
    TCookieHost host;
    QString listedFolder;
};

} // namespace datamgr
