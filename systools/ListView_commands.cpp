// The file manager's directory and file menus. Every name typed is taken inside the
// folder the window shows; failures are reported; nothing is overwritten.
#include "platform/Errors.h"
#include "systools/FileOperations.h"
#include "systools/ListView.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QTreeWidget>

namespace {
// Caps how many names a confirmation or error lists, so a large selection still gives a dialog of
// bounded height.
constexpr int MaxListed = 15;

// The question followed by the names it is about, at most MaxListed of them.
QString WithNames(const QString& question, const QStringList& paths) {
    // With no names the question stands alone; a batch command with nothing checked still asks,
    // and its loop then does nothing.
    if (paths.isEmpty())
        return question;
    QStringList lines = paths.mid(0, MaxListed);
    // Example: 20 paths list the first 15, then "... and 5 more".
    if (paths.size() > MaxListed)
        lines << QStringLiteral("... and %1 more").arg(paths.size() - MaxListed);
    return question + QStringLiteral("\n\n") + lines.join(u'\n');
}

// Shows only the date part, in the short format of the default locale; the time of day is dropped.
QString ShortDate(const QDateTime& t) { return QLocale().toString(t.date(), QLocale::ShortFormat); }
} // namespace

void TfrmListView::BuildMenus() {
    DirMenu = new QMenu(this);
    // The caption text matters: SetCommandsEnabled finds the read-only commands by comparing
    // captions, so renaming one of those captions changes which commands stay enabled during a
    // transfer.
    auto dir = [this](const char* caption, void (TfrmListView::*handler)()) {
        QAction* a = DirMenu->addAction(QString::fromLatin1(caption));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    dir("Remove Dir", &TfrmListView::RemoveDir1Click);
    dir("Make Dir", &TfrmListView::MakeDir1Click);
    dir("Delete Selected Dir", &TfrmListView::DeleteSelectedDir1Click);
    DirMenu->addSeparator();
    dir("Rename Dir", &TfrmListView::RenameDir1Click);
    dir("Copy Dir", &TfrmListView::CopyDir1Click);
    dir("Move Dir", &TfrmListView::MoveDir1Click);

    FileMenu = new QMenu(this);
    auto file = [this](const char* caption, void (TfrmListView::*handler)()) {
        QAction* a = FileMenu->addAction(QString::fromLatin1(caption));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    file("Delete File", &TfrmListView::DeleteFile1Click);
    file("Rename File", &TfrmListView::RenameFile1Click);
    file("Delete Selected Files", &TfrmListView::DeleteSelectedFiles1Click);
    FileMenu->addSeparator();
    file("File Age", &TfrmListView::FileAge1Click);
    file("Move File", &TfrmListView::MoveFile1Click);
    file("Copy File", &TfrmListView::CopyFile1Click);
    FileMenu->addSeparator();
    file("Open File", &TfrmListView::OpenFile1Click);
    file("Last Access?", &TfrmListView::LastAccess1Click);

    // The requested point is in viewport coordinates for these scrolling lists, so it is mapped
    // from the viewport, not the widget, before the menu pops up.
    connect(DirectoryListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { DirMenu->popup(DirectoryListBox1->viewport()->mapToGlobal(pos)); });
    connect(ListBoxLocFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FileMenu->popup(ListBoxLocFiles->viewport()->mapToGlobal(pos)); });
}

// While a copy or move runs, the commands that change files wait for it.
void TfrmListView::SetCommandsEnabled(bool on) {
    // These commands only read the selected file, so they stay enabled while a copy or move runs;
    // every other non-separator action is switched.
    static const QStringList readOnly{QStringLiteral("File Age"), QStringLiteral("Open File"),
                                      QStringLiteral("Last Access?")};
    for (QMenu* menu : {DirMenu, FileMenu})
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !readOnly.contains(a->text()))
                a->setEnabled(on);
}

