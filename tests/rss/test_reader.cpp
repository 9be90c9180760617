// The reader window against feeds served by a real HTTP server on loopback.
#include "components/browser/EmbeddedWB.h"
#include "rss/FeedPresets.h"
#include "rss/reader.h"
#include "platform/Files.h"
#include "tests/support/TestPeer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Reads the label of the tab that holds tsRSS; after a fetch the reader puts the channel
// description there, so the tests use this as the feed's caption.
QString caption(const TfrmReader& w) {
    return w.PageControl1->tabText(w.PageControl1->indexOf(w.tsRSS));
}

// A cell with no item gives an empty QString, so a row with no date compares equal to the
// QString() entries in the feedFormats data.
QString cell(const TfrmReader& w, int row, int column) {
    const QTableWidgetItem* item = w.lvwItems->item(row, column);
    return item ? item->text() : QString();
}

// Lists the combo box entries in order, so they can be compared with PresetFeeds() plus any
// addresses the reader has added.
QStringList entries(const TfrmReader& w) {
    QStringList out;
    for (int i = 0; i < w.cbRSS->count(); ++i)
        out << w.cbRSS->itemText(i);
    return out;
}

// Runs a handler that is expected to fail; returns the message it raised.
template <typename F> QString failure(F handler) {
    // Only Exception is caught, so other exception types pass through; a handler that returns
    // normally yields an empty message, and a caller's startsWith(error) check with a non-empty
    // error then fails.
    try {
        handler();
    } catch (const Exception& e) {
        return e.Message;
    }
    return {};
}
} // namespace

// QtTest runs initTestCase once before the tests, and feeds each row of a _data slot to the test
// of the same name.
class TestReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void initialState();
    void feedFormats_data();
    void feedFormats();
    void enterRemembersAddress();
    void choosingAnEntryFetches();
    void failedFetch_data();
    void failedFetch();
    void clickOpensItemLink();
    void itemAddresses_data();
    void itemAddresses();
    void nonWebLinksAreShownAsText();

private:
    // Hands the path to the loopback server's Url, so each test reaches the files written under
    // root.
    QString url(const char* path) const { return http.Url(QLatin1String(path)); }
    // The folder the server serves: it holds the fixtures written in initTestCase and the feeds
    // that single tests write while they run.
    QTemporaryDir root;
    TestPeer http;
    // Kept for the whole run so the first browser of the process stays a live top-level window
    // while reader windows create their own panes.
    std::unique_ptr<TEmbeddedWB> engine;
};

