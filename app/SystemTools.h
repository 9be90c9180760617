#pragma once
// The main window's system commands: default-browser registration, the browser start
// page, the uptime, the About window and the help entries that open pages and mail.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include "platform/DesktopWindows.h"
#include <functional>

class TMainMenu;
class TRegistry;
class TTabSet;
class QWidget;
class TWebCopy;
class TWebCopyDialog;

class TSystemTools : public QObject {
    Q_OBJECT
public:
    TSystemTools(QWidget* window, TMainMenu& menu, TRegistry& registry, TTabSet& tabs, const QString& exeDir);

    // The help texts shipped with the program ("Technical Problem", "License").
    static inline const QStringList HelpTexts{QStringLiteral("Tech.txt"), QStringLiteral("License.txt")};
    // The product's web page and feedback mailbox.
    static const QString ProductPage;
    static const QString FeedbackAddress;

    // Questions and reports, replaced by tests.
    std::function<bool(const QString& text)> AskOkCancel;
    std::function<bool(const QString& title, const QString& prompt, QString& value)> InputQuery;
    std::function<void(const QString& text)> Message;
    std::function<void(const QString& text)> ErrorReport;
    std::function<bool(const QString& target)> Open;
    QString FactsRoot = QStringLiteral("/"); // where About reads the system's files

    void SetasDefaultBrowser1Click();
    void SetHomePageforBrowser1Click();
    void WindowsUptime1Click();
    void About1Click();
    void IEversion1Click();
    void VisitQuillmoorpage1Click();
    void Feedback1Click();
    void WindowsUpdate1Click();
    void echnicalProblem1Click();
    void License1Click();
    void SaveScreenToFile1Click();
    void HideTaskBar1Click();
    void CheckforUpdate1Click();
    // The update archive: "Mail.ini" section "Update" key "Url", read at each check;
    // DefaultUpdateUrl when missing. The date of the copy in hand, and where downloads go.
    static const QString DefaultUpdateUrl;
    QString UpdateUrl() const;
    QDateTime UpdateFileDate;
    QString DownloadFolder;
    TWebCopy* WebCopy1;
    void DesktopIcons1Click();
    // The check marks of "Task Bar" and "Desktop Icons" from the windows' real state.
    void RefreshDesktopMarks();
    // The save dialog of the screen capture: the chosen file, "" on Cancel.
    std::function<QString(const QString& proposed)> SaveFileName;
    void DisableTaskManager1Click();
    // Starts the program of a launcher entry ("Windows", "Open Task Manager").
    void LaunchClick(const QString& menu, const QString& caption);
    // Enables the launcher entries whose program is installed; the tip of a disabled one
    // names the package to install. Runs each time one of their menus opens.
    void RefreshLaunchers();
    bool TaskManagerAllowed() const;

    // Starts a program detached; tests replace it.
    std::function<bool(const QString& program, const QStringList& arguments)> StartProgram;
    static const QString WindowsUpdateHost;

private:
    TMainMenu& menu;
    QWidget* window;
    TRegistry& registry;
    TTabSet& tabs;
    QString exeDir;
    TDesktopWindows desktopWindows; // shows again at exit what it hid
    QPointer<TWebCopyDialog> updateDialog;
    void OpenHelpText(const QString& name);
};
