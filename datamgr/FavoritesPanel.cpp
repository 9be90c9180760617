/*
 * Wires the side panel's Favorites tab to TFavorites and to the host window. The constructor
 * builds the toolbar, the list, its context menu and a hidden new-folder box, then points the list
 * at the folder the host reports. Every command calls syncFolder first because the host is asked
 * for the Favorites folder on each use, and the answer may change or become empty. Commands act on
 * the list's selection or on its CurrentFolder, report TFavorites exceptions through Prompts, and
 * end with a Refresh so the list matches the disk. Dialogs run through ExecDialog.
 */
#include "datamgr/FavoritesPanel.h"

#include "components/browser/EmbeddedWB.h"
#include "datamgr/AddFavoriteDialog.h"
#include "datamgr/FavoriteNames.h"
#include "datamgr/FavoritesListView.h"
#include "datamgr/FavoritesTransfer.h"
#include "datamgr/ImportExportWizard.h"
#include "datamgr/OrganizeFavoritesDialog.h"
#include "platform/Errors.h"
#include "components/skin/TextFit.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace datamgr {

TFavoritesPanel::TFavoritesPanel(TFavoritesHost h, QObject* parent) : QObject(parent), host(std::move(h)) {
    QTabWidget* pc = host.PageControl1;
    WidthByContents(pc, 209);
    pc->tabBar()->setMinimumHeight(30);
    // The host must supply pages 0 to 2 beforehand; QTabWidget::widget returns null for a missing
    // page, and page 0 is laid out below.
    tsFavorites = pc->widget(0);
    tsCookies = pc->widget(1);
    tsUtil = pc->widget(2);
    buildFavoritesTab();
    buildFolderBox();
    syncFolder();
}

void TFavoritesPanel::buildFavoritesTab() {
    auto* column = new QVBoxLayout(tsFavorites);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The buttons sit in a plain row: all four fit the panel's width.
    auto* bar = new QWidget(tsFavorites);
    bar->setObjectName(QStringLiteral("FavoritesBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    // An empty caption gives an icon-only button (Refresh, Close). The hint becomes the tooltip.
    auto button = [bar, row](const char* name, const QString& caption, QStyle::StandardPixmap icon, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(bar->style()->standardIcon(icon));
        b->setIconSize(QSize(16, 16));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        row->addWidget(b);
        return b;
    };
    AddBtn = button("AddBtn", QStringLiteral("Add"), QStyle::SP_FileDialogNewFolder, QStringLiteral("Add"));
    DeleteBtn = button("DeleteBtn", QStringLiteral("Delete"), QStyle::SP_TrashIcon, QStringLiteral("Delete"));
    row->addStretch(1);
    // Its handler is UpBtnClick, which returns the list to the top of the Favorites folder rather
    // than re-reading the folder now shown.
    UpBtn = button("UpBtn", QString(), QStyle::SP_BrowserReload, QStringLiteral("Refresh"));
    CloseBtn = button("CloseBtn", QString(), QStyle::SP_TitleBarCloseButton, QStringLiteral("Close Favorite Panel"));
    ListBox1 = new TFavoritesListView(tsFavorites);
    column->addWidget(bar);
    column->addWidget(ListBox1, 1);

    FavPopup = new QMenu(ListBox1);
    FavPopup->setObjectName(QStringLiteral("FavPopup"));
    // Each action's object name is its caption, so an action can be found by its menu text.
    auto entry = [this](const QString& caption, void (TFavoritesPanel::*handler)()) {
        QAction* a = FavPopup->addAction(caption);
        a->setObjectName(caption);
        connect(a, &QAction::triggered, this, handler);
    };
    entry(QStringLiteral("Add To Favorites"), &TFavoritesPanel::AddBtnClick);
    entry(QStringLiteral("Delete from Favorites"), &TFavoritesPanel::DeleteBtnClick);
    FavPopup->addSeparator();
    entry(QStringLiteral("Rename Favorite"), &TFavoritesPanel::Rename1Click);
    FavPopup->addSeparator();
    entry(QStringLiteral("Make new folder"), &TFavoritesPanel::Makenewfolder1Click);
    entry(QStringLiteral("Remove Folder"), &TFavoritesPanel::RemoveFolder1Click);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    // customContextMenuRequested gives viewport coordinates for a scroll area, so the menu is
    // mapped from the viewport to the screen.
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FavPopup->popup(ListBox1->viewport()->mapToGlobal(pos)); });

    connect(AddBtn, &QToolButton::clicked, this, &TFavoritesPanel::AddBtnClick);
    connect(DeleteBtn, &QToolButton::clicked, this, &TFavoritesPanel::DeleteBtnClick);
    connect(UpBtn, &QToolButton::clicked, this, &TFavoritesPanel::UpBtnClick);
    connect(CloseBtn, &QToolButton::clicked, this, &TFavoritesPanel::CloseBtnClick);
    // Only the address is forwarded; the shortcut's path is dropped.
    connect(ListBox1, &TFavoritesListView::OpenFavorite, this, [this](const QString& url) { OpenFavorite(url); });
}

