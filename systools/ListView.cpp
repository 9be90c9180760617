// The file manager window: layout, the shell views following each other, and the
// working folder's directory and file lists.
#include "systools/ListView.h"

#include "platform/ErrorReport.h"
#include "platform/Errors.h"
#include "platform/Shell.h"
#include "systools/FileIcons.h"
#include "systools/FileOperations.h"

#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Shared width of the left column and the path edit, so the two line up.
constexpr int LeftWidth = 295;
// Fixed height of the upper tree and list; the lower lists take the remaining height.
constexpr int UpperHeight = 264;
// Cap on entries in the drive box, "/" included.
constexpr int MaxDrives = 200;

// One icon source for every view; QFileSystemModel does not own its provider.
TFileIcons& Icons() {
    // A single static provider outlives every model that points at it, since the models do not own
    // it.
    static TFileIcons icons;
    return icons;
}

bool IsMask(const QString& text) { return text.contains(u'*') || text.contains(u'?'); }

// The name filters of a mask: "*.*" is every file (the Windows reading), ";" separates.
QStringList NameFilters(const QString& mask) {
    // Example: "*.txt; *.*" gives {"*.txt","*"}; an empty mask or one of only separators gives
    // {"*"}.
    QStringList out;
    for (const QString& part : mask.split(u';', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (!p.isEmpty())
            out << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
    }
    return out.isEmpty() ? QStringList{QStringLiteral("*")} : out;
}
} // namespace

TListViewDialogs TListViewDialogs::Standard(QWidget* parent) {
    TListViewDialogs d;
    // The value is replaced only when the dialog is accepted; the return value tells the caller
    // whether it was.
    d.InputQuery = [parent](const QString& title, const QString& prompt, QString& value) {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = text;
        return ok;
    };
    d.Question = [parent](const QString& text) {
        // Only the Yes button counts as consent; closing the box counts as No.
        return QMessageBox::question(parent, QStringLiteral("Question"), text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    d.Message = [parent](const QString& text) {
        QMessageBox::information(parent, QApplication::applicationName(), text);
    };
    d.ErrorReport = [](const QString& text) { TApplication::Report(text); };
    d.Open = [](const QString& path) { return ShellOpen(path); };
    return d;
}

TfrmListView::TfrmListView(TListViewDialogs dialogs, QWidget* parent) : QWidget(parent) {
    // Standard dialogs are built first so that only callbacks the caller left empty are filled in,
    // letting tests inject some and keep the rest.
    const TListViewDialogs standard = TListViewDialogs::Standard(this);
    Dialogs = std::move(dialogs);
    if (!Dialogs.InputQuery)
        Dialogs.InputQuery = standard.InputQuery;
    if (!Dialogs.Question)
        Dialogs.Question = standard.Question;
    if (!Dialogs.Message)
        Dialogs.Message = standard.Message;
    if (!Dialogs.ErrorReport)
        Dialogs.ErrorReport = standard.ErrorReport;
    if (!Dialogs.Open)
        Dialogs.Open = standard.Open;
    setObjectName(QStringLiteral("frmListView"));
    setWindowTitle(QStringLiteral("List View"));

    // Watches only the working folder; any change there rebuilds both lower lists.
    Watcher = new QFileSystemWatcher(this);
    connect(Watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        ReadDirectories();
        ReadFiles();
    });
    // Widgets are created before the menus and the drive box use them, and the drive box is filled
    // before ChangeWorkingDir selects a drive in it.
    BuildWindow();
    BuildMenus();
    FillDrives();
    // The upper pane starts at the home folder.
    ShowShellFolder(QDir::homePath());
    // The lower pane starts at the process's current directory of the moment.
    Reported([this] { ChangeWorkingDir(QDir::currentPath()); });
}

TfrmListView::~TfrmListView() {
    // A running copy stops and removes its partial result before the window goes.
    delete Job.data();
}

QWidget* TfrmListView::BuildTopBar() {
    auto* bar = new QWidget(this);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // Starts with the mask "*.*", matching FileMask, since the edit shows the mask whenever no
    // file is selected.
    LocalDirEdit = new QLineEdit(QStringLiteral("*.*"), bar);
    LocalDirEdit->setFixedWidth(LeftWidth);
    DriveComboBoxEx1 = new QComboBox(bar);
    DriveComboBoxEx1->setMinimumContentsLength(10);
    DriveComboBoxEx1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ShellComboBox1 = new QComboBox(bar);
    ShellComboBox1->setEditable(true);
    // Typed locations are not added as items; Enter in the editor is handled on its own below.
    ShellComboBox1->setInsertPolicy(QComboBox::NoInsert);
    cbViewStyle = new QComboBox(bar);
    cbViewStyle->setPlaceholderText(QStringLiteral("View Style"));
    cbViewStyle->addItems({QStringLiteral("Report"), QStringLiteral("Icons"), QStringLiteral("List"),
                           QStringLiteral("Small Icons")});
    // No style is selected at first, so the placeholder shows; cbViewStyleChange ignores index -1.
    cbViewStyle->setCurrentIndex(-1);
    h->addWidget(LocalDirEdit);
    h->addWidget(DriveComboBoxEx1);
    h->addWidget(ShellComboBox1, 1);
    h->addWidget(cbViewStyle);

    connect(LocalDirEdit, &QLineEdit::returnPressed, this, &TfrmListView::LocalDirEditEnter);
    connect(DriveComboBoxEx1, &QComboBox::activated, this, [this] { DriveComboBoxEx1Change(); });
    connect(ShellComboBox1, &QComboBox::activated, this, [this](int index) {
        // Listed items carry their path as data; with no data, the current text is used as the
        // folder.
        const QString path = ShellComboBox1->itemData(index).toString();
        // A bad location is reported instead of escaping the slot, and the throw skips
        // ShellLocationChange, so the lower pane stays put.
        Reported([&] {
            ShowShellFolder(path.isEmpty() ? ShellComboBox1->currentText() : path);
            ShellLocationChange();
        });
    });
    connect(ShellComboBox1->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        Reported([&] {
            // Typed text is resolved relative to the folder shown now, so relative entries such as
            // ".." work.
            ShowShellFolder(FileOps::Resolve(ShellFolder(), ShellComboBox1->currentText()));
            ShellLocationChange();
        });
    });
    connect(cbViewStyle, &QComboBox::activated, this, [this] { cbViewStyleChange(); });
    return bar;
}

