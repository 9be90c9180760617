// Feed parsing over real-world feeds of every format (../shared/corpus/feeds) and small
// fixtures that pin one behaviour each.
#include "components/rss/ipwRSS.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The path is fixed at build time by QUILLMOOR_CORPUS_DIR. A missing file aborts the whole run
// through qFatal instead of failing one row.
QByteArray corpus(const QString& rel) {
    QFile f(QStringLiteral(QUILLMOOR_CORPUS_DIR "/feeds/") + rel);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing corpus file %s", qPrintable(rel));
    return f.readAll();
}

// Parses and returns the error message, or "" when the parse succeeded.
QString parseError(TipwRSS& rss, const QByteArray& doc) {
    try {
        rss.ParseDocument(doc);
        return {};
    } catch (const EipwRSS& e) {
        return e.Message;
    }
}
} // namespace

// Corpus rows read real feeds from disk; fixture and hostile rows build their documents in memory.
class TestRssParse : public QObject {
    Q_OBJECT
private slots:
    void corpusFeeds_data();
    void corpusFeeds();
    void corpusIllFormed_data();
    void corpusIllFormed();
    void wholeCorpus();
    void itemNumbersAreOneBased();
    void fixtures_data();
    void fixtures();
    void hostileDocuments_data();
    void hostileDocuments();
};