void TfrmListView::LeaveFolder(const QString& gone) {
    // Taken before ChangeWorkingDir, which also moves the process's current directory, so the
    // directory as the FTP pane last left it can be checked afterwards.
    const QString cwd = QDir::currentPath();
    // An empty result means the working folder is not affected by the removal, and it is left
    // alone.
    const QString survivor = FileOps::SurvivingFolder(Working, gone);
    if (!survivor.isEmpty())
        ChangeWorkingDir(survivor);
    // The FTP pane may have taken the process elsewhere inside the folder.
    const QString cwdSurvivor = FileOps::SurvivingFolder(cwd, gone);
    // The current directory is only moved if it still lies in the doomed folder after the working
    // folder has moved.
    if (!cwdSurvivor.isEmpty() && FileOps::IsSameOrInside(gone, QDir::currentPath()))
        QDir::setCurrent(cwdSurvivor);
}

void TfrmListView::StartTransfer(int kind, const QString& source, const QString& target, const QString& success,
                                 bool rereadDirs) {
    // One transfer at a time; the Job pointer is what IsBusy tests.
    if (IsBusy())
        return;
    const auto k = static_cast<FileOps::Kind>(kind);
    // The lambda runs at once, so capturing by reference is enough; an exception from
    // CheckTransfer leaves nothing started, no panel shown and Job still null.
    Reported([&] {
        FileOps::CheckTransfer(k, source, target);
        // A real folder being moved takes the working folder along if it sits inside it; a
        // symbolic link is moved as a link, so nothing beneath it goes away.
        if (k == FileOps::Kind::Move && QFileInfo(source).isDir() && !QFileInfo(source).isSymLink())
            LeaveFolder(source);
        auto* job = new TTransferJob(k, source, target, this);
        Job = job;
        connect(job, &TTransferJob::Progress, this, [this](qint64 done, qint64 total) {
            // Progress is scaled to thousandths: 250 of 1000 bytes gives 250; a zero total counts
            // as finished, 1000.
            ProgressBar->setValue(total > 0 ? int(done * 1000 / total) : 1000);
        });
        connect(job, &TTransferJob::Finished, this, [this, job, success, rereadDirs](const QString& error) {
            job->deleteLater();
            // Clearing Job here is what makes IsBusy false again and lets the menu commands run.
            Job = nullptr;
            ProgressPanel->hide();
            SetCommandsEnabled(true);
            if (rereadDirs)
                ReadDirectories();
            ReadFiles();
            if (error.isEmpty()) {
                if (!success.isEmpty())
                    Dialogs.Message(success);
            } else if (error != QLatin1String("Cancelled.")) {
                Dialogs.ErrorReport(error);
            }
            emit TransferFinished(error);
        });
        ProgressLabel->setText(
            (k == FileOps::Kind::Copy ? QStringLiteral("Copying \"%1\"...") : QStringLiteral("Moving \"%1\"..."))
                .arg(QFileInfo(source).fileName()));
        ProgressBar->setValue(0);
        ProgressPanel->show();
        SetCommandsEnabled(false);
        // Emitted before Start so a listener can connect to the job's own signals before any of
        // them fire.
        emit TransferStarted(job);
        job->Start();
    });
}

// Asks where a copy or move goes; false when the user cancels or gives no path.
bool TfrmListView::AskDestination(const QString& caption, const QString& prompt, QString& dest) {
    // A path of blanks counts as a cancel.
    return Dialogs.InputQuery(caption, prompt, dest) && !dest.trimmed().isEmpty();
}

void TfrmListView::CancelClick() {
    // Job is a guarded pointer, so after the job has been deleted a click does nothing.
    if (Job)
        Job->Cancel();
}

// Directory menu.

void TfrmListView::RemoveDir1Click() {
    QString path = SelectedDir();
    if (path.isEmpty() || IsBusy())
        return;
    // The selected path is put into the query as its default, and the user may edit it; whatever
    // text comes back is what gets removed.
    if (!Dialogs.InputQuery(QStringLiteral("Removing directory..."),
                            QStringLiteral("Are you sure to remove this directory?"), path))
        return;
    const QString target = FileOps::Resolve(Working, path);
    // A text that Resolve cannot turn into a path ends the command silently.
    if (target.isEmpty())
        return;
    Reported([&] {
        // Checked first so that a refused folder does not move the working folder away for
        // nothing.
        FileOps::CheckFolderDeletion(target);
        LeaveFolder(target);
        FileOps::DeleteFolder(target);
    });
    // Both lists are read again even when the deletion failed, since it may have removed part of
    // the tree.
    ReadDirectories();
    ReadFiles();
}