void TfrmListView::BuildShellViews() {
    ShellTreeModel = new QFileSystemModel(this);
    ShellTreeModel->setIconProvider(&Icons());
    // Folders only in the tree; files appear in the list views.
    ShellTreeModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    ShellTreeModel->setRootPath(QStringLiteral("/"));
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(ShellTreeModel);
    ShellTreeView1->setHeaderHidden(true);
    // Only the name column stays visible in the tree.
    for (int c = 1; c < ShellTreeModel->columnCount(); ++c)
        ShellTreeView1->hideColumn(c);
    ShellTreeView1->setSortingEnabled(true);
    ShellTreeView1->sortByColumn(0, Qt::AscendingOrder);
    ShellTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShellTreeView1->setFixedHeight(UpperHeight);

    ShellListModel = new QFileSystemModel(this);
    ShellListModel->setIconProvider(&Icons());
    // The list model holds files and folders; the dot entries are left out.
    ShellListModel->setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
    ShellListModel->setReadOnly(false); // names are edited in place
    ShellListModel->setRootPath(QStringLiteral("/"));
    ShellReportView = new QTreeView(this);
    ShellReportView->setObjectName(QStringLiteral("ShellReportView"));
    ShellReportView->setModel(ShellListModel);
    ShellReportView->setRootIsDecorated(false);
    ShellReportView->setItemsExpandable(false);
    ShellReportView->setSortingEnabled(true);
    ShellReportView->sortByColumn(0, Qt::AscendingOrder);
    ShellReportView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShellReportView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    ShellReportView->header()->resizeSection(0, 260);
    ShellIconView = new QListView(this);
    ShellIconView->setObjectName(QStringLiteral("ShellIconView"));
    ShellIconView->setModel(ShellListModel);
    // Both list views share one selection model, so the selection survives switching between
    // report and icon styles.
    ShellIconView->setSelectionModel(ShellReportView->selectionModel());
    ShellIconView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShellIconView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    ShellIconView->setResizeMode(QListView::Adjust);
    ShellIconView->setWrapping(true);
    ShellIconView->setMovement(QListView::Static);
    // Stack pages: the report view is page 0 and the icon view page 1, switched by
    // cbViewStyleChange.
    ShellListView1 = new QStackedWidget(this);
    ShellListView1->setObjectName(QStringLiteral("ShellListView1"));
    ShellListView1->addWidget(ShellReportView);
    ShellListView1->addWidget(ShellIconView);
    ShellListView1->setFixedHeight(UpperHeight);

    // Clicking a tree folder moves the shell views and then the lower pane there.
    connect(ShellTreeView1, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        Reported([&] {
            ShowShellFolder(ShellTreeModel->filePath(index));
            ShellLocationChange();
        });
    });
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ShellReportView),
                                    static_cast<QAbstractItemView*>(ShellIconView)}) {
        connect(view, &QAbstractItemView::doubleClicked, this, &TfrmListView::ShellListView1DblClick);
        // The event filter turns Enter into the same action as a double-click.
        view->installEventFilter(this);
    }
    ShellTreeView1->installEventFilter(this);
    // The tree reads folders in the background: once the shown folder's ancestors are
    // read, open the tree down to it.
    connect(ShellTreeModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        const QString shown = ShellFolder();
        // Only loads related to the shown folder through IsSameOrInside act, so unrelated
        // background reads do not move the tree selection.
        if (shown.isEmpty() || !FileOps::IsSameOrInside(loaded, shown))
            return;
        const QModelIndex index = ShellTreeModel->index(shown);
        ShellTreeView1->setCurrentIndex(index);
        ShellTreeView1->scrollTo(index);
    });
}