// The empty and negative values act as "skip" markers: count -1 skips the item-count check, and an
// empty description, item title, date or link skips that check. Version and title are always
// compared, so an empty value there means the component must return an empty string.
void TestRssParse::corpusFeeds_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("itemTitle");
    QTest::addColumn<QString>("itemDate");
    QTest::addColumn<QString>("itemLink");
    // The file name is used both as the row name and as the corpus path. Version, date and link
    // are given as Latin-1 char pointers, so they must be ASCII; titles and descriptions are
    // QStrings because they hold non-ASCII text.
    auto row = [](const char* file, const char* v, const QString& t, const QString& d, int n,
                  const QString& it, const char* date, const char* link) {
        QTest::newRow(file) << QString::fromLatin1(file) << QString::fromLatin1(v) << t << d << n
                            << it << QString::fromLatin1(date) << QString::fromLatin1(link);
    };
    // RSS 0.91 / 0.92
    row("feed-rs/rss_0.91_encoding_1.xml", "0.91",
        QStringLiteral("Dicas-L: Dicas técnicas de Linux e Software Livre"),
        QStringLiteral("Dicas-L: Informações Úteis para Administradores de Sistemas"), -1,
        QStringLiteral("bash - Expansão de Parâmetros"), "", "");
    row("feed-rs/rss_0.92_spec_1.xml", "0.92", QStringLiteral("Dave Winer: Grateful Dead"), {}, -1,
        {}, "", "");
    row("newsboat/rss091_1.xml", "0.91", QStringLiteral("Example Channel"),
        QStringLiteral("an example feed"), 1, QStringLiteral("1 < 2"), "",
        "http://example.com/1_less_than_2.html");
    row("newsboat/rss092_1.xml", "0.92", QStringLiteral("Example Channel"),
        QStringLiteral("an example feed"), 3, QStringLiteral("1 < 2"), "",
        "http://example.com/1_less_than_2.html");
    // RSS 1.0 (RDF): items beside the channel, dc:date as the date
    row("feed-rs/rss_1.0_spec_1.xml", "1.0", QStringLiteral("XML.com"), {}, 2,
        QStringLiteral("Processing Inclusions with XSLT"), "",
        "http://xml.com/pub/2000/08/09/xslt/xslt.html");
    row("newsboat/rss10_1.xml", "1.0", QStringLiteral("Example Dot Org"), {}, 1,
        QStringLiteral("New Status Updates"), "2008-12-30T08:20:00+01:00",
        "http://www.example.org/status/foo");
    row("feed-rs/rss_1.0_iso8859.xml", "1.0", QStringLiteral("Golem.de"),
        QStringLiteral("IT-News fuer Profis"), -1,
        QStringLiteral("Digitalministerium: Neue Glasfaserförderung mit Schnellkasse"),
        "2023-01-25T19:03:02+01:00", "");
    // RSS 2.0
    row("feed-rs/rss_2.0_spec_1.xml", "2.0", QStringLiteral("Scripting News"), {}, -1, {},
        "Sun, 29 Sep 2002 19:59:01 GMT", "");
    row("newsboat/rss20_1.xml", "2.0", QStringLiteral("my weblog"),
        QStringLiteral("my description"), 1, QStringLiteral("this is an item"),
        "Fri, 12 Dec 2008 02:36:10 +0100", "http://example.com/blog/this_is_an_item.html");
    row("miniflux/encoding_WINDOWS-1251.xml", "2.0", QStringLiteral("iBash.Org.Ru"),
        QStringLiteral("Новый цитатник Рунета"), 50, QStringLiteral("Цитата #17703"),
        "Wed, 21 Mar 2018 10:27:32 +0300", "http://ibash.org.ru/quote.php?id=17703");
    row("miniflux/koi8r.xml", "2.0", QStringLiteral("Пример RSS ленты"), {}, 2,
        QStringLiteral("Первая новость"), "Sat, 15 Feb 2026 10:00:00 +0000", "");
    row("miniflux/windows-1252.xml", "2.0", QStringLiteral("Euro €"), {}, 0, {}, "", "");
    row("rss-parser/latin2.rss", "2.0", QStringLiteral("EXAMPLE.pl"), {}, 1,
        QStringLiteral("ZAŻÓŁĆ GĘSLĄ JAŹŃ"), "Fri, 18 Oct 2019 17:27:37 +0200",
        "http://www.example.pl/news/1");
    row("rss-parser/encoding.rss", "2.0", QStringLiteral("Jornal de Notícias - Últimas Notícias"),
        QStringLiteral("JN. Rede de Informação."), 40, {}, "Wed, 03 Jan 2018 13:47:00 GMT", "");
    // Undeclared ISO-8859-1 bytes are not read as UTF-8; a date in Portuguese stays as given.
    row("rss-parser/uolNoticias.rss", "", QStringLiteral("UOL Noticias"),
        QStringLiteral("Últimas Notícias"), 15, {}, "Seg, 24 Set 2018 19:42:40 -0300", "");
    row("feedparser/entities/hellip.xml", "", QStringLiteral("testing … entity"), {}, 0, {}, "",
        "");
    row("feedparser/wellformed/rss/channel_title_lt.xml", "0.91", QStringLiteral("1 < 2"), {}, 0,
        {}, "", "");
    // A document with a DOCTYPE that declares an entity still parses; its empty title is compared
    // exactly.
    row("feedparser/wellformed/rdf/doctype_contains_entity_decl.xml", "1.0", {}, {}, 0, {}, "", "");
    row("feedparser/illformed/always_strip_doctype.xml", "", QStringLiteral("found"), {}, 0, {}, "",
        "");
    // Atom 1.0: subtitle, alternate link (not first, or without rel), published before updated
    row("feed-rs/atom_spec_1.xml", "atom1.0", QStringLiteral("Example Feed"), {}, 1,
        QStringLiteral("Atom-Powered Robots Run Amok"), "2003-12-13T18:30:02Z",
        "http://example.org/2003/12/13/atom03");
    row("newsboat/atom10_1.xml", "atom1.0", QStringLiteral("test atom"),
        QStringLiteral("atom description!"), 3,
        QStringLiteral("A gentle introduction to Atom testing"), "2008-12-30T20:04:15Z",
        "http://example.com/atom_testing.html");
    row("feedparser/wellformed/atom10/entry_link_multiple.xml", "atom1.0", {}, {}, 1, {}, "",
        "http://www.example.com/");
    row("feedparser/wellformed/atom10/entry_title_inline_markup.xml", "atom1.0", {}, {}, 1,
        QStringLiteral("Example <b>Atom</b>"), "", "");
    row("feedparser/wellformed/atom10/entry_title_escaped_markup.xml", "atom1.0", {}, {}, 1,
        QStringLiteral("Example <b>Atom</b>"), "", "");
    row("miniflux/invalid-prolog.xml", "atom1.0", QStringLiteral("테스트 피드"), {}, 1,
        QStringLiteral("Café"), "", "");
    row("rss-parser/missing-fields.atom", "atom1.0", {}, {}, 1, {}, "", "");
    // Atom 0.3: tagline, issued, modified
    row("feedparser/wellformed/atom/feed_tagline.xml", "atom0.3", {},
        QStringLiteral("Example Atom"), 0, {}, "", "");
    row("feedparser/wellformed/atom/entry_issued.xml", "atom0.3", {}, {}, 1, {},
        "Thu, 01 Jan 2004 19:48:21 GMT", "");
    row("feedparser/wellformed/atom/entry_modified.xml", "atom0.3", {}, {}, 1, {},
        "Thu, 01 Jan 2004 19:48:21 GMT", "");
    row("feedparser/wellformed/atom/entry_link_alternate_map_link.xml", "atom0.3", {}, {}, 1, {},
        "", "http://www.example.com/");
}

