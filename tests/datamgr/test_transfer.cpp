// Export and import of the Favorites: the export page read back through the browser
// control, the wizard's round trip over real bookmark files, and hostile files.
#include "components/browser/EmbeddedWB.h"
#include "components/bookmarks/BookmarkFile.h"
#include "datamgr/FavoriteFolderTree.h"
#include "datamgr/FavoriteNames.h"
#include "datamgr/Favorites.h"
#include "datamgr/FavoritesTransfer.h"
#include "datamgr/ImportExportWizard.h"
#include "datamgr/OrganizeFavoritesDialog.h"
#include "platform/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace datamgr;
using bookmarks::TBookmarkNode;
using bookmarks::TBookmarkTree;

namespace {
// QUILLMOOR_CORPUS_DIR comes from the build as a string literal and is joined to the rest by
// literal concatenation.
QString corpus(const QString& name) { return QStringLiteral(QUILLMOOR_CORPUS_DIR "/bookmarks/netscape-go/") + name; }

// "Folder/Title|url" of every link and "Folder/" of every folder, sorted.
QStringList contents(const TBookmarkTree& tree) {
    // Index 0 of Nodes is the tree's root, which is why the loop starts at 1. Each parent must
    // come before its children so that its path is already filled in. The root's path stays empty,
    // so top entries get no prefix. For example, folder "F" at index 1 and link "T" to u under it
    // give "F/" and "F/T|u".
    QStringList out;
    std::vector<QString> paths(tree.Nodes.size());
    for (size_t i = 1; i < tree.Nodes.size(); ++i) {
        const TBookmarkNode& n = tree.Nodes[i];
        const QString base = paths[size_t(n.Parent)];
        if (n.Type == TBookmarkNode::Folder)
            out << (paths[i] = base + n.Title + QLatin1Char('/'));
        else
            out << base + n.Title + QLatin1Char('|') + n.Url;
    }
    // Sorting makes the comparison independent of the order in which entries are read.
    out.sort();
    return out;
}

// What an import makes of a bookmark file's tree: safe names, duplicates numbered.
QStringList expectedAfterImport(const TBookmarkTree& tree) {
    QStringList out;
    std::vector<QString> paths(tree.Nodes.size());
    std::vector<TNameSet> names(tree.Nodes.size());
    for (size_t i = 1; i < tree.Nodes.size(); ++i) {
        const TBookmarkNode& n = tree.Nodes[i];
        const bool folder = n.Type == TBookmarkNode::Folder;
        const QString file = UniqueFileName(SafeName(n.Title, !folder, folder ? QStringLiteral("New Folder") : QStringLiteral("Untitled")),
                                            !folder, names[size_t(n.Parent)]);
        const QString base = paths[size_t(n.Parent)];
        if (folder)
            out << (paths[i] = base + file + QLatin1Char('/'));
        else
            out << base + file.chopped(4) + QLatin1Char('|') + n.Url;
    }
    out.sort();
    return out;
}

// Informs are collected as they are, and warnings are prefixed with "!". Every confirmation
// answers yes and every input box is cancelled. The lambdas keep a reference to shown, so that
// list must outlive the returned prompts.
TPrompts silentPrompts(QStringList& shown) {
    TPrompts p;
    p.Inform = [&shown](QWidget*, const QString&, const QString& text) { shown << text; };
    p.Warn = [&shown](QWidget*, const QString&, const QString& text) { shown << QStringLiteral("!") + text; };
    p.Confirm = [](QWidget*, const QString&, const QString&) { return true; };
    p.InputQuery = [](QWidget*, const QString&, const QString&, QString&) { return false; };
    return p;
}
} // namespace

class TestTransfer : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // Numbers both the fresh folders and the export files of wizardRoundTrip.
    int run = 0;
    // Each call makes a new, empty folder, so entries never leak between tests.
    QString freshFolder() {
        const QString path = tmp.filePath(QStringLiteral("Favorites%1").arg(++run));
        QDir().mkpath(path);
        return path;
    }