void TfrmListView::BuildWindow() {
    // The shell views must exist before the left and right columns below add them.
    BuildShellViews();
    DirectoryListBox1 = new QTreeWidget(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setHeaderHidden(true);
    DirectoryListBox1->setRootIsDecorated(false);
    DirectoryListBox1->setItemsExpandable(false);
    DirectoryListBox1->setIndentation(12);
    DirectoryListBox1->setFrameShape(QFrame::Box);
    // Right-clicks emit customContextMenuRequested instead of a built-in menu.
    DirectoryListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Enter on this list opens the selected folder through eventFilter.
    DirectoryListBox1->installEventFilter(this);
    ListBoxLocFiles = new QListWidget(this);
    ListBoxLocFiles->setObjectName(QStringLiteral("ListBoxLocFiles"));
    ListBoxLocFiles->setFrameShape(QFrame::Box);
    ListBoxLocFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    // Uniform item sizes let Qt lay out long file lists without measuring every row.
    ListBoxLocFiles->setUniformItemSizes(true);

    auto* left = new QWidget(this);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(ShellTreeView1);
    lv->addWidget(DirectoryListBox1, 1);
    left->setFixedWidth(LeftWidth);
    auto* right = new QWidget(this);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(ShellListView1);
    rv->addWidget(ListBoxLocFiles, 1);
    auto* body = new QHBoxLayout;
    body->setSpacing(2);
    body->addWidget(left);
    body->addWidget(right, 1);

    ProgressPanel = new QWidget(this);
    auto* ph = new QHBoxLayout(ProgressPanel);
    ph->setContentsMargins(0, 0, 0, 0);
    ProgressLabel = new QLabel(ProgressPanel);
    ProgressBar = new QProgressBar(ProgressPanel);
    // Progress on this bar runs from 0 to 1000.
    ProgressBar->setRange(0, 1000);
    ProgressBar->setTextVisible(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), ProgressPanel);
    ph->addWidget(ProgressLabel, 1);
    ph->addWidget(ProgressBar, 1);
    ph->addWidget(CancelButton);
    // The progress row is hidden at start.
    ProgressPanel->hide();
    connect(CancelButton, &QPushButton::clicked, this, &TfrmListView::CancelClick);
    StatusLabel = new QLabel(this);
    // Hidden until UpdateStatus has a cap note to show.
    StatusLabel->hide();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    v->addWidget(BuildTopBar());
    v->addLayout(body, 1);
    v->addWidget(ProgressPanel);
    v->addWidget(StatusLabel);

    connect(DirectoryListBox1, &QTreeWidget::itemDoubleClicked, this, [this] { DirectoryListBox1Open(); });
    // Fires on every change of current item, including to none, which puts the mask back in the
    // edit.
    connect(ListBoxLocFiles, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The path edit is the file list's companion: the selected name, or the mask.
        LocalDirEdit->setText(item ? item->text() : FileMask);
    });
}

