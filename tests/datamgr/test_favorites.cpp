// The Favorites folder core over a temporary folder: names, the shown-folder commands,
// refusals, and removal of trees that hold links.
#include "datamgr/FavoriteNames.h"
#include "datamgr/Favorites.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace datamgr;

namespace {
// A failed open records the failure and returns from this helper only, so the calling test keeps
// running and fails later at its own checks.
void touch(const QString& path, const QByteArray& data = "x") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}
// Adds a trailing slash to folder captions so that one list comparison checks both the order and
// the kind of each entry. For example, a folder "Sub" and a shortcut "News" give {"Sub/", "News"}.
QStringList captions(const QList<TFavoriteEntry>& entries) {
    QStringList out;
    for (const TFavoriteEntry& e : entries)
        out << (e.IsFolder ? e.Caption + QLatin1Char('/') : e.Caption);
    return out;
}
} // namespace

// Every test function works on its own numbered folder inside one temporary directory, which lives
// as long as the test object.
class TestFavorites : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString root;
    // Starts with an empty root until init replaces it. As outsideRefused checks, such an object
    // lists nothing and refuses to make folders.
    TFavorites fav{QString()};
    // Counts init calls so that each test gets a distinct folder (Favorites1, Favorites2, …) and
    // never sees entries left by an earlier test.
    int run = 0;

