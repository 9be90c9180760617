/*
 * Dialog that imports a bookmark file into a chosen Favorites folder, or exports the Favorites to
 * a bookmark file. The radio buttons pick the direction, edFile holds the file and tvFolder the
 * import target. btnStartClick runs the chosen transfer synchronously and keeps the window
 * painting through a progress callback. It reports the outcome in lblResult and again through
 * prompts. ChooseFile is a replaceable function member. The running flag guards against starting a
 * second transfer while one is in progress.
 */
#include "datamgr/ImportExportWizard.h"

#include "components/bookmarks/BookmarkFile.h"
#include "datamgr/FavoriteFolderTree.h"
#include "datamgr/FavoritesTransfer.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace datamgr {

TImportExportWizard::TImportExportWizard(const TFavorites& f, const QString& title, const TPrompts& p, QWidget* parent)
    : QDialog(parent), favorites(f), appTitle(title), prompts(p) {
    setObjectName(QStringLiteral("ImportExportWizard"));
    setWindowTitle(QStringLiteral("Import/Export Favorites"));
    rbImport = new QRadioButton(QStringLiteral("Import favorites from a bookmark file"), this);
    rbImport->setObjectName(QStringLiteral("rbImport"));
    rbExport = new QRadioButton(QStringLiteral("Export favorites to a bookmark file"), this);
    rbExport->setObjectName(QStringLiteral("rbExport"));
    rbImport->setChecked(true);
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    btnBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    tvFolder = new TFavoriteFolderTree(favorites, false, this);
    tvFolder->setObjectName(QStringLiteral("tvFolder"));
    btnStart = new QPushButton(QStringLiteral("Start"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    pbProgress = new QProgressBar(this);
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    // Plain text, so file names and error messages are never read as rich text.
    lblResult->setTextFormat(Qt::PlainText);
    lblResult->setWordWrap(true);

    auto* intro = new QLabel(QStringLiteral("Bookmark files in the common HTML format "
                                            "(\"NETSCAPE-Bookmark-file-1\") are read and written by every mainstream "
                                            "browser."),
                             this);
    intro->setWordWrap(true);
    auto* action = new QGroupBox(QStringLiteral("Choose an action to perform"), this);
    auto* actionColumn = new QVBoxLayout(action);
    actionColumn->addWidget(rbImport);
    actionColumn->addWidget(rbExport);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Bookmark file:"), this));
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(btnBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pbProgress, 1);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnClose);
    auto* column = new QVBoxLayout(this);
    column->addWidget(intro);
    column->addWidget(action);
    column->addLayout(fileRow);
    column->addWidget(new QLabel(QStringLiteral("Import into this folder:"), this));
    column->addWidget(tvFolder, 1);
    column->addWidget(lblResult);
    column->addLayout(buttons);
    resize(480, 460);

    // The default chooser opens a file for import and saves one for export. An empty field on
    // export starts at bookmark.htm in the home folder.
    ChooseFile = [this](bool forImport, const QString& current) {
        const QString filter = QStringLiteral("Bookmark files (*.htm *.html);;All files (*)");
        return forImport ? QFileDialog::getOpenFileName(this, QStringLiteral("Import Favorites"), current, filter)
                         : QFileDialog::getSaveFileName(this, QStringLiteral("Export Favorites"),
                                                        current.isEmpty() ? QDir::homePath() + QStringLiteral("/bookmark.htm") : current,
                                                        filter);
    };
    // Both radio buttons sit in one group box and exclude each other, so toggled on rbImport alone
    // fires for either choice.
    connect(rbImport, &QRadioButton::toggled, this, &TImportExportWizard::updateControls);
    connect(btnBrowse, &QPushButton::clicked, this, &TImportExportWizard::btnBrowseClick);
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Sets the folder tree's enabled state and the Start caption for the initial Import choice.
    updateControls();
}

void TImportExportWizard::updateControls() {
    // The target folder only matters for an import, and it is locked while a transfer runs.
    tvFolder->setEnabled(rbImport->isChecked() && !running);
    btnStart->setText(rbImport->isChecked() ? QStringLiteral("Import") : QStringLiteral("Export"));
}

void TImportExportWizard::btnBrowseClick() {
    // A cancelled chooser returns an empty string, which leaves the field unchanged.
    const QString chosen = ChooseFile(rbImport->isChecked(), edFile->text());
    if (!chosen.isEmpty())
        edFile->setText(chosen);
}

bool TImportExportWizard::btnStartClick() {
    // Refuses a second start while a transfer is still running.
    if (running)
        return false;
    const QString file = edFile->text().trimmed();
    const bool import = rbImport->isChecked();
    const QString caption = windowTitle();
    // Whitespace-only input counts as empty, and nothing is started.
    if (file.isEmpty()) {
        lblResult->setText(QStringLiteral("Choose a bookmark file first."));
        prompts.Warn(this, caption, lblResult->text());
        return false;
    }
    running = true;
    btnStart->setEnabled(false);
    updateControls();
    // Restored below on both the success path and the Exception path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    try {
        if (import) {
            pbProgress->setValue(0);
            const bookmarks::TBookmarkParse parsed = bookmarks::ReadBookmarkFile(file);
            const TImportResult r = ImportBookmarks(favorites, tvFolder->SelectedFolder(), parsed, [this](int done, int total) {
                // Scales to percent: done 400 of total 449 gives 89. A total of 0 shows 100 so the
                // division is never by zero.
                pbProgress->setValue(total > 0 ? done * 100 / total : 100);
                // Repaints the dialog during a long import while ignoring clicks and keys.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
            QString text = QStringLiteral("Imported %1 favorites and %2 folders.").arg(r.Links).arg(r.Folders);
            if (r.Flattened > 0)
                text += QStringLiteral(" %1 folders nested deeper than %2 levels were merged into their parent folder.")
                            .arg(r.Flattened)
                            .arg(MaxImportDepth);
            if (r.Skipped > 0)
                text += QStringLiteral(" %1 links without a usable address were left out.").arg(r.Skipped);
            lblResult->setText(text);
            // Refills the tree so that newly made folders show up, then tells listeners the
            // Favorites changed.
            tvFolder->Fill();
            emit Changed();
        } else {
            ExportBookmarkFile(favorites, file, appTitle);
            lblResult->setText(QStringLiteral("Your favorites have been exported to \"%1\".").arg(file));
        }
        pbProgress->setValue(100);
        ok = true;
    } catch (const Exception& e) {
        lblResult->setText(e.Message);
        // A failed import may already have written entries, so the tree is refilled and Changed is
        // emitted on failure too.
        if (import) {
            tvFolder->Fill();
            emit Changed();
        }
    }
    QApplication::restoreOverrideCursor();
    running = false;
    btnStart->setEnabled(true);
    updateControls();
    // The message box comes only after the controls are enabled again, so the dialog is usable
    // once it closes.
    if (ok)
        prompts.Inform(this, caption, lblResult->text());
    else
        prompts.Warn(this, caption, lblResult->text());
    return ok;
}

} // namespace datamgr