// Every fixture is written before the server starts, and the server starts before the first
// browser load; a failed QVERIFY2 here stops QtTest from running any test function.
void TestReader::initTestCase() {
    // Three items: the second has no pubDate and the third has a date with no time, so feedFormats
    // can check that dates are shown as the raw text, or empty when missing.
    SaveFileAtomically(root.filePath(QStringLiteral("rss20.xml")),
          "<?xml version='1.0'?><rss version='2.0'><channel><title>Two</title><description>RSS "
          "two</description>"
          "<item><title>First</title><pubDate>Tue, 02 Jan 2024 10:00:00 "
          "GMT</pubDate><link>/page1.html</link></item>"
          "<item><title>No date</title><link>/page2.html</link></item>"
          "<item><title>Third</title><pubDate>Thu, 04 Jan "
          "2024</pubDate><link>/page3.html</link></item>"
          "</channel></rss>");
    // A single item with no date, used by failedFetch as the feed that is loaded before the
    // failing one.
    SaveFileAtomically(root.filePath(QStringLiteral("rss091.xml")),
          "<rss version='0.91'><channel><title>Old</title><description>Point nine one</description>"
          "<item><title>Only</title><link>http://h/1</link></item></channel></rss>");
    // RSS 1.0 places items beside the channel rather than inside it, and the date comes from
    // dc:date.
    SaveFileAtomically(root.filePath(QStringLiteral("rdf.xml")),
          "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
          "xmlns='http://purl.org/rss/1.0/' "
          "xmlns:dc='http://purl.org/dc/elements/1.1/'><channel><title>RDF</"
          "title><description>Dee</description>"
          "</channel><item><title>R1</title><link>http://h/r1</link><dc:date>2024-01-05</dc:date></"
          "item></rdf:RDF>");
    // Atom takes its caption from subtitle, its link from the href attribute and its date from
    // updated.
    SaveFileAtomically(root.filePath(QStringLiteral("atom.xml")),
          "<feed "
          "xmlns='http://www.w3.org/2005/Atom'><title>Atom</title><subtitle>Sub</subtitle><entry>"
          "<title>A1</title><link "
          "href='http://h/a1'/><updated>2024-01-06T00:00:00Z</updated></entry></feed>");
    // The older Atom namespace uses tagline and issued in place of subtitle and updated.
    SaveFileAtomically(root.filePath(QStringLiteral("atom03.xml")),
          "<feed version='0.3' xmlns='http://purl.org/atom/ns#'><title>Old "
          "atom</title><tagline>Tag</tagline>"
          "<entry><title>O1</title><link rel='alternate' "
          "href='http://h/o1'/><issued>2004-01-01</issued></entry>"
          "</feed>");
    // Has a title but no description, so the expected caption is empty and is not filled from the
    // title.
    SaveFileAtomically(root.filePath(QStringLiteral("nodesc.xml")),
          "<rss version='2.0'><channel><title>Titled "
          "only</title><item><title>x</title></item></channel></rss>");
    // A valid channel with zero items: the list must end with no rows.
    SaveFileAtomically(root.filePath(QStringLiteral("empty.xml")),
          "<rss version='2.0'><channel><title>E</title><description>No "
          "items</description></channel></rss>");
    // Each entity refers to the one before it 29 times over several levels; failedFetch expects
    // the fetch to fail rather than expand them, and only checks that the message starts with
    // "50".
    SaveFileAtomically(
        root.filePath(QStringLiteral("bomb.xml")),
        "<!DOCTYPE rss [<!ENTITY a "
        "'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>"
        "<!ENTITY b "
        "'&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c "
        "'&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
        "<!ENTITY d "
        "'&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
        "]><rss><channel><title>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</title></channel></rss>");
    // The title refers to an external entity; the expected error names entity x as not allowed, so
    // the referenced file is never read.
    SaveFileAtomically(
        root.filePath(QStringLiteral("xxe.xml")),
        "<!DOCTYPE rss [<!ENTITY x SYSTEM 'file:///etc/hostname'>]><rss><channel><title>&x;</title>"
        "<item><title>&x;</title></item></channel></rss>");
    // page1 to page3 have the titles "Page 1" to "Page 3", which the click tests wait for to know
    // that the pane has loaded the right page.
    for (int i = 1; i <= 3; ++i)
        SaveFileAtomically(root.filePath(QStringLiteral("page%1.html").arg(i)),
              QStringLiteral("<html><head><title>Page %1</title></head><body>%1</body></html>")
                  .arg(i)
                  .toUtf8());
    QVERIFY2(http.StartHttp(root.path()), qPrintable(http.Error()));
    // The engine is started by a top-level browser first, as the program's first tab is
    // started before any tool: a browser control that is the first of the process and a
    // child widget crashes inside Qt WebEngine on its first load.
    engine = std::make_unique<TEmbeddedWB>();
    engine->resize(200, 100);
    engine->show();
    // Waits for this first load to finish before any reader window creates its own browser pane.
    engine->Navigate(QStringLiteral("about:blank"));
    QVERIFY(engine->WaitUntilComplete());
}

