// The bookmark-file reader over real exports of several browsers and services, hostile
// files, and the writer read back by the reader.
#include "components/bookmarks/BookmarkFile.h"

#include <QFile>
#include <QTest>

using namespace bookmarks;

namespace {
// The folder is the QUILLMOOR_CORPUS_DIR macro pasted in as a string literal, so the build must
// define it as a quoted path; the name is appended after the fixed netscape-go subfolder.
QString corpus(const char* name) {
    return QStringLiteral(QUILLMOOR_CORPUS_DIR "/bookmarks/netscape-go/") + QLatin1String(name);
}
// "Folder/Sub/Title|url" for every link, "Folder/Sub/" for every folder, in tree order.
QStringList outline(const TBookmarkTree& tree) {
    QStringList out;
    // One path per node, indexed like Nodes, so a child finds its prefix by its Parent index. Node
    // 0 is never filled and keeps an empty path, which gives top-level entries no prefix. A parent
    // must come before its children in Nodes, or the child's prefix would still be empty.
    std::vector<QString> paths(tree.Nodes.size());
    // Starting at 1 leaves the root out of the outline.
    for (size_t i = 1; i < tree.Nodes.size(); ++i) {
        const TBookmarkNode& n = tree.Nodes[i];
        const QString base = paths[size_t(n.Parent)];
        if (n.Type == TBookmarkNode::Folder) {
            paths[i] = base + n.Title + QLatin1Char('/');
            out << paths[i];
        } else {
            out << base + n.Title + QLatin1Char('|') + n.Url;
        }
    }
    return out;
}
} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name without that suffix.
class TestBookmarkFile : public QObject {
    Q_OBJECT
private slots:
    void corpusFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected"); // leading entries of the outline
        QTest::addColumn<int>("links");
        QTest::addColumn<int>("folders");
        // The expected list is compared only with the first entries of the outline, so a row may
        // list a prefix. The counts cover the whole file.
        QTest::newRow("basic") << corpus("netscape_basic.htm")
                               << QStringList{QStringLiteral("Secret stuff|https://private.tld"),
                                              QStringLiteral("Public stuff|http://public.tld")}
                               << 2 << 0;
        // The counts follow from the full outline: Folder1, Folder2, Folder3 and Folder3-1 make 4
        // folders, and the eight Nested links make 8. The commas inside the first folder's title
        // stay part of the name.
        QTest::newRow("nested") << corpus("netscape_nested.htm")
                                << QStringList{QStringLiteral("Nested 1|http://nest.ed/1"),
                                               QStringLiteral("Folder1, the first,folder to encounter/"),
                                               QStringLiteral("Folder1, the first,folder to encounter/Nested 1-1|http://nest.ed/1-1"),
                                               QStringLiteral("Folder1, the first,folder to encounter/Nested 1-2|http://nest.ed/1-2"),
                                               QStringLiteral("Folder2/"),
                                               QStringLiteral("Folder2/Nested 2-1|http://nest.ed/2-1"),
                                               QStringLiteral("Folder2/Nested 2-2|http://nest.ed/2-2"),
                                               QStringLiteral("Folder3/"),
                                               QStringLiteral("Folder3/Folder3-1/"),
                                               QStringLiteral("Folder3/Folder3-1/Nested 3-1|http://nest.ed/3-1"),
                                               QStringLiteral("Folder3/Folder3-1/Nested 3-2|http://nest.ed/3-2"),
                                               QStringLiteral("Nested 2|http://nest.ed/2")}
                                << 8 << 4;
        // A desktop browser's tab-indented export: FOLDED folders, no outer list.
        QTest::newRow("safari") << corpus("safari_folded.htm")
                                << QStringList{QStringLiteral("Favoris/"), QStringLiteral("Favoris/GitHub|https://github.com/"),
                                               QStringLiteral("Menu Signets/"), QStringLiteral("GitHub - Go/"),
                                               QStringLiteral("GitHub - Go/golang/go: The Go programming language|https://github.com/golang/go"),
                                               QStringLiteral("Misc/"), QStringLiteral("Misc/Wiki/"),
                                               QStringLiteral("Misc/Wiki/Wikipedia, the free encyclopedia|https://en.wikipedia.org/wiki/Main_Page")}
                                << 3 << 5;
        // The file holds 3 links, but only the first is listed.
        QTest::newRow("multiline") << corpus("netscape_multiline.htm")
                                   << QStringList{QStringLiteral("Multiline desc|http://multi.li.ne/1")} << 3 << 0;
        // HTML inside a description is text, its link is no bookmark.
        QTest::newRow("extended") << corpus("netscape_extended.htm") << QStringList{} << 1 << 0;
        // 1000 links and no folders; only the first link's title and address are checked.
        QTest::newRow("flat1000") << corpus("flat1000.htm")
                                  << QStringList{QStringLiteral("Lay family hair authority.|https://barnes-case.net/list/home.asp")}
                                  << 1000 << 0;
    }
    void corpusFiles() {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QFETCH(int, links);
        QFETCH(int, folders);
        // ReadBookmarkFile takes a path, while ParseBookmarkFile in the later tests takes bytes;
        // both return a TBookmarkParse holding the tree.
        const TBookmarkParse parsed = ReadBookmarkFile(file);
        QCOMPARE(parsed.Tree.Links(), links);
        QCOMPARE(parsed.Tree.Folders(), folders);
        // If the outline is shorter than expected, mid returns fewer entries and the comparison
        // fails.
        QCOMPARE(outline(parsed.Tree).mid(0, expected.size()), expected);
    }

    void descriptions() {
        const TBookmarkTree nested = ReadBookmarkFile(corpus("netscape_nested.htm")).Tree;
        // The indices follow tree order: 0 root, 1 Nested 1, 2 Folder1, 3 and 4 its links, 5
        // Folder2, 6 its first link. Folders carry descriptions as well as links.
        QCOMPARE(nested.Nodes[5].Title, QStringLiteral("Folder2"));
        QCOMPARE(nested.Nodes[5].Description, QStringLiteral("This second folder contains wonderful links!"));
        QCOMPARE(nested.Nodes[6].Description, QStringLiteral("First link of the second section"));
        const TBookmarkTree multi = ReadBookmarkFile(corpus("netscape_multiline.htm")).Tree;
        // The expected description is a single line with single spaces, so the reader's result
        // holds no line breaks.
        QCOMPARE(multi.Nodes[1].Description, QStringLiteral("List: - item1 - item2 - item3"));
        const TBookmarkTree extended = ReadBookmarkFile(corpus("netscape_extended.htm")).Tree;
        // Only the opening words are checked.
        QVERIFY(extended.Nodes[1].Description.startsWith(QStringLiteral("For 10 years, a rogue fishing vessel")));
    }

    // 10,000 nested folders: read without recursion; every folder is kept, those below
    // the list depth limit as siblings in the deepest list.
    void deepNesting() {
        const int depth = 10000;
        // The outer list wraps all 10000 folder lists.
        QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
        for (int i = 0; i < depth; ++i)
            html += "<DT><H3>level</H3>\n<DL><p>\n";
        html += "<DT><A HREF=\"http://deep.example/\">bottom</A>\n";
        for (int i = 0; i < depth; ++i)
            html += "</DL><p>\n";
        html += "</DL><p>\n";
        const TBookmarkTree tree = ParseBookmarkFile(html).Tree;
        // Every folder is counted, including those past the depth cap.
        QCOMPARE(tree.Folders(), depth);
        QCOMPARE(tree.Nodes.back().Title, QStringLiteral("bottom"));
        // The link is the last node, and its depth is held at the cap rather than 10001.
        QCOMPARE(tree.Nodes.back().Depth, MaxBookmarkListDepth);
        // Below the cap a node's depth equals its index: node 1 is the first folder, and each
        // folder opens one level deeper than the last.
        QCOMPARE(tree.Nodes[MaxBookmarkListDepth - 1].Depth, MaxBookmarkListDepth - 1);
        // Nodes[depth] is the 10000th and deepest folder, which also sits at the cap.
        QCOMPARE(tree.Nodes[depth].Depth, MaxBookmarkListDepth);
        // Unclosed formatting tags nested far deeper are no trouble either.
        const TBookmarkTree formatted = ParseBookmarkFile(QByteArray("<DL><DT><A HREF=\"http://f/\">") +
                                                          QByteArray(200000, 'x').replace("x", "<b><i>") + "f</A></DL>").Tree;
        // Each of the 200000 'x' bytes became "<b><i>", so one link holds 400000 unclosed tags,
        // and its title is only the text "f".
        QCOMPARE(formatted.Links(), 1);
        QCOMPARE(formatted.Nodes[1].Title, QStringLiteral("f"));
    }

    void limits() {
        QByteArray many = "<DL><p>\n";
        // The loop runs from 0 through MaxBookmarkEntries inclusive, which is one link more than
        // allowed.
        for (int i = 0; i <= MaxBookmarkEntries; ++i)
            many += "<DT><A HREF=\"http://x.example/\">x</A>\n";
        QVERIFY_THROWS_EXCEPTION(EBookmarkFile, ParseBookmarkFile(many));
        // The size check rejects a file one byte over the limit, even though it holds only spaces.
        QVERIFY_THROWS_EXCEPTION(EBookmarkFile, ParseBookmarkFile(QByteArray(MaxBookmarkFileBytes + 1, ' ')));
        // Links without an address are counted, not kept.
        const TBookmarkParse p = ParseBookmarkFile("<DL><DT><A>none</A><DT><A HREF=\"\">empty</A><DT><A HREF=\"http://a/\">a</A></DL>");
        // An A with no HREF and one with an empty HREF both go to Skipped, so only the third link
        // is kept.
        QCOMPARE(p.Tree.Links(), 1);
        QCOMPARE(p.Skipped, 2);
        // Text that is not UTF-8 is read as Latin-1.
        QCOMPARE(ParseBookmarkFile("<DL><DT><A HREF=\"http://c/\">Caf\xe9</A></DL>").Tree.Nodes[1].Title, QStringLiteral("Caf\u00e9"));
    }

    // What the writer makes, the reader reads back unchanged, escaped names included.
    void writeThenRead() {
        TBookmarkTree tree = ReadBookmarkFile(corpus("netscape_nested.htm")).Tree;
        // These values put markup characters into titles and an address so the writer's escaping
        // is exercised.
        tree.Nodes[1].Title = QStringLiteral("a<b>&\"c");
        tree.Nodes[1].Url = QStringLiteral("http://x.example/?a=1&b=\"2\"");
        tree.Nodes[2].Title = QStringLiteral("Caf\u00e9 </H3><script>alert(1)</script>");
        const QByteArray page = WriteBookmarkFile(tree, {});
        QVERIFY(page.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"));
        QVERIFY(page.contains("charset=UTF-8"));
        // The script tag inside the title must come out escaped.
        QVERIFY(!page.contains("<script>"));
        // The ampersand, quotes and angle brackets come out as &amp;, &quot;, &lt; and &gt;, both
        // in the HREF value and in the title.
        QVERIFY(page.contains("<DT><A HREF=\"http://x.example/?a=1&amp;b=&quot;2&quot;\">a&lt;b&gt;&amp;&quot;c</A><BR>"));
        // Each list level indents four more spaces: Folder3 at depth 1 gets four, and its child
        // Folder3-1 gets eight.
        QVERIFY(page.contains("\n    <DT><H3>Folder3</H3>\n    <DL><P>\n        <DT><H3>Folder3-1</H3>\n"));
        // The outline compares structure, titles and addresses, not descriptions.
        QCOMPARE(outline(ParseBookmarkFile(page).Tree), outline(tree));
    }
};

// QTEST_GUILESS_MAIN starts only a core application, because the reader and writer need no
// widgets.
QTEST_GUILESS_MAIN(TestBookmarkFile)
#include "test_bookmark_file.moc"