// The description is matched as a prefix only, because corpus descriptions can be long.
void TestRssParse::corpusFeeds() {
    QFETCH(QString, file);
    QFETCH(QString, version);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(int, count);
    QFETCH(QString, itemTitle);
    QFETCH(QString, itemDate);
    QFETCH(QString, itemLink);
    TipwRSS rss;
    QCOMPARE(parseError(rss, corpus(file)), QString());
    QCOMPARE(rss.FeedVersion(), version);
    QCOMPARE(rss.ChannelTitle(), title);
    if (!description.isEmpty())
        QVERIFY2(rss.ChannelDescription().startsWith(description),
                 qPrintable(rss.ChannelDescription()));
    if (count >= 0)
        QCOMPARE(rss.ItemCount(), count);
    // Stops before any item accessor is called, since ItemTitle(1) on an empty feed raises the
    // out-of-range error.
    if (rss.ItemCount() == 0)
        return;
    if (!itemTitle.isEmpty())
        QCOMPARE(rss.ItemTitle(1), itemTitle);
    if (!itemDate.isEmpty())
        QCOMPARE(rss.ItemPubDate(1), itemDate);
    if (!itemLink.isEmpty())
        QCOMPARE(rss.ItemLink(1), itemLink);
}

// These files also appear in wholeCorpus's list of expected failures, where only the failure
// itself is checked. Here the XML error prefix is checked as well.
void TestRssParse::corpusIllFormed_data() {
    QTest::addColumn<QString>("file");
    for (const char* f : {"feed-rs/rss_2.0_invalid_1.xml", "feedparser/illformed/aaa_illformed.xml",
                          "feedparser/illformed/rss_empty_document.xml",
                          "feedparser/illformed/rss_incomplete_cdata.xml",
                          "feedparser/illformed/undeclared_namespace.xml"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

// Documents that are not well-formed fail with the XML error and keep the previous feed.
void TestRssParse::corpusIllFormed() {
    QFETCH(QString, file);
    TipwRSS rss;
    // A good feed is parsed first, so the test can show that the failing parse leaves it in place.
    QCOMPARE(parseError(rss, corpus(QStringLiteral("newsboat/rss20_1.xml"))), QString());
    const QString error = parseError(rss, corpus(file));
    QVERIFY2(error.startsWith(QStringLiteral("500: XML error at line ")), qPrintable(error));
    QCOMPARE(rss.ChannelTitle(), QStringLiteral("my weblog"));
    QCOMPARE(rss.ItemCount(), 1);
}

// Every feed of the corpus parses, apart from the ill-formed ones, which fail with the
// component's error and nothing else.
void TestRssParse::wholeCorpus() {
    // Each file is parsed into a fresh TipwRSS. Its path relative to base is recorded when the
    // parse throws.
    const QString base = QStringLiteral(QUILLMOOR_CORPUS_DIR "/feeds/");
    QDirIterator it(base,
                    {QStringLiteral("*.xml"), QStringLiteral("*.rss"), QStringLiteral("*.atom")},
                    QDir::Files, QDirIterator::Subdirectories);
    QStringList failed;
    int files = 0;
    while (it.hasNext()) {
        // mid(base.size()) removes the corpus prefix; this works because base ends with a slash.
        const QString rel = it.next().mid(base.size());
        ++files;
        TipwRSS rss;
        if (!parseError(rss, corpus(rel)).isEmpty())
            failed << rel;
    }
    // Keeps the test from passing trivially when the corpus folder is empty or points elsewhere.
    QVERIFY(files >= 100);
    // The iteration order of QDirIterator is not fixed, so the failures are sorted to match the
    // alphabetical list below.
    failed.sort();
    const QStringList illFormed = {
        QStringLiteral("feed-rs/rss_2.0_invalid_1.xml"),
        QStringLiteral("feedparser/illformed/aaa_illformed.xml"),
        QStringLiteral("feedparser/illformed/rdf_channel_empty_textinput.xml"),
        QStringLiteral("feedparser/illformed/rss_empty_document.xml"),
        QStringLiteral("feedparser/illformed/rss_incomplete_cdata.xml"),
        QStringLiteral("feedparser/illformed/rss_item_link_corrupted_ampersands.xml"),
        QStringLiteral("feedparser/illformed/undeclared_namespace.xml"),
    };
    QCOMPARE(failed, illFormed);
}

// Reads the second item through all three getters, then checks that 0, one past the count (3) and
// a negative number each raise error 201. The error message names the getter that was called.
void TestRssParse::itemNumbersAreOneBased() {
    TipwRSS rss;
    rss.ParseDocument("<rss version='2.0'><channel><title>T</title>"
                      "<item><title>one</title></item><item><title>two</title><pubDate>D2</pubDate>"
                      "<link>http://h/2</link></item></channel></rss>");
    QCOMPARE(rss.ItemCount(), 2);
    QCOMPARE(rss.ItemTitle(1), QStringLiteral("one"));
    QCOMPARE(rss.ItemTitle(2), QStringLiteral("two"));
    QCOMPARE(rss.ItemPubDate(1), QString());
    QCOMPARE(rss.ItemLink(2), QStringLiteral("http://h/2"));
    // A table of pointers to the getters, so a single loop covers all three getters with every bad
    // index.
    const struct {
        QString (TipwRSS::*get)(int) const;
        const char* name;
    } props[] = {{&TipwRSS::ItemTitle, "ItemTitle"},
                 {&TipwRSS::ItemPubDate, "ItemPubDate"},
                 {&TipwRSS::ItemLink, "ItemLink"}};
    for (const auto& p : props)
        for (int bad : {0, 3, -1}) {
            try {
                (rss.*p.get)(bad);
                QFAIL("no error for an item number out of range");
            } catch (const EipwRSS& e) {
                QCOMPARE(e.Message, QStringLiteral("201: Invalid array index value for ") +
                                        QLatin1String(p.name));
            }
        }
}

// Every document holds exactly one item, because fixtures checks ItemCount() == 1. The first row
// relies on HTML named entities (eacute, mdash) being accepted without a declaration. The second
// uses single Latin-1 bytes that decode correctly only because of the declared encoding.
void TestRssParse::fixtures_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("itemTitle");
    QTest::addColumn<QString>("itemLink");
    QTest::newRow("cdata and entities")
        << QByteArray("<rss><channel><title><![CDATA[A & <B>]]></title>"
                      "<description>x &amp; y &#8364; &mdash;</description>"
                      "<item><title>caf&eacute;</title>"
                      "<link>http://h/?a=1&amp;b=2</link></item></channel></rss>")
        << QStringLiteral("A & <B>") << QStringLiteral("x & y € —") << QStringLiteral("café")
        << QStringLiteral("http://h/?a=1&b=2");
    QTest::newRow("declared iso-8859-1")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><rss><channel>"
                      "<title>caf\xe9</title><item><title>\xe0</title></item>"
                      "</channel></rss>")
        << QStringLiteral("café") << QString() << QStringLiteral("à") << QString();
    QTest::newRow("atom link rel=self is not the item link")
        << QByteArray(
               "<feed "
               "xmlns='http://www.w3.org/2005/Atom'><title>F</title><subtitle>S</subtitle><entry>"
               "<link rel='self' href='http://h/self'/><link rel='alternate' href='http://h/page'/>"
               "<title type='text'>E</title></entry></feed>")
        << QStringLiteral("F") << QStringLiteral("S") << QStringLiteral("E")
        << QStringLiteral("http://h/page");
    QTest::newRow("other namespaces' title and link ignored")
        << QByteArray("<rss xmlns:media='http://search.yahoo.com/mrss/' "
                      "xmlns:atom='http://www.w3.org/2005/Atom'>"
                      "<channel><atom:link href='http://h/feed' rel='self'/><title>C</title><item>"
                      "<media:title>M</media:title><title>I</title><link>http://h/i</link></item></"
                      "channel></rss>")
        << QStringLiteral("C") << QString() << QStringLiteral("I") << QStringLiteral("http://h/i");
    QTest::newRow("small declared entities expand")
        << QByteArray("<!DOCTYPE rss [<!ENTITY n 'Ann'><!ENTITY both '&n; &amp; &n;'>]>"
                      "<rss><channel><title>&both;</title><description>&n;&n;</description>"
                      "<item><title>&n;</title><link>http://h/&n;</link></item></channel></rss>")
        << QStringLiteral("Ann & Ann") << QStringLiteral("AnnAnn") << QStringLiteral("Ann")
        << QStringLiteral("http://h/Ann");
}

// The description is compared exactly here, so a document without one must yield an empty string.
void TestRssParse::fixtures() {
    QFETCH(QByteArray, doc);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, itemTitle);
    QFETCH(QString, itemLink);
    TipwRSS rss;
    QCOMPARE(parseError(rss, doc), QString());
    QCOMPARE(rss.ChannelTitle(), title);
    QCOMPARE(rss.ChannelDescription(), description);
    QCOMPARE(rss.ItemCount(), 1);
    QCOMPARE(rss.ItemTitle(1), itemTitle);
    QCOMPARE(rss.ItemLink(1), itemLink);
}