void TestReader::initialState() {
    TfrmReader w;
    QCOMPARE(caption(w), QStringLiteral("RSS Reader"));
    QCOMPARE(w.bRefresh->text(), QStringLiteral("Get Feed"));
    QCOMPARE(w.txtURL->text(), InitialFeedAddress());
    // The starting address is preset 14, counting from 0.
    QCOMPARE(InitialFeedAddress(), PresetFeeds().at(14));
    QCOMPARE(entries(w), PresetFeeds());
    QCOMPARE(PresetFeeds().size(), 29);
    // Comparing the set size with the list size shows that no preset appears twice.
    QCOMPARE(QSet<QString>(PresetFeeds().begin(), PresetFeeds().end()).size(), 29);
    // scheme().startsWith("http") accepts both http and https presets.
    for (const QString& feed : PresetFeeds())
        QVERIFY2(QUrl(feed).isValid() && QUrl(feed).scheme().startsWith(QLatin1String("http")),
                 qPrintable(feed));
    // No entry is selected at first, which lets the placeholder text show.
    QCOMPARE(w.cbRSS->currentIndex(), -1);
    QCOMPARE(w.cbRSS->placeholderText(), QStringLiteral("RSS Feed Addresses"));
    QCOMPARE(w.cbRSS->maxVisibleItems(), 30);
    QCOMPARE(w.lvwItems->horizontalHeaderItem(0)->text(), QStringLiteral("Title"));
    QCOMPARE(w.lvwItems->horizontalHeaderItem(1)->text(), QStringLiteral("Date"));
    QCOMPARE(w.lvwItems->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(w.lvwItems->rowCount(), 0);
    w.resize(900, 700);
    w.show();
    // Column widths are set only after the window has been laid out, hence QTRY; the title column
    // is three times the date column plus 30, so a date column of 100 gives a title column of 330.
    QTRY_COMPARE(w.lvwItems->columnWidth(0), w.lvwItems->columnWidth(1) * 3 + 30);
}

void TestReader::feedFormats_data() {
    QTest::addColumn<QString>("file");
    // The caption comes from the description, not the title: the "title but no description" row
    // expects "".
    QTest::addColumn<QString>("caption"); // the channel description
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("dates");
    QTest::newRow("rss 2.0") << QStringLiteral("rss20.xml") << QStringLiteral("RSS two")
                             << QStringList{QStringLiteral("First"), QStringLiteral("No date"),
                                            QStringLiteral("Third")}
                             << QStringList{QStringLiteral("Tue, 02 Jan 2024 10:00:00 GMT"),
                                            QString(), QStringLiteral("Thu, 04 Jan 2024")};
    QTest::newRow("rss 0.91") << QStringLiteral("rss091.xml") << QStringLiteral("Point nine one")
                              << QStringList{QStringLiteral("Only")} << QStringList{QString()};
    QTest::newRow("rss 1.0") << QStringLiteral("rdf.xml") << QStringLiteral("Dee")
                             << QStringList{QStringLiteral("R1")}
                             << QStringList{QStringLiteral("2024-01-05")};
    QTest::newRow("atom 1.0") << QStringLiteral("atom.xml") << QStringLiteral("Sub")
                              << QStringList{QStringLiteral("A1")}
                              << QStringList{QStringLiteral("2024-01-06T00:00:00Z")};
    QTest::newRow("atom 0.3") << QStringLiteral("atom03.xml") << QStringLiteral("Tag")
                              << QStringList{QStringLiteral("O1")}
                              << QStringList{QStringLiteral("2004-01-01")};
    QTest::newRow("title but no description")
        << QStringLiteral("nodesc.xml") << QStringLiteral("") << QStringList{QStringLiteral("x")}
        << QStringList{QString()};
    QTest::newRow("no items") << QStringLiteral("empty.xml") << QStringLiteral("No items")
                              << QStringList() << QStringList();
}

// The click fetches the feed straight away; the null override cursor at the end shows that any
// busy cursor set during the fetch was removed.
void TestReader::feedFormats() {
    QFETCH(QString, file);
    QFETCH(QString, caption);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, dates);
    TfrmReader w;
    w.txtURL->setText(http.Url(QLatin1Char('/') + file));
    QTest::mouseClick(w.bRefresh, Qt::LeftButton);
    QCOMPARE(::caption(w), caption);
    QCOMPARE(w.lvwItems->rowCount(), titles.size());
    for (int row = 0; row < titles.size(); ++row) {
        QCOMPARE(cell(w, row, 0), titles[row]);
        QCOMPARE(cell(w, row, 1), dates[row]);
    }
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestReader::enterRemembersAddress() {
    TfrmReader w;
    const QString feed = url("/rss20.xml");
    w.txtURL->setText(feed);
    // Pressing Return twice with the same address: the checks below show a single added entry and
    // three rows.
    QTest::keyClick(w.txtURL, Qt::Key_Return);
    QTest::keyClick(w.txtURL, Qt::Key_Return);
    // The address is unchanged, so Return was taken as a command and not inserted into the text.
    QCOMPARE(w.txtURL->text(), feed); // the key inserted nothing
    QCOMPARE(entries(w), PresetFeeds() + QStringList{feed});
    QCOMPARE(w.lvwItems->rowCount(), 3);
    // A variant in letter case is another address (the server's path is the same file
    // only when its case matches; the host's case does not matter to it).
    const QString variant = http.Url(QStringLiteral("/rss20.xml"))
                                .replace(QLatin1String("http"), QLatin1String("HTTP"));
    w.txtURL->setText(variant);
    QTest::keyClick(w.txtURL, Qt::Key_Return);
    QCOMPARE(entries(w), PresetFeeds() + (QStringList{feed, variant}));
    // A preset address adds nothing (a failed fetch adds nothing either, see failedFetch).
    w.cbRSS->addItem(url("/atom.xml"));
    w.txtURL->setText(url("/atom.xml"));
    w.txtURLEnter();
    QCOMPARE(w.cbRSS->count(), PresetFeeds().size() + 3);
}

void TestReader::choosingAnEntryFetches() {
    TfrmReader w;
    w.cbRSS->addItem(url("/rdf.xml"));
    const int index = w.cbRSS->count() - 1;
    // setCurrentIndex does not emit activated, which fires only on user choice, so the signal is
    // emitted here to act as if the user had chosen the entry.
    w.cbRSS->setCurrentIndex(index);
    // The activated handler copies the entry into txtURL and fetches it, which is what the three
    // checks below confirm.
    emit w.cbRSS->activated(index);
    QCOMPARE(w.txtURL->text(), url("/rdf.xml"));
    QCOMPARE(caption(w), QStringLiteral("Dee"));
    QCOMPARE(cell(w, 0, 0), QStringLiteral("R1"));
}

void TestReader::failedFetch_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << QStringLiteral("/nothing.xml") << QStringLiteral("404: Not Found");
    // The server answers with a 302; the reader reports it as an error instead of following it to
    // rss20.xml.
    QTest::newRow("redirect not followed")
        << QStringLiteral("/__redirect/302?to=/rss20.xml") << QStringLiteral("302: Found");
    QTest::newRow("entity bomb") << QStringLiteral("/bomb.xml") << QStringLiteral("50");
    QTest::newRow("external entity")
        << QStringLiteral("/xxe.xml") << QStringLiteral("502: External entity 'x' is not allowed");
}