void TFavoritesPanel::buildFolderBox() {
    // The box is a child of the main window, not of the panel, so it floats over the client area.
    // It stays hidden until Makenewfolder1Click.
    GroupBoxFolder = new QGroupBox(QStringLiteral("Make new folder"), host.Window);
    GroupBoxFolder->setObjectName(QStringLiteral("GroupBoxFolder"));
    SizeByText(GroupBoxFolder, QSize(361, 121));
    GroupBoxFolder->setAutoFillBackground(true);
    auto* label = new QLabel(QStringLiteral("Enter name of new folder:"), GroupBoxFolder);
    Foldertxt = new QLineEdit(GroupBoxFolder);
    Foldertxt->setObjectName(QStringLiteral("Foldertxt"));
    FolderOKbtn = new QPushButton(QStringLiteral("OK"), GroupBoxFolder);
    FolderOKbtn->setObjectName(QStringLiteral("FolderOKbtn"));
    FolderCancelbtn = new QPushButton(QStringLiteral("Cancel"), GroupBoxFolder);
    FolderCancelbtn->setObjectName(QStringLiteral("FolderCancelbtn"));
    auto* column = new QVBoxLayout(GroupBoxFolder);
    column->addWidget(label);
    column->addWidget(Foldertxt);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FolderOKbtn);
    buttons->addWidget(FolderCancelbtn);
    column->addLayout(buttons);
    GroupBoxFolder->hide();
    // Lets eventFilter turn Enter and Escape in the name field into OK and Cancel.
    Foldertxt->installEventFilter(this);
    connect(FolderOKbtn, &QPushButton::clicked, this, &TFavoritesPanel::FolderOKbtnClick);
    connect(FolderCancelbtn, &QPushButton::clicked, this, &TFavoritesPanel::FolderCancelbtnClick);
}

QString TFavoritesPanel::GetFavoritesFolder() const {
    return host.GetFavoritesFolder ? host.GetFavoritesFolder() : QString();
}

// A fresh TFavorites is built from the host's current answer on every call.
TFavorites TFavoritesPanel::Favorites() const { return TFavorites(GetFavoritesFolder()); }

bool TFavoritesPanel::syncFolder() {
    const TFavorites now = Favorites();
    // The list is reset only when the root changes, so the shown folder and selection survive
    // repeated commands. SetFavorites always jumps to the top.
    if (now.Root() != ListBox1->Favorites().Root())
        ListBox1->SetFavorites(now);
    return now.Known();
}

bool TFavoritesPanel::PanelShown() const { return !host.PageControl1->isHidden(); }

void TFavoritesPanel::ToolBtnFavoritesClick() {
    if (PanelShown()) {
        host.PageControl1->hide();
        if (host.Splitter1)
            host.Splitter1->setHandleWidth(0);
    } else {
        host.PageControl1->show();
        if (host.Splitter1) {
            host.Splitter1->setHandleWidth(3);
            // The panel keeps its width; the tab set takes the rest.
            const int width = host.PageControl1->width();
            // Example: a 1000-pixel splitter with a 209-pixel panel gives sizes 209 and 788, the 3
            // pixels going to the handle.
            host.Splitter1->setSizes({width, qMax(0, host.Splitter1->width() - width - 3)});
        }
        // Only refreshed when the folder is known; otherwise the list keeps its last state.
        if (syncFolder())
            ListBox1->Refresh();
    }
}