void TfrmListView::FillDrives() {
    // The selected root is remembered so the same drive is reselected after the rebuild.
    const QString current = DriveComboBoxEx1->currentData().toString();
    DriveComboBoxEx1->clear();
    // "/" is listed first, so index 0 is the root when the old selection is gone.
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (roots.size() >= MaxDrives)
            break;
        // cleanPath makes roots compare equal across trailing slashes, so each mount is listed
        // once; volumes not valid or not ready are left out.
        const QString root = QDir::cleanPath(volume.rootPath());
        if (volume.isValid() && volume.isReady() && !roots.contains(root))
            roots << root;
    }
    for (const QString& root : roots)
        DriveComboBoxEx1->addItem(Icons().icon(QFileIconProvider::Drive), root, root);
    const int i = DriveComboBoxEx1->findData(current);
    DriveComboBoxEx1->setCurrentIndex(i >= 0 ? i : 0);
}

void TfrmListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FillDrives(); // mount points come and go
    // Selects the drive holding the working folder; if that root is not listed, FillDrives's
    // choice stays.
    const int i = DriveComboBoxEx1->findData(QDir::cleanPath(QStorageInfo(Working).rootPath()));
    if (i >= 0)
        DriveComboBoxEx1->setCurrentIndex(i);
}

bool TfrmListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter open the current item.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == DirectoryListBox1) {
                DirectoryListBox1Open();
                return true;
            }
            // While a name is edited in place the editor has the keys, not the view.
            if (watched == ShellReportView || watched == ShellIconView) {
                // Enter in either shell view acts as a double-click on its current item.
                ShellListView1DblClick(static_cast<QAbstractItemView*>(watched)->currentIndex());
                return true;
            }
        }
    }
    // All other events take the normal path.
    return QWidget::eventFilter(watched, event);
}

// Only Exception and its subclasses are caught and shown through ErrorReport; other exceptions
// propagate to the caller.
void TfrmListView::Reported(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        Dialogs.ErrorReport(e.Message);
    }
}

QString TfrmListView::ShellFolder() const {
    // The report view's root is the record of which folder is shown; FollowShellFolder keeps the
    // icon view's root equal to it.
    return ShellListModel->filePath(ShellReportView->rootIndex());
}

void TfrmListView::ShowShellFolder(const QString& dir) {
    // Cleaned before the check, so "a/b/.." tests and shows as "a".
    const QString path = QDir::cleanPath(dir);
    // Throws for an empty path or a non-folder, so a Reported caller shows the message and nothing
    // moves.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        throw EInOutError(QStringLiteral("\"%1\" is not a folder.").arg(dir));
    FollowShellFolder(path);
}

// Shows the folder in the three shell controls; each one's change lands here once.
void TfrmListView::FollowShellFolder(const QString& dir) {
    // Guards against re-entry while the three controls are being updated.
    if (Following)
        return;
    Following = true;
    const QModelIndex listRoot = ShellListModel->index(dir);
    ShellReportView->setRootIndex(listRoot);
    ShellIconView->setRootIndex(listRoot);
    // Old selections would refer to rows of the previous folder, so they are dropped.
    ShellReportView->selectionModel()->clear();
    const QModelIndex treeIndex = ShellTreeModel->index(dir);
    ShellTreeView1->setCurrentIndex(treeIndex);
    ShellTreeView1->scrollTo(treeIndex);
    // The location box lists the folder's ancestors, then the home and desktop folders.
    ShellComboBox1->clear();
    QStringList chain;
    // Example: "/home/a" gives chain {"/","/home","/home/a"}; the loop stops at "/" or where
    // path() returns the same string.
    for (QString p = dir;; p = QFileInfo(p).path()) {
        chain.prepend(p);
        if (p == QLatin1String("/") || QFileInfo(p).path() == p)
            break;
    }
    for (int depth = 0; depth < chain.size(); ++depth)
        ShellComboBox1->addItem(Icons().icon(QFileInfo(chain[depth])), chain[depth], chain[depth]);
    const QString desktop = SpecialFolderPath(SpecialFolder::Desktop);
    // Home and desktop are appended only if they exist and are not already in the chain.
    for (const QString& extra : {QDir::homePath(), desktop})
        if (!extra.isEmpty() && QFileInfo(extra).isDir() && !chain.contains(QDir::cleanPath(extra)))
            ShellComboBox1->addItem(Icons().icon(QFileInfo(extra)), QDir::cleanPath(extra), QDir::cleanPath(extra));
    // The last chain entry is the folder itself, so the box shows the current location.
    ShellComboBox1->setCurrentIndex(int(chain.size()) - 1);
    Following = false;
}

