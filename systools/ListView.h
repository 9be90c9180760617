#pragma once
// The file manager "My PC" (form caption "List View"): above, the file system as a
// location box, a folder tree and a file view that follow each other; below, the working
// folder as a directory list and a file list with check boxes, and the directory and file
// menus acting on them. Hosted in a tab of the main window; nothing is stored between runs.
//
// The working folder is the window's own: every command acts on the folder it shows.
// Opening a folder also makes it the process's current directory, which the FTP client's
// local pane shares; a change made there does not redirect this window's commands.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractItemView;
class QComboBox;
class QFileSystemModel;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TTransferJob;

// The questions and reports the window puts to the user; tests answer them.
struct TListViewDialogs {
    // Input query: false on Cancel; value holds the text entered.
    std::function<bool(const QString& title, const QString& prompt, QString& value)> InputQuery;
    // Question box with Yes and No, captioned "Question": true on Yes.
    std::function<bool(const QString& text)> Question;
    std::function<void(const QString& text)> Message;     // an explicit message box
    std::function<void(const QString& text)> ErrorReport; // the general error report
    std::function<bool(const QString& path)> Open;        // open with the associated program
    static TListViewDialogs Standard(QWidget* parent);
};

class TfrmListView : public QWidget {
    Q_OBJECT
public:
    explicit TfrmListView(TListViewDialogs dialogs = {}, QWidget* parent = nullptr);
    ~TfrmListView() override;

    // Top bar.
    QLineEdit* LocalDirEdit;
    QComboBox *DriveComboBoxEx1, *ShellComboBox1, *cbViewStyle;
    // Upper half: the file system.
    QFileSystemModel *ShellTreeModel, *ShellListModel;
    QTreeView* ShellTreeView1;
    QStackedWidget* ShellListView1; // the report view and the icon/list view
    QTreeView* ShellReportView;
    QListView* ShellIconView;
    // Lower half: the working folder.
    QTreeWidget* DirectoryListBox1;
    QListWidget* ListBoxLocFiles;
    QMenu *DirMenu, *FileMenu;
    // Progress of a copy or move.
    QWidget* ProgressPanel;
    QLabel* ProgressLabel;
    QProgressBar* ProgressBar;
    QPushButton* CancelButton;
    QLabel* StatusLabel;

    QString WorkingDir() const { return Working; }
    QString Mask() const { return FileMask; }
    QString ShellFolder() const;
    bool IsBusy() const { return !Job.isNull(); }
    // The full paths of the checked rows.
    QStringList CheckedDirs() const;
    QStringList CheckedFiles() const;
    // Selects the row of that full path (directory list) or name (file list).
    bool SelectDir(const QString& path);
    bool SelectFile(const QString& name);

    // Moves the working folder (and the process's current directory) to dir.
    void ChangeWorkingDir(const QString& dir);
    // Shows a folder in the location box, the tree and the file view.
    void ShowShellFolder(const QString& dir);
    void ReadDirectories();
    void ReadFiles();

    // Handlers, as the controls call them.
    void ShellLocationChange();
    void LocalDirEditEnter();
    void cbViewStyleChange();
    void DriveComboBoxEx1Change();
    void DirectoryListBox1Open();
    void ShellListView1DblClick(const QModelIndex& index);
    void RemoveDir1Click();
    void MakeDir1Click();
    void DeleteSelectedDir1Click();
    void RenameDir1Click();
    void CopyDir1Click();
    void MoveDir1Click();
    void DeleteFile1Click();
    void RenameFile1Click();
    void DeleteSelectedFiles1Click();
    void FileAge1Click();
    void MoveFile1Click();
    void CopyFile1Click();
    void OpenFile1Click();
    void LastAccess1Click();
    void CancelClick();

    // Bounds of the lower lists; a larger folder shows this many and says so.
    static constexpr int MaxRows = 20000;

signals:
    // A copy or move is about to start on its worker thread.
    void TransferStarted(TTransferJob* job);
    // A copy or move has ended; error is "" on success.
    void TransferFinished(const QString& error);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildTopBar();
    void BuildShellViews();
    void BuildMenus();
    void FillDrives();
    void FollowShellFolder(const QString& dir);
    QString SelectedDir() const;
    QString SelectedFile() const; // full path
    // Runs an action whose failures go to the error report.
    void Reported(const std::function<void()>& action);
    // Moves the working folder off a folder that is about to be deleted or moved.
    void LeaveFolder(const QString& gone);
    bool AskDestination(const QString& caption, const QString& prompt, QString& dest);
    void StartTransfer(int kind, const QString& source, const QString& target, const QString& success,
                       bool rereadDirs);
    void SetCommandsEnabled(bool on);
    void UpdateStatus();

    TListViewDialogs Dialogs;
    QString Working;
    QString FileMask = QStringLiteral("*.*");
    QFileSystemWatcher* Watcher;
    QPointer<TTransferJob> Job;
    bool DirsCapped = false, FilesCapped = false;
    bool Following = false; // re-entry guard while the shell views follow each other
};