// The list ends empty, the caption stays, the cursor is the normal one again and the
// address is not remembered.
void TestReader::failedFetch() {
    // The data gives only the start of the message, because the full text of some errors goes on
    // past it.
    QFETCH(QString, path);
    QFETCH(QString, error);
    TfrmReader w;
    // A working feed is loaded first so the test can show that a failure clears the rows but
    // leaves the caption it set.
    w.txtURL->setText(url("/rss091.xml"));
    w.bRefreshClick();
    QCOMPARE(w.lvwItems->rowCount(), 1);
    w.txtURL->setText(http.Url(path));
    // txtURLEnter raises the error; failure() catches it and returns its message.
    const QString message = failure([&] { w.txtURLEnter(); });
    QVERIFY2(message.startsWith(error), qPrintable(message));
    QCOMPARE(w.lvwItems->rowCount(), 0);
    QCOMPARE(caption(w), QStringLiteral("Point nine one"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Only the presets remain: an address whose fetch failed is not remembered.
    QCOMPARE(entries(w), PresetFeeds());
}

void TestReader::clickOpensItemLink() {
    TfrmReader w;
    // Written at test time because the item links are absolute addresses that include the server's
    // port.
    SaveFileAtomically(root.filePath(QStringLiteral("links.xml")),
          QStringLiteral("<rss version='2.0'><channel><title>L</title>"
                         "<item><title>1</title><link>%1</link></item><item><title>2</"
                         "title><link>%2</link></item>"
                         "<item><title>3</title><link>%3</link></item></channel></rss>")
              .arg(url("/page1.html"), url("/page2.html"), url("/page3.html"))
              .toUtf8());
    w.txtURL->setText(url("/links.xml"));
    w.bRefreshClick();
    w.resize(900, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // No row selected: a click on the empty part of the list does nothing.
    const QPoint empty(10, w.lvwItems->viewport()->height() - 5);
    QTest::mouseClick(w.lvwItems->viewport(), Qt::LeftButton, {}, empty);
    QCOMPARE(w.FirstSelectedRow(), -1);
    QCOMPARE(w.txtData->url(), QUrl());
    // Rows 3 and 2 selected: the first selected row (row 2, item 2) is the one opened.
    w.lvwItems->selectRow(2);
    // Row 2 was selected first and row 1 added later; FirstSelectedRow still gives 1, so it goes
    // by position, not by the order of selection.
    w.lvwItems->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 1), true);
    QCOMPARE(w.FirstSelectedRow(), 1);
    // ItemLink counts items from 1, so row 1 is item 2, whose link is page2.
    QCOMPARE(w.RSS1.ItemLink(w.FirstSelectedRow() + 1), url("/page2.html"));
    w.lvwItemsClick();
    // The page loads asynchronously, so the test polls for up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(w.txtData->url(), QUrl(url("/page2.html")), 20000);
}

void TestReader::itemAddresses_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("channel");
    // An empty expected address means FeedItemAddress gives an empty QUrl and the pane shows the
    // link as text.
    QTest::addColumn<QString>("opened"); // empty: shown as text
    const QString site = QStringLiteral("http://news.example/section/");
    QTest::newRow("absolute http") << "http://a.example/x" << site << "http://a.example/x";
    // The scheme is made lower case, so "HTTPS" becomes "https".
    QTest::newRow("absolute https") << "HTTPS://a.example/x" << site << "https://a.example/x";
    QTest::newRow("relative") << "item?id=2" << site << "http://news.example/section/item?id=2";
    // Spaces around the link are removed before it is resolved against the channel link.
    QTest::newRow("root-relative") << " /top.html " << site << "http://news.example/top.html";
    // A link with no scheme takes the channel link's scheme, here http.
    QTest::newRow("scheme-relative") << "//cdn.example/a" << site << "http://cdn.example/a";
    QTest::newRow("relative, channel link not a web address")
        << "item.html" << "javascript:x" << "http://feeds.example/dir/item.html";
    QTest::newRow("script") << "javascript:document.title='ran'" << site << "";
    QTest::newRow("script, upper case, padded") << "  JavaScript:alert(1)" << site << "";
    QTest::newRow("local file") << "file:///etc/passwd" << site << "";
    QTest::newRow("data") << "data:text/html,<script>x</script>" << site << "";
    QTest::newRow("ftp") << "ftp://h/f" << site << "";
    QTest::newRow("empty") << "" << site << "";
    // An http scheme with no host is rejected rather than resolved.
    QTest::newRow("http without host") << "http:relative" << site << "";
}

