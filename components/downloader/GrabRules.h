#pragma once
// The rules of a site grab that need no network: which content is stored, which links
// are followed, and where a resource is stored.
#include <QFlags>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

enum TclGrabOption { gaGrabAll = 1, gaGrabImages = 2, gaGrabData = 4 };
Q_DECLARE_FLAGS(TclGrabOptions, TclGrabOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TclGrabOptions)

// True when a response with this status and content type is stored: status below 400,
// and every type with gaGrabAll, else "html" always, "image" with gaGrabImages and
// "application" with gaGrabData.
bool ShouldStore(TclGrabOptions options, long status, const QString& contentType);

// The local file of an address (lower-cased as the item carries it): the address's
// decoded path reduced to a safe relative path inside folder; a path naming a folder
// ("/" or "/docs/") gets "index.htm". A query is kept in the name, made safe, before the
// extension ("p.php?id=1" gives "p@id=1.php"), so addresses that differ in it get
// different files. Empty when folder is empty or no file inside it fits.
QString LocalFileFor(const QString& folder, const QString& url);

// Makes file one that no earlier item of the grab uses: when claimed (compared without
// regard to letter case) already holds it, " (2)", " (3)", ... goes before the
// extension. The name returned is added to claimed.
QString ClaimLocalFile(QSet<QString>& claimed, const QString& file);

// The "href" of every "a" and the "src" of every "img" in an HTML document, in order;
// only the first MaxScannedHtml bytes are looked at. The parsed tree of dense markup takes
// some fifty times its text, so this bounds the memory of a scan to about 100 MB; the
// whole page is still stored.
constexpr qsizetype MaxScannedHtml = 2 * 1024 * 1024;
QList<QString> ExtractLinks(const QByteArray& html);

// Whether two addresses are on the same site: both http or https, with the same scheme,
// host (letter case aside) and port (the scheme's default when none is given).
bool SameSite(const QUrl& url, const QUrl& root);

// Whether a link found in a page of level parentLevel becomes an item: a maximum of 0
// sets no depth limit, else the new level must stay below it; the link text holds no
// "#"; the address is on the root's site. Duplicates are checked apart.
bool FollowLink(const QString& linkText, const QUrl& resolved, const QUrl& root, int parentLevel,
                int maxNestLevel);

// A redirect is followed only to the root's site.
bool FollowRedirect(const QUrl& target, const QUrl& root);
