/*
 * Writes a new .url shortcut into the Favorites folder. The name box starts from the page title,
 * or from the address when there is no title; the folder tree picks where the shortcut goes. OK
 * validates the name, asks before replacing an existing shortcut and then calls TFavorites::Add.
 * The tree works on the dialog's own copy of TFavorites, and its selection decides both where New
 * Folder creates a folder and where OK writes. Every question and warning goes through the
 * TPrompts callbacks, so they can be answered without real message boxes.
 */
#include "datamgr/AddFavoriteDialog.h"

#include "datamgr/FavoriteFolderTree.h"
#include "datamgr/FavoriteNames.h"
#include "platform/Errors.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace datamgr {

TAddFavoriteDialog::TAddFavoriteDialog(const TFavorites& f, const QString& title, const QString& address,
                                       const QString& startFolder, const TPrompts& p, QWidget* parent)
    : QDialog(parent), favorites(f), url(address), prompts(p) {
    setObjectName(QStringLiteral("AddFavoriteDialog"));
    setWindowTitle(QStringLiteral("Add Favorite"));
    // The suggested name has slashes and control characters made harmless and any ".url" dropped;
    // an empty result becomes "Untitled".
    edName = new QLineEdit(SafeName(title.isEmpty() ? address : title, true), this);
    edName->setObjectName(QStringLiteral("edName"));
    // The tree keeps a reference to the member copy, which lives as long as the dialog; false
    // means folders only.
    tvFolders = new TFavoriteFolderTree(favorites, false, this);
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->SelectPath(startFolder);
    btnNewFolder = new QPushButton(QStringLiteral("New Folder..."), this);
    btnNewFolder->setObjectName(QStringLiteral("btnNewFolder"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // Plain text, so markup characters in the address are shown as typed.
    auto* address_ = new QLabel(url, this);
    address_->setTextFormat(Qt::PlainText);
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address_->setWordWrap(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    grid->addWidget(edName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Address:"), this), 1, 0);
    grid->addWidget(address_, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Create in:"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(tvFolders, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNewFolder);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 3);
    resize(420, 360);

    connect(btnNewFolder, &QPushButton::clicked, this, &TAddFavoriteDialog::btnNewFolderClick);
    connect(btnOK, &QPushButton::clicked, this, &TAddFavoriteDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edName->setFocus();
    edName->selectAll();
}

void TAddFavoriteDialog::btnNewFolderClick() {
    QString name;
    if (!prompts.InputQuery(this, QStringLiteral("New Folder"), QStringLiteral("Folder name:"), name))
        return;
    try {
        // The folder is created under the selected folder, then Fill re-reads the disk and selects
        // it, so OK writes into the new folder.
        const QString path = favorites.MakeFolder(tvFolders->SelectedFolder(), name);
        tvFolders->Fill();
        tvFolders->SelectPath(path);
    } catch (const Exception& e) {
        prompts.Warn(this, QStringLiteral("New Folder"), e.Message);
    }
}

void TAddFavoriteDialog::btnOKClick() {
    const QString name = edName->text().trimmed();
    // The name is checked here so a bad name gets its message before any disk access; Add checks
    // it again.
    if (const QString problem = NameProblem(name, true); !problem.isEmpty()) {
        prompts.Warn(this, windowTitle(), problem);
        return;
    }
    const QString folder = tvFolders->SelectedFolder();
    try {
        // Built the way Add builds it, so the Replace question concerns the very file Add would
        // write: "News.url" and "News" both give folder/News.url.
        const QString path = folder + QLatin1Char('/') + WithoutUrlSuffix(name) + QStringLiteral(".url");
        bool replace = false;
        if (QFileInfo::exists(path)) {
            if (!prompts.Confirm(this, windowTitle(),
                                 QStringLiteral("A favorite named \"%1\" exists already in this folder. Replace it?")
                                     .arg(WithoutUrlSuffix(name))))
                return;
            replace = true;
        }
        // Add still refuses when the existing entry is a folder or a link, even after Yes; created
        // is set only when Add succeeds, before accept closes the dialog.
        created = favorites.Add(folder, name, url, replace);
        accept();
    } catch (const Exception& e) {
        prompts.Warn(this, windowTitle(), e.Message);
    }
}

} // namespace datamgr