void TfrmListView::MakeDir1Click() {
    if (IsBusy())
        return;
    QString name;
    if (!Dialogs.InputQuery(QStringLiteral("Making directory..."), QStringLiteral("Enter name of new directory:"),
                            name) ||
        name.trimmed().isEmpty())
        return;
    // The name is taken inside the working folder; a failure, such as an existing entry, goes to
    // the error report.
    Reported([&] { FileOps::MakeDir(FileOps::Resolve(Working, name)); });
    ReadDirectories();
}

void TfrmListView::DeleteSelectedDir1Click() {
    if (IsBusy())
        return;
    const QStringList dirs = CheckedDirs();
    QStringList refused;
    for (const QString& d : dirs)
        if (FileOps::IsProtected(d))
            refused << d;
    // A single protected folder among the checked ones cancels the whole batch before the user is
    // asked anything.
    if (!refused.isEmpty()) {
        Dialogs.ErrorReport(
            WithNames(QStringLiteral("Roots, mount points and the home folder cannot be deleted:"), refused));
        return;
    }
    if (!Dialogs.Question(WithNames(QStringLiteral("Are you sure to delete the directories?"), dirs)))
        return;
    QStringList errors;
    // Each folder is tried on its own, from the last checked row to the first; a failure is
    // collected and the rest still go ahead, with all errors reported together at the end.
    for (auto it = dirs.crbegin(); it != dirs.crend(); ++it) {
        try {
            FileOps::CheckFolderDeletion(*it);
            LeaveFolder(*it);
            FileOps::DeleteFolder(*it);
        } catch (const Exception& e) {
            errors << e.Message;
        }
    }
    ReadDirectories();
    ReadFiles();
    if (!errors.isEmpty())
        Dialogs.ErrorReport(errors.join(u'\n'));
}

void TfrmListView::RenameDir1Click() {
    const QString path = SelectedDir();
    if (path.isEmpty() || IsBusy())
        return;
    QString name;
    if (!Dialogs.InputQuery(QStringLiteral("Renaming..."), QStringLiteral("Enter new name:"), name) ||
        name.isEmpty())
        return;
    Reported([&] {
        FileOps::Rename(path, name);
        // The new path is the sibling in the same parent: /a/b renamed to c gives /a/c; when
        // RenamedPath yields a folder, the working folder follows it.
        const QString moved = FileOps::RenamedPath(Working, path, QDir(QFileInfo(path).path()).filePath(name));
        if (!moved.isEmpty())
            ChangeWorkingDir(moved);
    });
    ReadDirectories();
}

void TfrmListView::CopyDir1Click() {
    const QString path = SelectedDir();
    if (path.isEmpty() || IsBusy())
        return;
    QString dest;
    if (!AskDestination(QStringLiteral("Copy to..."), QStringLiteral("Enter path to copy this directory to:"), dest))
        return;
    // The destination text is resolved inside the working folder, and TransferTarget gives the
    // full path the folder will have there.
    StartTransfer(int(FileOps::Kind::Copy), path, FileOps::TransferTarget(path, FileOps::Resolve(Working, dest)),
                  QStringLiteral("Directory copied."), true);
}

void TfrmListView::MoveDir1Click() {
    const QString path = SelectedDir();
    if (path.isEmpty() || IsBusy())
        return;
    QString dest;
    if (!AskDestination(QStringLiteral("Move to..."), QStringLiteral("Enter path to move this directory to:"), dest))
        return;
    StartTransfer(int(FileOps::Kind::Move), path, FileOps::TransferTarget(path, FileOps::Resolve(Working, dest)),
                  QStringLiteral("Directory moved."), true);
}