void TFavoritesPanel::CloseBtnClick() {
    host.PageControl1->hide();
    if (host.Splitter1)
        host.Splitter1->setHandleWidth(0);
}

void TFavoritesPanel::AddBtnClick() {
    TEmbeddedWB* browser = host.ActiveBrowser ? host.ActiveBrowser() : nullptr;
    // Without a known folder or an active browser the command returns without a message.
    if (!syncFolder() || !browser)
        return;
    const QString url = browser->LocationURL();
    if (url.isEmpty()) {
        Prompts.Warn(host.Window, QStringLiteral("Add Favorite"), QStringLiteral("There is no page to add."));
        return;
    }
    // The dialog receives the page's title and address, and the shown folder as its starting
    // folder.
    TAddFavoriteDialog dialog(ListBox1->Favorites(), browser->LocationName(), url, ListBox1->CurrentFolder(), Prompts,
                              host.Window);
    ExecDialog(dialog);
    // The list is refreshed whatever the dialog returned, since it may have written files.
    ListBox1->Refresh();
}

void TFavoritesPanel::DeleteBtnClick() {
    TFavoriteEntry entry;
    if (!syncFolder() || !ListBox1->SelectedEntry(entry))
        return;
    try {
        // DeleteShortcut refuses folders; its message is shown, and Remove Folder is the way to
        // remove those.
        ListBox1->Favorites().DeleteShortcut(entry.Path);
    } catch (const Exception& e) {
        Prompts.Warn(host.Window, QStringLiteral("Delete from Favorites"), e.Message);
    }
    ListBox1->Refresh();
}

void TFavoritesPanel::Rename1Click() {
    TFavoriteEntry entry;
    if (!syncFolder() || !ListBox1->SelectedEntry(entry))
        return;
    QString name;
    if (!Prompts.InputQuery(host.Window, QStringLiteral("Rename file"), QStringLiteral("New file name?"), name))
        return;
    // The trimmed name is checked before anything touches the disk; any problem text is shown and
    // nothing is renamed.
    if (const QString problem = NameProblem(name.trimmed(), !entry.IsFolder); !problem.isEmpty()) {
        Prompts.Warn(host.Window, QStringLiteral("Rename file"), problem);
        return;
    }
    try {
        const QString renamed = ListBox1->Favorites().Rename(entry.Path, name);
        ListBox1->Refresh();
        const QList<QTreeWidgetItem*> items =
            ListBox1->findItems(entry.IsFolder ? QFileInfo(renamed).fileName() : WithoutUrlSuffix(QFileInfo(renamed).fileName()),
                                Qt::MatchExactly);
        if (!items.isEmpty())
            ListBox1->setCurrentItem(items.first());
    } catch (const Exception&) {
        // The exception's own message is not shown. The list is refreshed so it reflects whatever
        // now exists on disk.
        Prompts.Warn(host.Window, QStringLiteral("Rename file"), QStringLiteral("Error renaming file!"));
        ListBox1->Refresh();
    }
    ListBox1->viewport()->update();
}

void TFavoritesPanel::Makenewfolder1Click() {
    if (!syncFolder())
        return;
    GroupBoxFolder->show();
    // CenterInClient is optional; without it the box stays where it was.
    if (host.CenterInClient)
        host.CenterInClient(GroupBoxFolder);
    GroupBoxFolder->raise();
    // The field is cleared on each opening so that an earlier name does not carry over.
    Foldertxt->clear();
    Foldertxt->setFocus();
}

void TFavoritesPanel::FolderOKbtnClick() {
    if (!syncFolder())
        return;
    try {
        // The folder is made inside the folder the list shows, not inside a selected folder.
        ListBox1->Favorites().MakeFolder(ListBox1->CurrentFolder(), Foldertxt->text());
    } catch (const Exception& e) {
        // The box stays open so that the name can be corrected.
        Prompts.Warn(host.Window, QStringLiteral("Make new folder"), e.Message);
        Foldertxt->setFocus();
        return;
    }
    ListBox1->Refresh();
    // The box hides only after a successful create.
    GroupBoxFolder->hide();
}

void TFavoritesPanel::FolderCancelbtnClick() { GroupBoxFolder->hide(); }