// The location has changed: its path goes into the path edit and moves the lower pane.
void TfrmListView::ShellLocationChange() {
    const QString path = ShellFolder();
    LocalDirEdit->setText(path);
    // Only an absolute, existing folder moves the lower pane; ChangeWorkingDir can throw, so
    // callers wrap this in Reported.
    if (QDir::isAbsolutePath(path) && QFileInfo(path).isDir())
        ChangeWorkingDir(path);
}

void TfrmListView::ShellListView1DblClick(const QModelIndex& index) {
    // Enter with no current item gives an invalid index, which is ignored.
    if (!index.isValid())
        return;
    const QString path = ShellListModel->filePath(index);
    if (ShellListModel->isDir(index)) {
        Reported([&] {
            ShowShellFolder(path);
            ShellLocationChange();
        });
    } else if (!Dialogs.Open(path)) {
        Dialogs.ErrorReport(QStringLiteral("Could not open \"%1\".").arg(path));
    }
}

void TfrmListView::cbViewStyleChange() {
    switch (cbViewStyle->currentIndex()) {
    // Report style only switches the page; the other styles configure the shared icon view first.
    case 0: ShellListView1->setCurrentWidget(ShellReportView); return;
    case 1:
        ShellIconView->setViewMode(QListView::IconMode);
        ShellIconView->setIconSize(QSize(48, 48));
        ShellIconView->setGridSize(QSize(96, 80));
        ShellIconView->setFlow(QListView::LeftToRight);
        break;
    case 2:
        ShellIconView->setViewMode(QListView::ListMode);
        ShellIconView->setIconSize(QSize(16, 16));
        ShellIconView->setGridSize(QSize());
        ShellIconView->setFlow(QListView::TopToBottom);
        break;
    case 3:
        ShellIconView->setViewMode(QListView::ListMode);
        ShellIconView->setIconSize(QSize(16, 16));
        ShellIconView->setGridSize(QSize(160, 20));
        ShellIconView->setFlow(QListView::LeftToRight);
        break;
    // Index -1, the placeholder, changes nothing.
    default: return;
    }
    // Wrapping and static movement are set again after every style change.
    ShellIconView->setWrapping(true);
    ShellIconView->setMovement(QListView::Static);
    ShellListView1->setCurrentWidget(ShellIconView);
}

void TfrmListView::ChangeWorkingDir(const QString& dir) {
    // A relative dir is resolved against Working, or against the process's current folder before
    // the first call.
    const QString path = FileOps::Resolve(Working.isEmpty() ? QDir::currentPath() : Working, dir);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        throw EInOutError(QStringLiteral("\"%1\" is not a folder.").arg(dir));
    // A folder without the execute bit cannot be entered, so it is refused before anything
    // changes.
    if (!QFileInfo(path).isExecutable())
        throw EInOutError(QStringLiteral("The folder \"%1\" cannot be opened.").arg(path));
    Working = path;
    QDir::setCurrent(Working); // shared with the FTP client's local pane
    // Only one folder is watched at a time; removal is skipped when nothing is watched yet, as on
    // the first call.
    if (!Watcher->directories().isEmpty())
        Watcher->removePaths(Watcher->directories());
    Watcher->addPath(Working);
    // The drive box follows the working folder when its root is listed.
    const int drive = DriveComboBoxEx1->findData(QDir::cleanPath(QStorageInfo(Working).rootPath()));
    if (drive >= 0)
        DriveComboBoxEx1->setCurrentIndex(drive);
    // Folders are read before files, and then the mask is put into the edit, because ReadFiles
    // blocks the signal that would set it.
    ReadDirectories();
    ReadFiles();
    LocalDirEdit->setText(FileMask);
}

void TfrmListView::DriveComboBoxEx1Change() {
    // The chosen root goes to ChangeWorkingDir, and an unreadable root is reported.
    const QString root = DriveComboBoxEx1->currentData().toString();
    Reported([&] { ChangeWorkingDir(root); });
}