// File menu.

void TfrmListView::DeleteFile1Click() {
    QString path = SelectedFile();
    if (path.isEmpty() || IsBusy())
        return;
    // As with directories, the prefilled path may be edited, and the edited text is what is
    // deleted.
    if (!Dialogs.InputQuery(QStringLiteral("Deleting..."), QStringLiteral("Are you sure to delete?"), path))
        return;
    const QString target = FileOps::Resolve(Working, path);
    if (!target.isEmpty())
        Reported([&] { FileOps::DeleteFile(target); });
    ReadFiles();
}

void TfrmListView::RenameFile1Click() {
    const QString path = SelectedFile();
    if (path.isEmpty() || IsBusy())
        return;
    QString name;
    if (!Dialogs.InputQuery(QStringLiteral("Renaming..."), QStringLiteral("Enter new name:"), name) ||
        name.isEmpty())
        return;
    // Only the file list is read again; the directory list does not show files.
    Reported([&] { FileOps::Rename(path, name); });
    ReadFiles();
}

void TfrmListView::DeleteSelectedFiles1Click() {
    if (IsBusy())
        return;
    const QStringList files = CheckedFiles();
    QStringList names;
    for (const QString& f : files)
        names << QFileInfo(f).fileName();
    // The question names files without their folders; the deletions use the full paths.
    if (!Dialogs.Question(WithNames(QStringLiteral("Are you sure to delete the files?"), names)))
        return;
    QStringList errors;
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        try {
            FileOps::DeleteFile(*it);
        } catch (const Exception& e) {
            errors << e.Message;
        }
    }
    ReadFiles();
    if (!errors.isEmpty())
        Dialogs.ErrorReport(errors.join(u'\n'));
}

void TfrmListView::FileAge1Click() {
    const QString path = SelectedFile();
    if (path.isEmpty())
        return;
    // An invalid date, from a file that vanished or cannot be read, ends the command without a
    // message.
    const QDateTime modified = FileOps::LastModified(path);
    if (!modified.isValid())
        return;
    Dialogs.Message(QFileInfo(path).fileName() + QStringLiteral(" last modified date = ") + ShortDate(modified));
}

void TfrmListView::MoveFile1Click() {
    const QString path = SelectedFile();
    if (path.isEmpty() || IsBusy())
        return;
    QString dest;
    if (!AskDestination(QStringLiteral("Moving to..."), QStringLiteral("Enter path to move this file to:"), dest))
        return;
    // The file keeps its name in the destination folder: a.txt moved to a folder that resolves to
    // /w/sub becomes /w/sub/a.txt; a finished move shows no message.
    StartTransfer(int(FileOps::Kind::Move), path,
                  QDir(FileOps::Resolve(Working, dest)).filePath(QFileInfo(path).fileName()), QString(), false);
}

void TfrmListView::CopyFile1Click() {
    const QString path = SelectedFile();
    if (path.isEmpty() || IsBusy())
        return;
    QString dest;
    if (!AskDestination(QStringLiteral("Copying to..."), QStringLiteral("Enter path to copy this file to:"), dest))
        return;
    StartTransfer(int(FileOps::Kind::Copy), path,
                  QDir(FileOps::Resolve(Working, dest)).filePath(QFileInfo(path).fileName()),
                  QStringLiteral("File copied."), false);
}

void TfrmListView::OpenFile1Click() {
    const QString path = SelectedFile();
    if (path.isEmpty())
        return;
    // A false result from the opener, such as no associated program, is reported with the full
    // path.
    if (!Dialogs.Open(path))
        Dialogs.ErrorReport(QStringLiteral("Could not open \"%1\".").arg(path));
}

void TfrmListView::LastAccess1Click() {
    const QString path = SelectedFile();
    if (path.isEmpty())
        return;
    // Works while a transfer runs, like File Age, because it only reads.
    const QDateTime accessed = FileOps::LastAccess(path);
    if (!accessed.isValid())
        return;
    Dialogs.Message(QStringLiteral("File was last accessed: ") + ShortDate(accessed));
}