bool TFavoritesPanel::eventFilter(QObject* watched, QEvent* event) {
    // FoldertxtKeyPress: Enter is OK, Escape is Cancel.
    if (watched == Foldertxt && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FolderOKbtnClick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            FolderCancelbtnClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TFavoritesPanel::RemoveFolder1Click() {
    TFavoriteEntry entry;
    if (!syncFolder() || !ListBox1->SelectedEntry(entry))
        return;
    const QString caption = QStringLiteral("Remove Folder");
    if (!entry.IsFolder) {
        Prompts.Warn(host.Window, caption, QStringLiteral("\"%1\" is not a folder.").arg(entry.Caption));
        return;
    }
    // Nested entries count too, and links count without being followed: a folder with two
    // shortcuts and a sub-folder holding one more gives 4.
    const int count = TFavorites::CountEntries(entry.Path);
    if (!Prompts.Confirm(host.Window, caption,
                         QStringLiteral("Remove the folder \"%1\" and the %2 entries it holds?").arg(entry.Caption).arg(count)))
        return;
    try {
        ListBox1->Favorites().RemoveFolder(entry.Path);
    } catch (const Exception& e) {
        Prompts.Warn(host.Window, caption, e.Message);
    }
    ListBox1->Refresh();
}

void TFavoritesPanel::UpBtnClick() {
    syncFolder();
    ListBox1->Reload();
}

void TFavoritesPanel::OpenFavorite(const QString& url) {
    const QString scheme = QUrl(url).scheme().toLower();
    // The scheme is lowercased, so "JavaScript:" also asks first. The address shown in the
    // question is cut to 500 characters.
    if (scheme == QLatin1String("javascript") || scheme == QLatin1String("vbscript") || scheme == QLatin1String("file")) {
        const QString what = scheme == QLatin1String("file") ? QStringLiteral("opens a local file")
                                                               : QStringLiteral("runs a script in the page");
        if (!Prompts.Confirm(host.Window, QStringLiteral("Favorites"),
                             QStringLiteral("This favorite %1:\n%2\n\nOpen it?").arg(what, url.left(500))))
            return;
    }
    // The active browser comes first, then a new tab; with neither available nothing opens.
    if (TEmbeddedWB* browser = host.ActiveBrowser ? host.ActiveBrowser() : nullptr)
        browser->Navigate(url);
    else if (host.OpenInNewTab)
        host.OpenInNewTab(url);
}

void TFavoritesPanel::ExportFavorites1Click() {
    const QString path = host.ExeDir + QStringLiteral("/newbook.htm");
    try {
        // Uses Favorites() directly rather than syncFolder, so the list is not re-pointed by an
        // export.
        ExportFavorites(Favorites(), path, host.AppTitle);
    } catch (const Exception& e) {
        Prompts.Warn(host.Window, QStringLiteral("Export Favorites"), e.Message);
        return;
    }
    Prompts.Inform(host.Window, QStringLiteral("Export Favorites"),
                   QStringLiteral("Your favorites have been exported to successfully!\nThe file name is: ") + path);
    if (!host.OpenInNewTab)
        return;
    // The blank tab is opened first so that ActiveBrowser then returns it, since the host makes a
    // new tab active, and the exported page loads there.
    host.OpenInNewTab(QStringLiteral("about:blank"));
    if (TEmbeddedWB* browser = host.ActiveBrowser ? host.ActiveBrowser() : nullptr)
        browser->Go(path);
}

void TFavoritesPanel::ImportExportFavorites1Click() {
    // Unlike the toolbar commands, the wizard and the organizer explain why they refuse when the
    // folder is unknown.
    if (!syncFolder()) {
        Prompts.Warn(host.Window, QStringLiteral("Import/Export Favorites"), QStringLiteral("The Favorites folder is not known."));
        return;
    }
    TImportExportWizard wizard(ListBox1->Favorites(), host.AppTitle, Prompts, host.Window);
    ExecDialog(wizard);
    ListBox1->Refresh();
}

void TFavoritesPanel::FavoritesOrganizer1Click() {
    if (!syncFolder()) {
        Prompts.Warn(host.Window, QStringLiteral("Favorites Organizer"), QStringLiteral("The Favorites folder is not known."));
        return;
    }
    TOrganizeFavoritesDialog dialog(ListBox1->Favorites(), Prompts, host.Window);
    ExecDialog(dialog);
    ListBox1->Refresh();
}

} // namespace datamgr
