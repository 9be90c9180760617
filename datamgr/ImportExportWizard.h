#pragma once
// "Import/Export Favorites": imports a bookmark file exported by any mainstream browser
// into a folder of the Favorites, or exports the Favorites to such a file.
#include "datamgr/FavoritePrompts.h"
#include "datamgr/Favorites.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace datamgr {

class TFavoriteFolderTree;

class TImportExportWizard : public QDialog {
    Q_OBJECT
public:
    TImportExportWizard(const TFavorites& favorites, const QString& appTitle, const TPrompts& prompts,
                        QWidget* parent = nullptr);

    QRadioButton* rbImport;
    QRadioButton* rbExport;
    QLineEdit* edFile;
    QPushButton* btnBrowse;
    TFavoriteFolderTree* tvFolder; // the folder an import goes into
    QPushButton* btnStart;
    QPushButton* btnClose;
    QProgressBar* pbProgress;
    QLabel* lblResult;

    // Does what is chosen; the outcome is in lblResult and is also shown as a message.
    // Returns true on success.
    bool btnStartClick();
    void btnBrowseClick();

    // Chooses the file for "Browse..." (open or save); the file dialog unless replaced.
    std::function<QString(bool forImport, const QString& current)> ChooseFile;

signals:
    void Changed();

private:
    void updateControls();
    TFavorites favorites;
    QString appTitle;
    const TPrompts& prompts;
    bool running = false;
};

} // namespace datamgr