// Each row expects an error prefix, or an empty string where the parse may succeed. Every row also
// goes through the local-file check in hostileDocuments.
void TestRssParse::hostileDocuments_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("errorPrefix"); // empty: may parse, but must read nothing local
    // Each level a1..a9 references the level below ten times, so a9 stands for 10^9 copies of a0's
    // text.
    QByteArray bomb =
        "<!DOCTYPE rss [<!ENTITY a0 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'>";
    // Chained arg calls fill %1 with the level and %2 with the level below.
    for (int i = 1; i <= 9; ++i)
        bomb += QStringLiteral("<!ENTITY a%1 '&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;'>")
                    .arg(i)
                    .arg(i - 1)
                    .toLatin1();
    bomb += "]><rss><channel><title>&a9;</title></channel></rss>";
    QTest::newRow("entity expansion bomb") << bomb << QStringLiteral("501: ");
    // One entity near the limit referenced many times: the total is bounded as well.
    QByteArray wide =
        "<!DOCTYPE rss [<!ENTITY w '" + QByteArray(60000, 'w') + "'>]><rss><channel><title>";
    for (int i = 0; i < 2000; ++i)
        wide += "&w;";
    wide += "</title></channel></rss>";
    QTest::newRow("many references to a wide entity") << wide << QStringLiteral("501: ");
    // A 250 KB document whose 50 KB entity is referenced 50,000 times would expand to
    // 2.5 G characters inside a single text token.
    QByteArray inOneToken =
        "<!DOCTYPE rss [<!ENTITY e '" + QByteArray(50000, 'e') + "'>]><rss><channel><title>";
    for (int i = 0; i < 50000; ++i)
        inOneToken += "&e;";
    inOneToken += "</title></channel></rss>";
    QTest::newRow("one token of many wide references")
        << inOneToken << QStringLiteral("501: Feed document expands entity 'e' beyond the limit");
    // 100 references to a 50,000-character entity inside href come to 5,000,000 characters. The
    // expansion limit must count attribute values too.
    QTest::newRow("references in an attribute count too")
        << QByteArray("<!DOCTYPE feed [<!ENTITY e '" + QByteArray(50000, 'e') +
                      "'>]><feed xmlns='http://www.w3.org/2005/Atom'><link href='" +
                      QByteArray("&e;").repeated(100) + "'/></feed>")
        << QStringLiteral("501: ");
    // a and b refer to each other. This is expected as an XML error (500), not as the expansion
    // limit (501).
    QTest::newRow("entity referring to itself")
        << QByteArray("<!DOCTYPE rss [<!ENTITY a 'x&b;'><!ENTITY b '&a;'>]><rss><channel><title>"
                      "&a;</title></channel></rss>")
        << QStringLiteral("500: ");
    // A chain of entities, each referring to the one declared before it (expands to one
    // character), and the same chain declared from its far end (nested 5,000 deep).
    QByteArray chain = "<!DOCTYPE rss [<!ENTITY e0 'x'>", reversed = "<!DOCTYPE rss [";
    for (int i = 1; i <= 5000; ++i)
        chain += "<!ENTITY e" + QByteArray::number(i) + " '&e" + QByteArray::number(i - 1) + ";'>";
    for (int i = 5000; i >= 1; --i)
        reversed +=
            "<!ENTITY e" + QByteArray::number(i) + " '&e" + QByteArray::number(i - 1) + ";'>";
    chain += "]><rss><channel><title>&e5000;</title></channel></rss>";
    reversed += "<!ENTITY e0 'x'>]><rss><channel><title>&e5000;</title></channel></rss>";
    // The forward chain expands to a single character and may parse. Its row only has to pass the
    // local-file check.
    QTest::newRow("long chain of entities") << chain << QString();
    QTest::newRow("deeply nested entities") << reversed << QStringLiteral("501: Entities nest");
    // @FILE@ is replaced with the path of a local marker file in hostileDocuments. Referencing the
    // external entity must fail with 502.
    QTest::newRow("external general entity")
        << QByteArray(
               "<!DOCTYPE rss [<!ENTITY x SYSTEM 'file://@FILE@'>]><rss><channel><title>&x;</title>"
               "</channel></rss>")
        << QStringLiteral("502: ");
    // This row may parse, but the parameter entity's file must never be read.
    QTest::newRow("external parameter entity")
        << QByteArray("<!DOCTYPE rss [<!ENTITY % p SYSTEM 'file://@FILE@'> "
                      "%p;]><rss><channel><title>t</title>"
                      "</channel></rss>")
        << QString();
    // The prefix "50" accepts any of the 500..503 errors.
    QTest::newRow("undeclared entity")
        << QByteArray("<rss><channel><title>&nosuch;</title></channel></rss>")
        << QStringLiteral("50");
    // MaxFeedSize spaces plus the two tags go just past the size limit.
    QTest::newRow("too large") << QByteArray("<rss>" + QByteArray(MaxFeedSize, ' ') + "</rss>")
                               << QStringLiteral("501: Feed document is too large");
    QTest::newRow("not a feed") << QByteArray("<html><body>hi</body></html>")
                                << QStringLiteral("503: The document is not a feed");
}

// Writes a marker file into a fresh temporary folder and puts its path into the document. Whatever
// the outcome, the marker must appear neither in the error message nor in the channel title.
void TestRssParse::hostileDocuments() {
    QFETCH(QByteArray, doc);
    QFETCH(QString, errorPrefix);
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    QFile f(secret);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("LOCAL-SECRET");
    f.close();
    // Does nothing for rows without the placeholder.
    doc.replace("@FILE@", secret.toUtf8());
    TipwRSS rss;
    const QString error = parseError(rss, doc);
    if (!errorPrefix.isEmpty())
        QVERIFY2(error.startsWith(errorPrefix), qPrintable(error));
    QVERIFY(!error.contains(QLatin1String("LOCAL-SECRET")));
    QVERIFY(!rss.ChannelTitle().contains(QLatin1String("LOCAL-SECRET")));
}

// Uses a QCoreApplication only; parsing needs no GUI.
QTEST_GUILESS_MAIN(TestRssParse)
#include "test_rss_parse.moc"
