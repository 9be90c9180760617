// The remote pane of the FTP window: listing, navigation, changes and transfers.
#include "components/ftp/TipwFTP.h"
#include "ftp/FtpRules.h"
#include "ftp/ftp.h"
#include "platform/Errors.h"
#include "components/skin/TextFit.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Sets the application's busy cursor for the lifetime of the object and restores it in the
// destructor, so the cursor comes back even when an exception leaves the scope early.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Returns the first selected item, or null when nothing is selected; the remote list allows single
// selection only, so there is at most one.
QTreeWidgetItem* Selected(QTreeWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}
} // namespace

QWidget* TfrmFTP::BuildRemotePane() {
    auto* pane = new QGroupBox(QStringLiteral("Remote Host"), this);
    auto* v = new QVBoxLayout(pane);
    auto* top = new QHBoxLayout;
    CurrentDirEdit = new QLineEdit(QStringLiteral("/"), pane);
    Upbtn = new QPushButton(pane);
    Upbtn->setObjectName(QStringLiteral("Upbtn"));
    Upbtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    Upbtn->setFixedWidth(25);
    hChgDir = new QPushButton(QStringLiteral("ChgDir"), pane);
    SizeByText(hChgDir, QSize(70, 0));
    hMkDir = new QPushButton(QStringLiteral("MkDir"), pane);
    top->addWidget(CurrentDirEdit, 1);
    top->addWidget(Upbtn);
    top->addWidget(hChgDir);
    top->addWidget(hMkDir);
    v->addLayout(top);

    auto* body = new QHBoxLayout;
    ListBoxRemFiles = new QTreeWidget(pane);
    ListBoxRemFiles->setColumnCount(2);
    ListBoxRemFiles->setHeaderHidden(true);
    ListBoxRemFiles->setRootIsDecorated(false);
    ListBoxRemFiles->setSortingEnabled(false);
    ListBoxRemFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxRemFiles->setColumnWidth(0, 300);
    ListBoxRemFiles->setColumnWidth(1, 100);
    body->addWidget(ListBoxRemFiles, 1);
    auto* buttons = new QVBoxLayout;
    hRename = new QPushButton(QStringLiteral("Rename"), pane);
    hDelete = new QPushButton(QStringLiteral("Delete"), pane);
    hRefresh = new QPushButton(QStringLiteral("Refresh"), pane);
    buttons->addWidget(hRename);
    buttons->addWidget(hDelete);
    buttons->addWidget(hRefresh);
    buttons->addStretch();
    body->addLayout(buttons);
    v->addLayout(body, 1);
    // With autoDefault off, none of these buttons becomes the default button that Return would
    // press; Return in CurrentDirEdit is wired to hChgDirClick instead.
    for (QPushButton* b : {hChgDir, hMkDir, hRename, hDelete, hRefresh})
        b->setAutoDefault(false);

    connect(Upbtn, &QPushButton::clicked, this, &TfrmFTP::BackBtnClick);
    connect(hChgDir, &QPushButton::clicked, this, &TfrmFTP::hChgDirClick);
    connect(CurrentDirEdit, &QLineEdit::returnPressed, this, &TfrmFTP::hChgDirClick);
    connect(hMkDir, &QPushButton::clicked, this, &TfrmFTP::hMkDirClick);
    connect(hRename, &QPushButton::clicked, this, &TfrmFTP::hRenameClick);
    connect(hDelete, &QPushButton::clicked, this, &TfrmFTP::hDeleteClick);
    connect(hRefresh, &QPushButton::clicked, this, &TfrmFTP::UpdateRemote);
    // The lambda drops the clicked item and column, because the handler reads the current
    // selection itself.
    connect(ListBoxRemFiles, &QTreeWidget::itemDoubleClicked, this,
            [this] { ListBoxRemFilesDblClick(); });
    return pane;
}

