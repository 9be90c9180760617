/*
 * Dialog for reorganising the Favorites: a TFavoriteFolderTree beside buttons for creating a
 * folder, renaming, moving and deleting. Each handler follows the same pattern. It reads the
 * tree's selection, rechecks it with favorites.Contains, asks the user through prompts and calls
 * the matching TFavorites operation. It then refills the tree, reselects the affected path and
 * emits Changed. An Exception from TFavorites is shown as a warning instead. ChooseFolder is a
 * replaceable function member whose default is chooseFolderDialog.
 */
#include "datamgr/OrganizeFavoritesDialog.h"

#include "datamgr/FavoriteFolderTree.h"
#include "datamgr/FavoriteNames.h"
#include "platform/Errors.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace datamgr {

TOrganizeFavoritesDialog::TOrganizeFavoritesDialog(const TFavorites& f, const TPrompts& p, QWidget* parent)
    : QDialog(parent), favorites(f), prompts(p) {
    setObjectName(QStringLiteral("OrganizeFavoritesDialog"));
    setWindowTitle(QStringLiteral("Organize Favorites"));
    tvFavorites = new TFavoriteFolderTree(favorites, true, this);
    tvFavorites->setObjectName(QStringLiteral("tvFavorites"));
    // Makes a push button parented to the dialog, with its object name set.
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnCreateFolder = button("btnCreateFolder", QStringLiteral("Create Folder"));
    btnRename = button("btnRename", QStringLiteral("Rename"));
    btnMove = button("btnMove", QStringLiteral("Move to Folder..."));
    btnDelete = button("btnDelete", QStringLiteral("Delete"));
    btnClose = button("btnClose", QStringLiteral("Close"));

    auto* hint = new QLabel(QStringLiteral("To create a new folder, click Create Folder. To rename, move or delete an "
                                           "item, select it and click Rename, Move to Folder or Delete."),
                            this);
    hint->setWordWrap(true);
    auto* side = new QVBoxLayout;
    side->addWidget(hint);
    auto* grid = new QGridLayout;
    grid->addWidget(btnCreateFolder, 0, 0);
    grid->addWidget(btnRename, 0, 1);
    grid->addWidget(btnMove, 1, 0);
    grid->addWidget(btnDelete, 1, 1);
    side->addLayout(grid);
    side->addStretch(1);
    side->addWidget(btnClose, 0, Qt::AlignRight);
    auto* row = new QHBoxLayout(this);
    row->addLayout(side, 2);
    row->addWidget(tvFavorites, 3);
    resize(560, 380);

    // The default target chooser; it can be replaced.
    ChooseFolder = [this](QString& folder) { return chooseFolderDialog(folder); };
    connect(btnCreateFolder, &QPushButton::clicked, this, &TOrganizeFavoritesDialog::btnCreateFolderClick);
    connect(btnRename, &QPushButton::clicked, this, &TOrganizeFavoritesDialog::btnRenameClick);
    connect(btnMove, &QPushButton::clicked, this, &TOrganizeFavoritesDialog::btnMoveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TOrganizeFavoritesDialog::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The enabled state of Rename, Move and Delete follows the current tree item.
    connect(tvFavorites, &QTreeWidget::currentItemChanged, this, &TOrganizeFavoritesDialog::updateButtons);
    updateButtons();
}

void TOrganizeFavoritesDialog::updateButtons() {
    // The Favorites folder itself is neither renamed, moved nor deleted.
    const bool entry = favorites.Contains(tvFavorites->SelectedPath(), true);
    btnRename->setEnabled(entry);
    btnMove->setEnabled(entry);
    btnDelete->setEnabled(entry);
}

void TOrganizeFavoritesDialog::btnCreateFolderClick() {
    // Starts empty; a cancelled query creates nothing.
    QString name;
    if (!prompts.InputQuery(this, QStringLiteral("Create Folder"), QStringLiteral("Folder name:"), name))
        return;
    try {
        // The new folder goes into the selected folder, and MakeFolder returns its path so that it
        // can be selected.
        const QString path = favorites.MakeFolder(tvFavorites->SelectedFolder(), name);
        tvFavorites->Fill();
        tvFavorites->SelectPath(path);
        emit Changed();
    } catch (const Exception& e) {
        prompts.Warn(this, windowTitle(), e.Message);
    }
}

void TOrganizeFavoritesDialog::btnRenameClick() {
    const QString path = tvFavorites->SelectedPath();
    // Rechecked because these handlers are public and can be called while the buttons are
    // disabled.
    if (!favorites.Contains(path, true))
        return;
    const bool folder = tvFavorites->SelectedIsFolder();
    // A folder's name is offered as it stands; a shortcut's file name passes through
    // WithoutUrlSuffix first.
    QString name = folder ? QFileInfo(path).fileName() : WithoutUrlSuffix(QFileInfo(path).fileName());
    if (!prompts.InputQuery(this, QStringLiteral("Rename"), QStringLiteral("New name:"), name))
        return;
    try {
        // Rename returns the new path, which is selected once the tree is refilled.
        const QString renamed = favorites.Rename(path, name);
        tvFavorites->Fill();
        tvFavorites->SelectPath(renamed);
        emit Changed();
    } catch (const Exception& e) {
        prompts.Warn(this, windowTitle(), e.Message);
    }
}

void TOrganizeFavoritesDialog::btnMoveClick() {
    const QString path = tvFavorites->SelectedPath();
    if (!favorites.Contains(path, true))
        return;
    // The chooser starts at the folder that currently holds the item.
    QString target = QFileInfo(path).absolutePath();
    if (!ChooseFolder(target))
        return;
    try {
        const QString moved = favorites.Move(path, target);
        tvFavorites->Fill();
        tvFavorites->SelectPath(moved);
        emit Changed();
    } catch (const Exception& e) {
        prompts.Warn(this, windowTitle(), e.Message);
    }
}

void TOrganizeFavoritesDialog::btnDeleteClick() {
    const QString path = tvFavorites->SelectedPath();
    if (!favorites.Contains(path, true))
        return;
    const bool folder = tvFavorites->SelectedIsFolder();
    const QString name = folder ? QFileInfo(path).fileName() : WithoutUrlSuffix(QFileInfo(path).fileName());
    const QString question =
        folder ? QStringLiteral("Delete the folder \"%1\" and the %2 entries it holds?").arg(name).arg(TFavorites::CountEntries(path))
               : QStringLiteral("Delete the favorite \"%1\"?").arg(name);
    if (!prompts.Confirm(this, windowTitle(), question))
        return;
    try {
        if (folder)
            favorites.RemoveFolder(path);
        else
            favorites.DeleteShortcut(path);
        tvFavorites->Fill();
        // Afterwards the folder that held the deleted item is selected.
        tvFavorites->SelectPath(QFileInfo(path).absolutePath());
        emit Changed();
    } catch (const Exception& e) {
        // The tree is refilled even after a failure so that it matches what is on disk.
        tvFavorites->Fill();
        prompts.Warn(this, windowTitle(), e.Message);
    }
}

bool TOrganizeFavoritesDialog::chooseFolderDialog(QString& folder) {
    // A modal dialog on the stack; the tree and buttons are its children and go away with it.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Browse for Folder"));
    auto* tree = new TFavoriteFolderTree(favorites, false, &dialog);
    // Preselects the folder passed in, which is the item's current folder.
    tree->SelectPath(folder);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* column = new QVBoxLayout(&dialog);
    column->addWidget(new QLabel(QStringLiteral("Select the folder to move the item to:"), &dialog));
    column->addWidget(tree);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // folder is overwritten only when the user accepts.
    folder = tree->SelectedFolder();
    return true;
}

} // namespace datamgr