void TestReader::itemAddresses() {
    QFETCH(QString, link);
    QFETCH(QString, channel);
    QFETCH(QString, opened);
    // The third argument is the feed's own address, the base used when the channel link cannot be
    // used.
    const QUrl address =
        FeedItemAddress(link, channel, QStringLiteral("http://feeds.example/dir/feed.xml"));
    QCOMPARE(address.toString(), opened);
}

void TestReader::nonWebLinksAreShownAsText() {
    TfrmReader w;
    // The channel link is the server root, so the relative link page1.html opens the server's
    // page1.
    SaveFileAtomically(root.filePath(QStringLiteral("script.xml")),
                       QStringLiteral("<rss version='2.0'><channel><title>S</title><link>%1</link>"
                                      "<item><title>page</title><link>page1.html</link></item>"
                                      "<item><title>script</title><link>javascript:document.title="
                                      "'ran';void 0</link></item>"
                                      "<item><title>file</title><link>file:///etc/passwd</link>"
                                      "</item><item><title>no link</title></item></channel></rss>")
                           .arg(url("/"))
                           .toUtf8());
    w.txtURL->setText(url("/script.xml"));
    w.bRefreshClick();
    w.resize(900, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A relative link resolves against the channel's link and opens in the pane.
    w.lvwItems->selectRow(0);
    w.lvwItemsClick();
    QTRY_COMPARE_WITH_TIMEOUT(w.txtData->title(), QStringLiteral("Page 1"), 20000);
    // The script link does not run inside that page: the pane shows the link as text.
    w.lvwItems->selectRow(1);
    w.lvwItemsClick();
    // For a link that is not a web address the pane's title is the link text itself, which shows
    // that the link was displayed and not followed.
    QTRY_COMPARE_WITH_TIMEOUT(w.txtData->title(), QStringLiteral("javascript:document.title='ran';void 0"),
                              20000);
    QVERIFY(w.txtData->url().scheme() != QLatin1String("http"));
    // A local file link is not read either.
    w.lvwItems->selectRow(2);
    w.lvwItemsClick();
    QTRY_COMPARE_WITH_TIMEOUT(w.txtData->title(), QStringLiteral("file:///etc/passwd"), 20000);
    QVERIFY(!w.txtData->url().isLocalFile());
    // The body must not contain the "root:" that the passwd file would put there.
    QCOMPARE(w.txtData->BodyInnerHTML().contains(QLatin1String("root:")), false);
    // An item without a link says so.
    w.lvwItems->selectRow(3);
    w.lvwItemsClick();
    // An item with no link produces this fixed message in the pane.
    QTRY_VERIFY_WITH_TIMEOUT(w.txtData->BodyInnerHTML().contains(QLatin1String("This item has no link.")), 20000);
}

// QTEST_MAIN creates a QApplication, which the widgets and the browser panes need.
QTEST_MAIN(TestReader)
#include "test_reader.moc"
