#pragma once
// Names of entries in the Favorites folder: what a user may type, and how a page title
// or an imported name becomes a file name.
#include <QHash>
#include <QSet>
#include <QString>

namespace datamgr {

// Bytes a file name may take (the name limit of common file systems).
constexpr int MaxFileNameBytes = 255;

// Drops a typed ".url" suffix (any letter case): "News.url" gives "News".
QString WithoutUrlSuffix(const QString& name);

// Checks a name typed for a shortcut (shortcut = true; ".url" is added to it, a typed
// ".url" is not doubled) or a folder. Returns "" when the name can be used as it is,
// otherwise why not ("The name must not contain \"/\".", ...). Blanks around the name
// are not part of it (the caller trims).
QString NameProblem(const QString& name, bool shortcut);

// A usable name made from any text (a page title, an imported name): control characters
// dropped, "/" and "\" turned into "-", blanks folded, a leading dot removed, cut to the
// file-name limit (".url" included for shortcuts); fallback when nothing is left.
QString SafeName(const QString& text, bool shortcut, const QString& fallback = QStringLiteral("Untitled"));

// The names already used in one folder, compared without regard to letter case.
struct TNameSet {
    QSet<QString> Taken;             // lower-case file names
    QHash<QString, int> NextNumber;  // lower-case name -> next " (n)" to try
};

// The file name for an entry called name in a folder: name, else "name (2)",
// "name (3)", ... (".url" added for shortcuts). The chosen name is added to names.
QString UniqueFileName(const QString& name, bool shortcut, TNameSet& names);

} // namespace datamgr