void TfrmFTP::UpdateRemote() {
    if (ipwFTP1->Busy())
        return; // one operation at a time; its commands are disabled meanwhile
    BusyCursor busy;
    ListBoxRemFiles->clear();
    // RemoteFile is emptied before listing because DownloadClick and hRenameClick leave a file
    // name in it.
    ipwFTP1->RemoteFile.clear();
    try {
        ipwFTP1->ListDirectoryLong();
    } catch (const EipwFTP&) {
        // The trail already carries the server's reply.
        try {
            ipwFTP1->Interrupt();
        } catch (const EipwFTP&) {
        }
        // A failed listing is followed by an Interrupt whose own errors are swallowed, and then
        // the window is put back into State 1 and its buttons are refreshed.
        State = 1;
        UpdateButtons();
    }
}

// A file row is handed to DownloadClick. A directory row is entered by appending its name to the
// current path, and the new path is then listed.
void TfrmFTP::ListBoxRemFilesDblClick() {
    if (ipwFTP1->Busy())
        return; // one operation at a time; its commands are disabled meanwhile
    QTreeWidgetItem* item = Selected(ListBoxRemFiles);
    if (!item)
        return;
    const QString row = item->text(0);
    if (!IsDirRow(row)) {
        DownloadClick();
        return;
    }
    Reported([&] {
        ListBoxRemFiles->clear();
        // For example, RemotePath "/pub" and a row named "docs" give "/pub/docs". The edit is then
        // synced with the path as the component reports it.
        ipwFTP1->SetRemotePath(ipwFTP1->RemotePath() + u'/' + RowName(row));
        CurrentDirEdit->setText(ipwFTP1->RemotePath());
        UpdateRemote();
    });
}

void TfrmFTP::BackBtnClick() {
    if (ipwFTP1->Busy())
        return; // one operation at a time; its commands are disabled meanwhile
    if (!ipwFTP1->Connected())
        return;
    // Only works while connected. The path is set to "..", then hRefresh->click() runs
    // UpdateRemote synchronously through its connection, and only after that is the edit filled
    // from the path the server moved to.
    Reported([&] {
        ListBoxRemFiles->clear();
        ipwFTP1->SetRemotePath(QStringLiteral(".."));
        hRefresh->click();
        CurrentDirEdit->setText(ipwFTP1->RemotePath());
    });
}

void TfrmFTP::hChgDirClick() {
    if (ipwFTP1->Busy())
        return; // one operation at a time; its commands are disabled meanwhile
    // Used by both the ChgDir button and Return in the edit; whatever text the edit holds becomes
    // the remote path.
    Reported([&] {
        ipwFTP1->SetRemotePath(CurrentDirEdit->text());
        UpdateRemote();
    });
}

void TfrmFTP::hMkDirClick() {
    if (ipwFTP1->Busy())
        return; // one operation at a time; its commands are disabled meanwhile
    const QString name =
        Dialogs.InputBox(QStringLiteral("Make new directory"), QStringLiteral("Name"), QString());
    // An empty name, whether cancelled or left blank, changes nothing.
    if (name.isEmpty())
        return;
    try {
        ipwFTP1->MakeDirectory(name);
        UpdateRemote();
    } catch (const EipwFTP& e) {
        UpdateNotes(e.Message);
    }
    // Runs whether or not the directory was made, so the edit always shows the component's current
    // path.
    CurrentDirEdit->setText(ipwFTP1->RemotePath());
}

void TfrmFTP::hRenameClick() {
    if (ipwFTP1->Busy())
        return; // one operation at a time; its commands are disabled meanwhile
    QTreeWidgetItem* item = Selected(ListBoxRemFiles);
    if (!item)
        return;
    const QString row = item->text(0);
    const QString name = RowName(row);
    // Directory rows whose name starts with '.' are never renamed; this covers "." and "..", and
    // also any other dot-named directory.
    if (IsDirRow(row) && name.startsWith(u'.'))
        return;
    QString newName;
    if (!Dialogs.InputQuery(QStringLiteral("Renaming..."), QStringLiteral("Enter new name:"),
                            newName))
        return;
    try {
        // The old name goes into RemoteFile and the new one is the argument; the listing is
        // refreshed even when the rename fails.
        ipwFTP1->RemoteFile = name;
        ipwFTP1->RenameFile(newName);
    } catch (const EipwFTP& e) {
        UpdateNotes(e.Message);
    }
    UpdateRemote();
}