void TfrmListView::DirectoryListBox1Open() {
    const QString dir = SelectedDir();
    // With no folder selected, Enter or a double-click does nothing.
    if (dir.isEmpty())
        return;
    Reported([&] { ChangeWorkingDir(dir); });
}

void TfrmListView::ReadDirectories() {
    // Check states and the selection are kept across the rebuild by matching full paths.
    QSet<QString> checked;
    for (const QString& p : CheckedDirs())
        checked.insert(p);
    const QString selected = SelectedDir();
    DirectoryListBox1->clear();
    const QIcon open = QIcon::fromTheme(QStringLiteral("folder-open"), Icons().icon(QFileIconProvider::Folder));
    auto make = [&](const QString& path, const QString& text, const QIcon& icon) {
        auto* item = new QTreeWidgetItem({text});
        item->setIcon(0, icon);
        item->setData(0, Qt::UserRole, path);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, checked.contains(path) ? Qt::Checked : Qt::Unchecked);
        return item;
    };
    // The working folder's ancestors from the root, each inside the one before.
    QStringList chain;
    for (QString p = Working;; p = QFileInfo(p).path()) {
        chain.prepend(p);
        // The root's path() is itself, which ends the walk; each ancestor is nested in the one
        // before it.
        if (QFileInfo(p).path() == p)
            break;
    }
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* current = nullptr;
    for (const QString& p : chain) {
        const QString name = QFileInfo(p).fileName();
        // The root has no file name, so it shows its path.
        QTreeWidgetItem* item = make(p, name.isEmpty() ? p : name, open);
        if (parent)
            parent->addChild(item);
        else
            DirectoryListBox1->addTopLevelItem(item);
        parent = current = item;
    }
    // Then its subfolders.
    QDirIterator it(Working, QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList subdirs;
    int skipped = 0;
    while (it.hasNext()) {
        it.next();
        // Every subfolder is counted, but only the first MaxRows in iteration order are kept,
        // before sorting, so which ones appear depends on directory order.
        if (subdirs.size() < MaxRows)
            subdirs << it.fileName();
        else
            ++skipped;
    }
    // Case-insensitive numeric order puts "dir2" before "dir10".
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::sort(subdirs.begin(), subdirs.end(), collator);
    const QIcon folder = Icons().icon(QFileIconProvider::Folder);
    for (const QString& name : subdirs)
        current->addChild(make(QDir(Working).filePath(name), name, folder));
    DirectoryListBox1->expandAll();
    // The previously selected path is reselected if it is still listed, otherwise the working
    // folder itself.
    QTreeWidgetItem* select = current;
    for (QTreeWidgetItemIterator i(DirectoryListBox1); *i; ++i)
        if ((*i)->data(0, Qt::UserRole).toString() == selected)
            select = *i;
    DirectoryListBox1->setCurrentItem(select);
    DirectoryListBox1->scrollToItem(select);
    // Sets the folder cap flag shown by UpdateStatus.
    DirsCapped = skipped > 0;
    UpdateStatus();
}

void TfrmListView::ReadFiles() {
    QSet<QString> checked;
    // File checks are kept by bare name, since the list always shows one folder.
    for (const QString& p : CheckedFiles())
        checked.insert(QFileInfo(p).fileName());
    const QListWidgetItem* selectedItem = ListBoxLocFiles->currentItem();
    const QString selected = selectedItem ? selectedItem->text() : QString();
    // Blocks currentItemChanged while the list is rebuilt, so clearing and refilling does not
    // overwrite the path edit.
    const QSignalBlocker block(ListBoxLocFiles);
    ListBoxLocFiles->clear();
    const QStringList filters = NameFilters(FileMask);
    // System includes special files such as sockets; hidden files appear only when a filter starts
    // with '.', e.g. the mask ".*".
    QDir::Filters filter = QDir::Files | QDir::System;
    for (const QString& f : filters)
        if (f.startsWith(u'.'))
            filter |= QDir::Hidden;
    QDirIterator it(Working, filters, filter);
    QStringList names;
    int skipped = 0;
    while (it.hasNext()) {
        it.next();
        // As with folders, the cap applies before sorting, in iteration order.
        if (names.size() < MaxRows)
            names << it.fileName();
        else
            ++skipped;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(Icons().icon(QFileInfo(QDir(Working).filePath(name))), name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(name) ? Qt::Checked : Qt::Unchecked);
        ListBoxLocFiles->addItem(item);
        // The previously selected name is made current again without the edit changing, because
        // signals are blocked.
        if (name == selected)
            ListBoxLocFiles->setCurrentItem(item);
    }
    FilesCapped = skipped > 0;
    UpdateStatus();
}

