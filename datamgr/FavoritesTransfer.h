#pragma once
// Export of the Favorites folder to a bookmark page and import of a bookmark file into
// it. Both the export page "newbook.htm" and the import/export wizard use these.
#include "components/bookmarks/BookmarkFile.h"

#include <QString>
#include <functional>

namespace datamgr {

class TFavorites;

// Folders deeper than this below the Favorites folder are not made by an import; their
// entries go into the deepest folder made (paths stay far below the system's limit).
constexpr int MaxImportDepth = 16;

// The Favorites tree read from disk: folders and shortcuts, folders before shortcuts,
// each sorted by name; symbolic links to folders are not followed. At most
// bookmarks::MaxBookmarkEntries entries (more: EInOutError).
bookmarks::TBookmarkTree ReadFavoritesTree(const TFavorites& favorites);

// The page "newbook.htm": "<!-- Made with <appTitle> -->", "Exported Favorites".
QByteArray FavoritesExportPage(const TFavorites& favorites, const QString& appTitle);
// Writes the export page to path atomically (EInOutError on failure).
void ExportFavorites(const TFavorites& favorites, const QString& path, const QString& appTitle);
// Writes a bookmark file for other browsers (with the bookmark doctype) atomically.
void ExportBookmarkFile(const TFavorites& favorites, const QString& path, const QString& appTitle);

struct TImportResult {
    int Links = 0;    // shortcuts written
    int Folders = 0;  // folders made
    int Flattened = 0; // folders nested too deep, merged into their parent
    int Skipped = 0;   // links without a usable address
};

// Imports a parsed bookmark file into folder (inside the Favorites folder): every name
// made safe, duplicates named " (2)", " (3)", ... Names taken by existing entries are
// kept; nothing existing is overwritten. progress(done, total) is called now and then.
// A failure (EInOutError) stops the import; what was written stays.
TImportResult ImportBookmarks(const TFavorites& favorites, const QString& folder, const bookmarks::TBookmarkParse& parsed,
                              const std::function<void(int, int)>& progress = {});

} // namespace datamgr