void TfrmFTP::hDeleteClick() {
    if (ipwFTP1->Busy())
        return; // one operation at a time; its commands are disabled meanwhile
    QTreeWidgetItem* item = Selected(ListBoxRemFiles);
    if (!item) {
        Dialogs.Message(QStringLiteral("No file selected for deletion"));
        return;
    }
    const QString row = item->text(0);
    const QString name = RowName(row);
    // The same dot-directory rule as rename applies. Directories go through RemoveDirectory and
    // files through DeleteFile, and the list is refreshed after either outcome.
    if (IsDirRow(row) && name.startsWith(u'.'))
        return;
    try {
        if (IsDirRow(row))
            ipwFTP1->RemoveDirectory(name);
        else
            ipwFTP1->DeleteFile(name);
    } catch (const EipwFTP& e) {
        UpdateNotes(e.Message);
    }
    UpdateRemote();
}

void TfrmFTP::RemoveRemoteDirClick() {
    if (ipwFTP1->Busy())
        return; // one operation at a time; its commands are disabled meanwhile
    QTreeWidgetItem* item = Selected(ListBoxRemFiles);
    // The ".." row counts as no selection.
    if (!item || RowName(item->text(0)) == QStringLiteral("..")) {
        Dialogs.Message(QStringLiteral("No directory selected to remove"));
        return;
    }
    QString name = RowName(item->text(0));
    // The name is passed by reference, so the user can edit it in the confirmation box, and the
    // edited name is the one that gets removed.
    if (!Dialogs.InputQuery(QStringLiteral("Removing directory..."),
                            QStringLiteral("Are you sure to remove this directory?"), name))
        return;
    Reported([&] {
        ipwFTP1->RemoveDirectory(name);
        UpdateRemote();
    });
}

void TfrmFTP::DownloadClick() {
    if (ipwFTP1->Busy())
        return; // one operation at a time; its commands are disabled meanwhile
    QTreeWidgetItem* item = Selected(ListBoxRemFiles);
    if (!item) {
        UpdateNotes(QStringLiteral("No file selected to download."));
        return;
    }
    const QString row = item->text(0);
    if (IsDirRow(row)) {
        UpdateNotes(QStringLiteral("Can not download directories."));
        return;
    }
    // A server name becomes a local file name only when it names one file right here.
    const QString refusal = DownloadRefusal(row);
    if (!refusal.isEmpty()) {
        UpdateNotes(refusal);
        return;
    }
    BusyCursor busy;
    // Both names take the row text as it stands, so the local file gets the server's name.
    ipwFTP1->RemoteFile = row;
    ipwFTP1->LocalFile = row;
    // toLongLong gives 0 when the size column is empty or not a number.
    ExpectedSize = item->text(1).toLongLong();
    try {
        // Transferring is true only while Download runs and is restored on return or on exception.
        QScopedValueRollback<bool> transferring(Transferring, true);
        ipwFTP1->Download();
    } catch (const EipwFTP& e) {
        UpdateNotes(e.Message);
        UpdateRemote();
    }
    // Runs after success and failure alike, so the local pane shows whatever file was written.
    UpdateLocal();
}

void TfrmFTP::UploadClick() {
    if (ipwFTP1->Busy())
        return; // one operation at a time; its commands are disabled meanwhile
    const int index = SelectedLocalRow();
    if (index < 0) {
        UpdateNotes(QStringLiteral("No file selected to upload."));
        return;
    }
    const QString row = ListBoxLocFiles->item(index)->text();
    // Local rows that begin with '<' are directory entries.
    if (row.startsWith(u'<')) {
        UpdateNotes(QStringLiteral("Can not upload directories."));
        return;
    }
    BusyCursor busy;
    ipwFTP1->LocalFile = row;
    ipwFTP1->RemoteFile = row;
    // value() returns an empty string when the index is past LocalSizeList's end, which then gives
    // a size of 0.
    ExpectedSize = LocalSizeList.value(index).toLongLong();
    try {
        QScopedValueRollback<bool> transferring(Transferring, true);
        ipwFTP1->Upload();
    } catch (const EipwFTP& e) {
        UpdateNotes(e.Message);
    }
    // The remote list is refreshed after success or failure.
    UpdateRemote();
}