void TfrmListView::UpdateStatus() {
    QStringList parts;
    if (DirsCapped)
        parts << QStringLiteral("Only the first %1 folders are listed.").arg(MaxRows);
    if (FilesCapped)
        parts << QStringLiteral("Only the first %1 files are listed; type a mask to narrow the list.").arg(MaxRows);
    // Both notes share one line; the label hides when neither cap was hit.
    StatusLabel->setText(parts.join(u' '));
    StatusLabel->setVisible(!parts.isEmpty());
}

QStringList TfrmListView::CheckedDirs() const {
    QStringList out;
    for (QTreeWidgetItemIterator i(DirectoryListBox1); *i; ++i)
        if ((*i)->checkState(0) == Qt::Checked)
            out << (*i)->data(0, Qt::UserRole).toString();
    return out;
}

QStringList TfrmListView::CheckedFiles() const {
    QStringList out;
    for (int i = 0; i < ListBoxLocFiles->count(); ++i)
        if (ListBoxLocFiles->item(i)->checkState() == Qt::Checked)
            out << QDir(Working).filePath(ListBoxLocFiles->item(i)->text());
    return out;
}

bool TfrmListView::SelectDir(const QString& path) {
    for (QTreeWidgetItemIterator i(DirectoryListBox1); *i; ++i)
        if ((*i)->data(0, Qt::UserRole).toString() == QDir::cleanPath(path)) {
            DirectoryListBox1->setCurrentItem(*i);
            return true;
        }
    return false;
}

bool TfrmListView::SelectFile(const QString& name) {
    // Exact, case-sensitive match; the first match becomes current, which also copies its name
    // into the path edit.
    const auto items = ListBoxLocFiles->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (items.isEmpty())
        return false;
    ListBoxLocFiles->setCurrentItem(items.first());
    return true;
}

QString TfrmListView::SelectedDir() const {
    const QTreeWidgetItem* item = DirectoryListBox1->currentItem();
    // Full path from the item's data, or "" with no selection.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QString TfrmListView::SelectedFile() const {
    const QListWidgetItem* item = ListBoxLocFiles->currentItem();
    // Full path in the working folder, or "" with no selection.
    return item ? QDir(Working).filePath(item->text()) : QString();
}

// Enter in the path edit: a folder moves the lower pane there, a mask filters the file
// list, a file name selects that file (in its folder).
void TfrmListView::LocalDirEditEnter() {
    const QString text = LocalDirEdit->text().trimmed();
    if (text.isEmpty())
        return;
    Reported([&] {
        // Relative text is resolved against the working folder, so "sub" or ".." work.
        const QString path = FileOps::Resolve(Working, text);
        if (QFileInfo(path).isDir()) {
            ChangeWorkingDir(path);
            return;
        }
        const QString folder = QFileInfo(path).path();
        const QString name = QFileInfo(path).fileName();
        if (IsMask(name)) {
            if (!QFileInfo(folder).isDir())
                throw EInOutError(QStringLiteral("\"%1\" is not a folder.").arg(folder));
            FileMask = name;
            // ChangeWorkingDir reads the files under the new mask itself; otherwise only the file
            // list is re-read.
            if (folder != Working)
                ChangeWorkingDir(folder);
            else
                ReadFiles();
            // Puts the bare mask back into the edit after it held the typed text.
            LocalDirEdit->setText(FileMask);
            return;
        }
        // exists() is false for a dangling link, so links are accepted by the second test.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            throw EInOutError(QStringLiteral("\"%1\" does not exist.").arg(path));
        // A file in another folder moves the lower pane there before selecting it.
        if (folder != Working)
            ChangeWorkingDir(folder);
        if (!SelectFile(name)) {
            // A file the mask hides: show every file so it can be selected.
            FileMask = QStringLiteral("*.*");
            ReadFiles();
            SelectFile(name);
        }
    });
}