private slots:
    // The export page: the fixed heading lines, folders then shortcuts by name, four
    // spaces per level, and names shown as written (escaped, UTF-8) in the browser.
    void exportPage() {
        const QString root = freshFolder();
        TFavorites fav(root);
        fav.Add(root, QStringLiteral("zeta"), QStringLiteral("http://z.example/"));
        fav.Add(root, QStringLiteral("a<b>&\"c"), QStringLiteral("http://x.example/?q=\"1\"&r=<2>"));
        const QString sub = fav.MakeFolder(root, QStringLiteral("Caf\u00e9"));
        fav.Add(sub, QStringLiteral("Caf\u00e9 au lait"), QStringLiteral("http://cafe.example/"));
        const QString page = tmp.filePath(QStringLiteral("newbook.htm"));
        // The third argument appears in the page's opening comment line, "Made with Quillmoor".
        ExportFavorites(fav, page, QStringLiteral("Quillmoor"));
        const QString text = QString::fromUtf8(ReadWholeFile(page));
        QVERIFY(text.startsWith(QStringLiteral("<!-- Made with Quillmoor -->\n\n")));
        QVERIFY(text.contains(QStringLiteral("<TITLE>Exported Favorites</TITLE>\n<H1>Exported Favorites</H1>\n\n<DL><P>\n")));
        // Folders come before shortcuts, and shortcuts sort by name ("a<b>…" before "zeta"). Each
        // level indents four more spaces. The characters <, >, & and " are written as entities in
        // both the address and the text.
        QVERIFY(text.contains(QStringLiteral("    <DT><H3>Caf\u00e9</H3>\n    <DL><P>\n"
                                             "        <DT><A HREF=\"http://cafe.example/\">Caf\u00e9 au lait</A><BR>\n    </DL><P>\n"
                                             "    <DT><A HREF=\"http://x.example/?q=&quot;1&quot;&amp;r=&lt;2&gt;\">a&lt;b&gt;&amp;&quot;c</A><BR>\n"
                                             "    <DT><A HREF=\"http://z.example/\">zeta</A><BR>\n")));
        QVERIFY(text.endsWith(QStringLiteral("\n</DL><P>\n")));

        // The browser decodes the entities, so textContent and getAttribute must give back the
        // original names and addresses. A folder heading has no href, so it ends in a bare "|".
        TEmbeddedWB wb;
        wb.Go(page);
        QVERIFY(wb.DocumentLoaded());
        const QStringList names = wb.EvaluateJavaScript(QStringLiteral(
            "Array.from(document.querySelectorAll('a, h3')).map(e => e.textContent + '|' + (e.getAttribute('href') || ''))"))
                                      .toStringList();
        QCOMPARE(names, (QStringList{QStringLiteral("Caf\u00e9|"), QStringLiteral("Caf\u00e9 au lait|http://cafe.example/"),
                                     QStringLiteral("a<b>&\"c|http://x.example/?q=\"1\"&r=<2>"),
                                     QStringLiteral("zeta|http://z.example/")}));
        // A failed write is reported and leaves no page behind.
        QDir().mkpath(tmp.filePath(QStringLiteral("busy/newbook.htm")));
        // A directory sits at the target path, so the page cannot be written and the export throws
        // EInOutError.
        QVERIFY_THROWS_EXCEPTION(EInOutError, ExportFavorites(fav, tmp.filePath(QStringLiteral("busy/newbook.htm")), QStringLiteral("Q")));
    }

    // The wizard imports each real bookmark file into the chosen folder and exports the
    // Favorites to a file that reads back to the same tree.
    void wizardRoundTrip_data() {
        // One row per corpus file; the last one holds many entries.
        QTest::addColumn<QString>("file");
        for (const char* name : {"netscape_basic.htm", "netscape_nested.htm", "netscape_multiline.htm", "netscape_extended.htm",
                                 "safari_folded.htm", "flat1000.htm"})
            QTest::newRow(name) << corpus(QString::fromLatin1(name));
    }
    // Drives the wizard only through its widgets: the mode button, the file field, the target
    // folder in its tree, and Start. One "Imported …" message must follow, with no warning.
    void wizardRoundTrip() {
        QFETCH(QString, file);
        const QString root = freshFolder();
        TFavorites fav(root);
        const QString target = fav.MakeFolder(root, QStringLiteral("Imported"));
        QStringList shown;
        const TPrompts prompts = silentPrompts(shown);
        TImportExportWizard wizard(fav, QStringLiteral("Quillmoor"), prompts);
        wizard.show();
        wizard.rbImport->setChecked(true);
        wizard.edFile->setText(file);
        wizard.tvFolder->SelectPath(target);
        QTest::mouseClick(wizard.btnStart, Qt::LeftButton);
        QVERIFY2(shown.size() == 1 && shown.first().startsWith(QStringLiteral("Imported ")), qPrintable(shown.join(QLatin1Char(';'))));

        // The expected entries come from the source file's own parsed tree. They are placed under
        // "Imported/", and the target folder itself is added.
        const TBookmarkTree source = bookmarks::ReadBookmarkFile(file).Tree;
        QStringList expected;
        for (const QString& line : expectedAfterImport(source))
            expected << QStringLiteral("Imported/") + line;
        expected << QStringLiteral("Imported/");
        expected.sort();
        // Reads the whole Favorites tree, so entries imported outside the chosen folder would also
        // show up as a mismatch.
        QCOMPARE(contents(ReadFavoritesTree(fav)), expected);

        // Exports through the same wizard. Reading the file back must give the same entries as
        // were imported, under the same "Imported/" folder.
        const QString out = tmp.filePath(QStringLiteral("export%1.htm").arg(run));
        wizard.rbExport->setChecked(true);
        wizard.edFile->setText(out);
        QTest::mouseClick(wizard.btnStart, Qt::LeftButton);
        // Export adds exactly one message to the one from the import.
        QCOMPARE(shown.size(), 2);
        QVERIFY(ReadWholeFile(out).startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
        QCOMPARE(contents(bookmarks::ReadBookmarkFile(out).Tree), expected);
    }

    // Hostile names end as safe names inside the folder, duplicates are numbered, deep
    // nesting is cut at the depth limit, nothing is written outside.
    void hostileImport() {
        // An existing "dup" means the imported "dup" becomes "dup (2)", and "DUP", compared
        // without case, becomes "DUP (3)".
        const QString root = freshFolder();
        TFavorites fav(root);
        fav.Add(root, QStringLiteral("dup"), QStringLiteral("http://existing/"));
        QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                          "<DT><A HREF=\"http://1/\">../x</A>\n"
                          "<DT><A HREF=\"http://2/\">a/b</A>\n"
                          "<DT><A HREF=\"http://3/\">..</A>\n"
                          "<DT><A HREF=\"http://4/\">tab\there\r\n</A>\n"
                          "<DT><A HREF=\"http://5/\">dup</A>\n<DT><A HREF=\"http://6/\">DUP</A>\n"
                          "<DT><H3>../../etc</H3>\n<DL><p><DT><A HREF=\"http://7/\">inside</A></DL><p>\n"
                          "<DT><A HREF=\"javascript:alert(1)\">bookmarklet</A>\n";
        // Ten thousand nested folders all named "d", with one link at the bottom.
        const int depth = 10000;
        for (int i = 0; i < depth; ++i)
            html += "<DT><H3>d</H3><DL><p>";
        html += "<DT><A HREF=\"http://bottom/\">bottom</A>";
        html += "</DL><p>\n";
        // Folders counts the "../../etc" folder plus MaxImportDepth levels of the chain. Flattened
        // counts the deeper folders that were not made. The 9 links are the eight named ones plus
        // "bottom", which lands in the deepest folder kept.
        const TImportResult r = ImportBookmarks(fav, root, bookmarks::ParseBookmarkFile(html));
        QCOMPARE(r.Folders, 1 + MaxImportDepth);
        QCOMPARE(r.Flattened, depth - MaxImportDepth);
        QCOMPARE(r.Links, 9);

        QStringList files;
        // Walks every entry, hidden ones included, and each must be inside the Favorites by
        // Contains.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY(fav.Contains(path, true));
            files << QDir(root).relativeFilePath(path);
        }
        // Builds the path of MaxImportDepth nested "d" folders, where "bottom" is expected to
        // land.
        QString deepest = QStringLiteral("d");
        for (int i = 1; i < MaxImportDepth; ++i)
            deepest += QStringLiteral("/d");
        // Slashes become '-', ".." becomes "Untitled", and tab, CR and LF become spaces with none
        // left at the end. The folder "../../etc" becomes "-..-etc". A script address is still
        // imported as a shortcut.
        for (const QString& expected : QStringList{QStringLiteral("-x.url"), QStringLiteral("a-b.url"), QStringLiteral("Untitled.url"),
                                        QStringLiteral("tab here.url"), QStringLiteral("dup.url"), QStringLiteral("dup (2).url"),
                                        QStringLiteral("DUP (3).url"), QStringLiteral("-..-etc/inside.url"),
                                        QStringLiteral("bookmarklet.url"), QString(deepest + QStringLiteral("/bottom.url"))})
            QVERIFY2(files.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + files.mid(0, 14).join(QLatin1Char(','))));
        // The existing "dup" keeps its address; the imported one went to "dup (2)".
        QCOMPARE(TFavorites::ResolveShortcut(root + QStringLiteral("/dup.url")), QStringLiteral("http://existing/"));
        QCOMPARE(TFavorites::ResolveShortcut(root + QStringLiteral("/dup (2).url")), QStringLiteral("http://5/"));
    }

    // The organizer: create a folder, move a shortcut into it, rename it, delete it.
    void organizer() {
        const QString root = freshFolder();
        TFavorites fav(root);
        fav.Add(root, QStringLiteral("News"), QStringLiteral("http://news/"));
        QStringList shown;
        // The input box is replaced so that it always accepts whatever typed holds when a button
        // is pressed.
        TPrompts prompts = silentPrompts(shown);
        QString typed;
        prompts.InputQuery = [&typed](QWidget*, const QString&, const QString&, QString& value) {
            value = typed;
            return true;
        };
        TOrganizeFavoritesDialog dialog(fav, prompts);
        dialog.show();
        // Delete is disabled while the Favorites folder itself is selected.
        QVERIFY(!dialog.btnDelete->isEnabled()); // the Favorites folder itself is selected
        typed = QStringLiteral("Daily");
        QTest::mouseClick(dialog.btnCreateFolder, Qt::LeftButton);
        QVERIFY(QFileInfo(root + QStringLiteral("/Daily")).isDir());
        dialog.tvFavorites->SelectPath(root + QStringLiteral("/News.url"));
        // Replaces the folder chooser so that Move goes straight to Daily without a dialog.
        dialog.ChooseFolder = [&root](QString& folder) {
            folder = root + QStringLiteral("/Daily");
            return true;
        };
        QTest::mouseClick(dialog.btnMove, Qt::LeftButton);
        // The selection follows the moved shortcut to its new path.
        QCOMPARE(dialog.tvFavorites->SelectedPath(), root + QStringLiteral("/Daily/News.url"));
        typed = QStringLiteral("Headlines");
        // Renames the selected shortcut, which by now is Daily/News.url.
        QTest::mouseClick(dialog.btnRename, Qt::LeftButton);
        QCOMPARE(TFavorites::ResolveShortcut(root + QStringLiteral("/Daily/Headlines.url")), QStringLiteral("http://news/"));
        typed = QStringLiteral("a/b");
        // The refused name gives the one warning below. The earlier steps put no message in shown,
        // so the list holds only that warning.
        QTest::mouseClick(dialog.btnRename, Qt::LeftButton);
        QCOMPARE(shown, QStringList{QStringLiteral("!The name must not contain \"/\".")});
        dialog.tvFavorites->SelectPath(root + QStringLiteral("/Daily"));
        // Confirm answers yes, so Daily and the shortcut inside it are removed, leaving the root
        // empty.
        QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
        QVERIFY(QDir(root).isEmpty());
    }

    // Too many entries: a clear refusal, nothing written.
    void tooManyEntries() {
        // One hundred thousand identical links, twice the 50000 limit named in the warning.
        const QString root = freshFolder();
        TFavorites fav(root);
        QByteArray html = "<DL><p>\n";
        for (int i = 0; i < 100000; ++i)
            html += "<DT><A HREF=\"http://same/\">same</A>\n";
        const QString file = tmp.filePath(QStringLiteral("many.htm"));
        // The file is written first so the wizard can read it by name.
        SaveFileAtomically(file, html);
        QStringList shown;
        const TPrompts prompts = silentPrompts(shown);
        TImportExportWizard wizard(fav, QStringLiteral("Quillmoor"), prompts);
        wizard.edFile->setText(file);
        // btnStartClick returns false when refused. The only message is the warning, and the root
        // stays empty.
        QVERIFY(!wizard.btnStartClick());
        QCOMPARE(shown, QStringList{QStringLiteral("!The bookmark file holds more than 50000 entries.")});
        QVERIFY(QDir(root).isEmpty());
    }
};

// Makes the application object the wizard and dialog widgets need.
QTEST_MAIN(TestTransfer)
#include "test_transfer.moc"