private slots:
    void init() {
        // Qt Test calls init before each test function, and the prefix increment makes the first
        // folder Favorites1.
        root = tmp.filePath(QStringLiteral("Favorites%1").arg(++run));
        QDir().mkpath(root);
        // Replaces the whole object, so paths taken from an earlier test's root mean nothing here.
        fav = TFavorites(root);
    }

    // Each row gives a typed name, whether it is checked as a shortcut (which adds ".url" on
    // disk), and whether it should be accepted. The length rows expect a 255-byte limit on the
    // UTF-8 file name. A shortcut of 251 's' becomes 251+4 = 255 bytes and passes, while 252
    // becomes 256 and fails. 128 two-byte characters make 256 bytes, so a folder with that name is
    // refused. "...url" is refused because dropping the typed ".url" leaves "..".
    void typedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "Daily" << true << true;
        QTest::newRow("typed suffix") << "Daily.url" << true << true;
        QTest::newRow("unicode") << "Caf\u00e9 \u65e5\u672c" << false << true;
        QTest::newRow("dots inside") << "a..b" << false << true;
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("blank") << "   " << false << false;
        QTest::newRow("only suffix") << ".url" << true << false;
        QTest::newRow("dot dot") << ".." << false << false;
        QTest::newRow("dot dot shortcut") << "...url" << true << false;
        QTest::newRow("slash") << "a/b" << false << false;
        QTest::newRow("up and out") << "../x" << true << false;
        QTest::newRow("backslash") << "a\\b" << false << false;
        QTest::newRow("newline") << "a\nb" << true << false;
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false << false;
        QTest::newRow("255 bytes folder") << QString(255, QLatin1Char('f')) << false << true;
        QTest::newRow("256 bytes folder") << QString(256, QLatin1Char('f')) << false << false;
        QTest::newRow("251+4 bytes shortcut") << QString(251, QLatin1Char('s')) << true << true;
        QTest::newRow("252+4 bytes shortcut") << QString(252, QLatin1Char('s')) << true << false;
        QTest::newRow("128 two-byte chars") << QString(128, QChar(0xe9)) << false << false;
    }
    // Checks the validator against the core. A name NameProblem accepts must really be creatable.
    // A name it refuses must make Add or MakeFolder throw EInOutError and leave the folder empty.
    void typedNames() {
        QFETCH(QString, name);
        QFETCH(bool, shortcut);
        QFETCH(bool, accepted);
        const QString problem = NameProblem(name, shortcut);
        QCOMPARE(problem.isEmpty(), accepted);
        // What is accepted can really be made; what is refused is refused by the core too.
        if (accepted) {
            // Add and MakeFolder both return the path they created, and that path is checked on
            // disk below.
            const QString path = shortcut ? fav.Add(root, name, QStringLiteral("http://a/")) : fav.MakeFolder(root, name);
            QVERIFY(QFileInfo::exists(path));
            // A name typed with ".url" keeps a single suffix; "Daily.url" must not become
            // "Daily.url.url".
            QVERIFY(!path.endsWith(QLatin1String(".url.url")));
        } else {
            QVERIFY_THROWS_EXCEPTION(EInOutError, shortcut ? fav.Add(root, name, QStringLiteral("http://a/")) : fav.MakeFolder(root, name));
            // Counting hidden entries too means a refused name cannot slip through as a dot-file
            // left behind in the folder.
            QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 0);
        }
    }

    // Page titles are turned into file names: slashes and backslashes become '-', and control
    // characters become spaces. "..", or an empty title, becomes "Untitled", and a trailing ".url"
    // is dropped. In the long row, each character takes 3 UTF-8 bytes and 251 bytes remain before
    // ".url", so 83 characters (249 bytes) fit and an 84th (252 bytes) would not.
    void titlesMadeSafe_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Page A" << "Page A";
        QTest::newRow("slashes") << "a/b\\c" << "a-b-c";
        QTest::newRow("up") << "../x" << "-x";
        QTest::newRow("dots") << ".." << "Untitled";
        QTest::newRow("controls") << "a\tb\r\nc" << "a b c";
        QTest::newRow("suffix") << "notes.url" << "notes";
        QTest::newRow("empty") << "" << "Untitled";
        QTest::newRow("long") << QString(400, QChar(0x65e5)) << QString(83, QChar(0x65e5)); // 3 bytes each, 251 max
    }
    // Also requires the made-safe name to pass NameProblem as a shortcut, so that the two
    // functions agree on every title.
    void titlesMadeSafe() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const QString safe = SafeName(title, true);
        QCOMPARE(safe, expected);
        QVERIFY(NameProblem(safe, true).isEmpty());
    }

    // TNameSet keeps taken names in lower case, so a clash is found regardless of case. With
    // "news.url" taken, "News" gets "News (2).url". That result is recorded, so "NEWS" skips (2)
    // and gets "NEWS (3).url". A folder has no ".url" suffix, so the first folder "News" is free
    // and the second becomes "News (2)".
    void uniqueNames() {
        touch(root + QStringLiteral("/News.url"));
        TNameSet names;
        names.Taken.insert(QStringLiteral("news.url"));
        QCOMPARE(UniqueFileName(QStringLiteral("News"), true, names), QStringLiteral("News (2).url"));
        QCOMPARE(UniqueFileName(QStringLiteral("NEWS"), true, names), QStringLiteral("NEWS (3).url"));
        QCOMPARE(UniqueFileName(QStringLiteral("News"), false, names), QStringLiteral("News"));
        QCOMPARE(UniqueFileName(QStringLiteral("News"), false, names), QStringLiteral("News (2)"));
    }

    // Listing, resolving, and the commands on entries of a sub-folder: they act there,
    // never on an entry of the same name at the top.
    void shownFolderCommands() {
        // Builds a top entry and a sub-folder entry with the same name "News" but different
        // addresses, so each command below can show which one it touched.
        const QString sub = fav.MakeFolder(root, QStringLiteral("Sub"));
        fav.Add(root, QStringLiteral("News"), QStringLiteral("http://top/"));
        const QString inner = fav.Add(sub, QStringLiteral("News"), QStringLiteral("http://inner/"));
        fav.Add(sub, QStringLiteral("apple"), QStringLiteral("http://apple/"));
        fav.MakeFolder(sub, QStringLiteral("Zoo"));
        // Only folders and .url files are listed.
        touch(sub + QStringLiteral("/readme.txt")); // not a favorite: not shown
        // Folders come first, then shortcuts. Captions drop the ".url" suffix.
        QCOMPARE(captions(fav.List(root)), (QStringList{QStringLiteral("Sub/"), QStringLiteral("News")}));
        // Within each kind, names sort without regard to case, so "apple" comes before "News".
        QCOMPARE(captions(fav.List(sub)), (QStringList{QStringLiteral("Zoo/"), QStringLiteral("apple"), QStringLiteral("News")}));
        QCOMPARE(TFavorites::ResolveShortcut(inner), QStringLiteral("http://inner/"));

        // Rename stays in the folder of the entry it is given and returns the new path. The typed
        // ".url" is not doubled.
        const QString renamed = fav.Rename(inner, QStringLiteral("Daily.url"));
        QCOMPARE(renamed, sub + QStringLiteral("/Daily.url"));
        // The top-level "News" keeps its own address after the inner one is renamed.
        QCOMPARE(TFavorites::ResolveShortcut(root + QStringLiteral("/News.url")), QStringLiteral("http://top/"));
        // An existing target is not overwritten.
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.Rename(renamed, QStringLiteral("apple")));
        // The refused rename leaves the target's address unchanged.
        QCOMPARE(TFavorites::ResolveShortcut(sub + QStringLiteral("/apple.url")), QStringLiteral("http://apple/"));
        // Deleting the inner shortcut by its path leaves the same-named top entry in place.
        fav.DeleteShortcut(renamed);
        QVERIFY(!QFileInfo::exists(renamed));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/News.url")));
        // A folder is renamed as a folder; Delete refuses it.
        QCOMPARE(fav.Rename(sub + QStringLiteral("/Zoo"), QStringLiteral("Zoo.url")), sub + QStringLiteral("/Zoo.url"));
        // A folder keeps ".url" as part of its own name and stays a directory; no suffix handling
        // applies to it.
        QVERIFY(QFileInfo(sub + QStringLiteral("/Zoo.url")).isDir());
        // DeleteShortcut throws for a folder and for a missing path alike.
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.DeleteShortcut(sub));
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.DeleteShortcut(sub + QStringLiteral("/missing.url")));
        // Moving: into another folder, never into itself.
        const QString moved = fav.Move(sub + QStringLiteral("/apple.url"), root);
        QCOMPARE(TFavorites::ResolveShortcut(moved), QStringLiteral("http://apple/"));
        // Moving a folder into one of its own descendants is refused.
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.Move(sub, sub + QStringLiteral("/Zoo.url")));
    }

    // Each call names a path outside the Favorites folder. The second call reaches outside through
    // "..", so containment must hold for the resolved path, not only for the text. The Favorites
    // folder itself cannot be removed either.
    void outsideRefused() {
        const QString outside = tmp.filePath(QStringLiteral("outside.url"));
        TFavorites::WriteShortcut(outside, QStringLiteral("http://o/"));
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.DeleteShortcut(outside));
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.DeleteShortcut(root + QStringLiteral("/../outside.url")));
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.MakeFolder(tmp.path(), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.RemoveFolder(root));
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.RemoveFolder(tmp.path()));
        // None of the refused calls touched the file outside.
        QVERIFY(QFileInfo::exists(outside));
        // Nothing happens when the Favorites folder is unknown.
        TFavorites unknown{QString()};
        // With no root known, listing gives nothing even for a real folder, and making a folder
        // throws.
        QVERIFY(unknown.List(root).isEmpty());
        QVERIFY_THROWS_EXCEPTION(EInOutError, unknown.MakeFolder(root, QStringLiteral("x")));
    }

    // A file where a folder is expected: adding into it and making a folder under it fail
    // with a message, nothing is written.
    void fileWhereFolderExpected() {
        // A plain file stands where a folder is expected by every call below.
        touch(root + QStringLiteral("/Plain"));
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.Add(root + QStringLiteral("/Plain"), QStringLiteral("a"), QStringLiteral("http://a/")));
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.MakeFolder(root + QStringLiteral("/Plain"), QStringLiteral("a")));
        // A folder cannot be made over an existing file of the same name.
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.MakeFolder(root, QStringLiteral("Plain")));
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.RemoveFolder(root + QStringLiteral("/Plain")));
        // After all four refusals the file is still a plain file.
        QVERIFY(QFileInfo(root + QStringLiteral("/Plain")).isFile());
    }

    // Remove Folder takes read-only files and nested folders; a link inside the tree is
    // removed, its target outside survives; a link itself is refused.
    void removeTreeWithLinks() {
        // This folder lies outside Favorites and is the target of both links. Its file must
        // survive the removal.
        const QString keep = tmp.filePath(QStringLiteral("keep"));
        QDir().mkpath(keep);
        touch(keep + QStringLiteral("/precious.txt"));
        const QString tree = fav.MakeFolder(root, QStringLiteral("Tree"));
        const QString deep = fav.MakeFolder(fav.MakeFolder(tree, QStringLiteral("A")), QStringLiteral("B"));
        const QString ro = fav.Add(deep, QStringLiteral("ro"), QStringLiteral("http://ro/"));
        // A read-only shortcut deep in the tree must not stop the removal.
        QFile::setPermissions(ro, QFileDevice::ReadOwner);
        // QFile::link makes a link at the second path that points to keep. One link is inside the
        // tree and one sits directly in the root.
        QVERIFY(QFile::link(keep, tree + QStringLiteral("/linked")));
        QVERIFY(QFile::link(keep, root + QStringLiteral("/toplink")));
        // Counts the entries below tree, not tree itself. The link counts as one entry and is not
        // followed into keep: A, A/B, A/B/ro.url and linked make 4.
        QCOMPARE(TFavorites::CountEntries(tree), 4); // A, A/B, A/B/ro.url, linked
        // A link to a folder is refused as a folder to remove.
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.RemoveFolder(root + QStringLiteral("/toplink")));
        // Removes the tree, including the read-only file and the link inside it.
        fav.RemoveFolder(tree);
        QVERIFY(!QFileInfo::exists(tree));
        // Removing the link did not reach its target's contents.
        QVERIFY(QFileInfo::exists(keep + QStringLiteral("/precious.txt")));
        // The top link was not touched by removing the tree.
        QVERIFY(QFileInfo(root + QStringLiteral("/toplink")).isSymLink());
        // Links to folders are not listed as folders.
        QCOMPARE(captions(fav.List(root)), QStringList{});
    }

    // An address cannot add lines to the shortcut file.
    void shortcutStaysOneLine() {
        // CR and LF in the address are written percent-encoded (%0D, %0A), so they cannot start
        // new lines or sections in the shortcut file.
        const QString path = fav.Add(root, QStringLiteral("evil"), QStringLiteral("http://a/\r\n[Other]\nIconFile=x"));
        // ResolveShortcut returns the encoded address as stored, not the original line breaks.
        QCOMPARE(TFavorites::ResolveShortcut(path), QStringLiteral("http://a/%0D%0A[Other]%0AIconFile=x"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file still opens with its own section header, with no section taken from the
        // address.
        QVERIFY(f.readAll().startsWith("[InternetShortcut]"));
        // Replacing needs to be asked for.
        QVERIFY_THROWS_EXCEPTION(EInOutError, fav.Add(root, QStringLiteral("evil"), QStringLiteral("http://b/")));
        // The fourth argument allows replacing. "evil.url" with its typed suffix names the same
        // file as "evil".
        fav.Add(root, QStringLiteral("evil.url"), QStringLiteral("http://b/"), true);
        // The earlier path now resolves to the new address, so the file was replaced in place.
        QCOMPARE(TFavorites::ResolveShortcut(path), QStringLiteral("http://b/"));
    }
};

// Runs the tests with QCoreApplication; no GUI application object is made.
QTEST_GUILESS_MAIN(TestFavorites)
#include "test_favorites.moc"
