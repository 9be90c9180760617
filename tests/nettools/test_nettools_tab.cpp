// The "IP" tab driven through its buttons and host box, against real peers on loopback:
// dnsmasq for look-ups, a silent UDP port for Cancel, the test HTTP server for the check.
#include "components/http/HttpClient.h"
#include "components/resolver/DnsResolver.h"
#include "nettools/LocalAddresses.h"
#include "nettools/NetTools.h"
#include "nettools/UrlCheck.h"
#include "platform/ErrorReport.h"
#include "tests/support/TestPeer.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

using namespace nettools;

namespace {
// Turns UTF-8 literals into a QStringList, so the data rows can list their expected lines briefly.
QStringList L(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}
} // namespace

// The DNS and HTTP peers start once in initTestCase. Each test then gets a fresh tab from init,
// and cleanup destroys it.
class TestNetToolsTab : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startState();
    void lookups_data();
    void lookups();
    void startErrorsReturnToIdle_data();
    void startErrorsReturnToIdle();
    void cancelSlowLookup();
    void localAddresses();
    void checkUrl_data();
    void checkUrl();
    void clickDuringCheckIsIgnored();
    void base64_data();
    void base64();

private:
    void typeHost(const QString& text);
    QStringList memoLines() const;
    bool idle() const;

    // Holds the hosts file read by dnsmasq and the page served by the HTTP peer.
    QTemporaryDir root;
    TestPeer dns;
    TestPeer http;
    // A new TNetTools is created for each test, so buttons, memo and host box never carry state
    // from one test into the next.
    std::unique_ptr<TNetTools> tab;
    // Collects the messages sent to the application reporter. init empties it before every test.
    QStringList reported;
};

void TestNetToolsTab::initTestCase() {
    QFile hosts(root.filePath(QStringLiteral("hosts")));
    QVERIFY(hosts.open(QIODevice::WriteOnly));
    // Gives three.test two IPv4 addresses and one IPv6 address, which the "three addresses" row
    // expects.
    hosts.write("10.1.1.1 three.test\n10.1.1.2 three.test\nfd00::1:3 three.test\n");
    hosts.close();
    QVERIFY2(dns.Start(TestPeer::Script(QStringLiteral("dnsmasq.sh")),
                       {hosts.fileName(), QStringLiteral("0"),
                        QStringLiteral("--ptr-record=5.5.5.10.in-addr.arpa,first.test"),
                        QStringLiteral("--ptr-record=5.5.5.10.in-addr.arpa,second.test")}),
             qPrintable(dns.Error()));
    QFile page(root.filePath(QStringLiteral("index.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>hello</body></html>");
    page.close();
    // Serves root, so index.html is the page reached by the paths the check rows request.
    QVERIFY2(http.StartHttp(root.path()), qPrintable(http.Error()));
    // Routes reported errors into this object, so startErrorsReturnToIdle can read the message
    // right after its click.
    TApplication::SetReporter([this](const QString& m) { reported << m; });
}

void TestNetToolsTab::init() {
    reported.clear();
    tab = std::make_unique<TNetTools>();
    tab->resize(209, 500);
    // Points the tab's resolver at dnsmasq on loopback, so look-ups answer from the hosts file and
    // PTR records above.
    tab->WSocket1->UseServer(QStringLiteral("127.0.0.1"), quint16(dns.Port()));
    tab->Prepare();
    tab->show();
    // The window must be active before anything runs, because typeHost clicks into the host box
    // and requires that it takes the focus.
    QVERIFY(QTest::qWaitForWindowActive(tab.get()));
}

void TestNetToolsTab::cleanup() {
    tab.reset();
}

// A real click into the host box, then keys to whatever has the focus.
void TestNetToolsTab::typeHost(const QString& text) {
    // Ctrl+A followed by Delete clears whatever the box held, such as the local host name it
    // starts with.
    QTest::mouseClick(tab->HostEdit, Qt::LeftButton);
    QWidget* focus = QApplication::focusWidget();
    QCOMPARE(focus, tab->HostEdit);
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_Delete);
    for (const QChar c : text) {
        // keyClick with a char only covers keys of the test keyboard. Any other character is sent
        // as a key event carrying just its text.
        if (c.unicode() < 128)
            QTest::keyClick(focus, char(c.unicode()));
        else // a character no key of the test keyboard has: its text alone
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QCOMPARE(tab->HostEdit->text(), text);
}

QStringList TestNetToolsTab::memoLines() const {
    const QString text = tab->IPListMemo->toPlainText();
    // Splitting an empty string would give one empty line, so an empty memo is returned as an
    // empty list.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// Idle means both look-up buttons are enabled and Cancel is disabled.
bool TestNetToolsTab::idle() const {
    return tab->btLookUp->isEnabled() && tab->btReverse->isEnabled() && !tab->btCancel->isEnabled();
}

// The hints and captions are compared word for word, in the order they are found. The host box
// starts with the local host name.
void TestNetToolsTab::startState() {
    QCOMPARE(tab->GroupBox1->title(), QStringLiteral("Check IP and Domain"));
    QStringList hints;
    for (QLabel* l : tab->GroupBox1->findChildren<QLabel*>())
        hints << l->text();
    QCOMPARE(hints, (QStringList{QStringLiteral("Enter IP - click Reverse   or"),
                                 QStringLiteral("Enter Domain - click Look Up or"),
                                 QStringLiteral("Enter Domain - click Check URL")}));
    QStringList captions;
    for (QPushButton* b : {tab->btLookUp, tab->btLocalIP, tab->btReverse, tab->btURL, tab->btCancel,
                           tab->btDecode, tab->btEncode})
        captions << b->text();
    QCOMPARE(captions, (QStringList{QStringLiteral("Look Up"), QStringLiteral("Loca IP"),
                                    QStringLiteral("Reverse"), QStringLiteral("Chec URL"),
                                    QStringLiteral("Cancel"), QStringLiteral("Dec 64"),
                                    QStringLiteral("Enc 64")}));
    QVERIFY(idle());
    QCOMPARE(tab->HostEdit->text(), LocalHostName());
    QVERIFY(!tab->HostEdit->text().isEmpty());
    QVERIFY(memoLines().isEmpty());
}

// "reverse" chooses the Reverse button over Look Up. The expected lines come from the hosts file
// and PTR records written in initTestCase.
void TestNetToolsTab::lookups_data() {
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("lines"); // compared as a set
    QTest::newRow("three addresses")
        << false << "three.test" << L({"10.1.1.1", "10.1.1.2", "fd00::1:3"});
    QTest::newRow("dotted address") << false << "192.0.2.7" << L({"192.0.2.7"});
    QTest::newRow("reverse: name and alias")
        << true << "10.5.5.5" << L({"first.test", "second.test"});
    // A failed look-up says why, in one line.
    QTest::newRow("unknown name") << false << "nosuch.test" << L({"Domain name not found"});
}

// Waits up to 20 s for the resolver's done signal. The memo lines are sorted before comparing,
// since the addresses may arrive in any order.
void TestNetToolsTab::lookups() {
    QFETCH(bool, reverse);
    QFETCH(QString, host);
    QFETCH(QStringList, lines);
    typeHost(host);
    QSignalSpy done(tab->WSocket1, &TDnsResolver::DnsLookupDone);
    // Pre-filling the memo shows that starting a look-up empties it.
    tab->IPListMemo->setPlainText(QStringLiteral("old"));
    QTest::mouseClick(reverse ? tab->btReverse : tab->btLookUp, Qt::LeftButton);
    // Looking up: the list is emptied, only Cancel is on; the host box holds the focus.
    QVERIFY(!tab->btLookUp->isEnabled() && !tab->btReverse->isEnabled() &&
            tab->btCancel->isEnabled());
    QVERIFY(memoLines().isEmpty());
    QCOMPARE(QApplication::focusWidget(), tab->HostEdit);
    // The whole host text is expected to be selected while the look-up runs.
    QCOMPARE(tab->HostEdit->selectedText(), host);
    QVERIFY(done.wait(20000));
    QStringList got = memoLines();
    got.sort();
    lines.sort();
    QCOMPARE(got, lines);
    QVERIFY(idle());
}

// Both rows fail before any query is sent: an empty name for Look Up, and a name where Reverse
// needs an address.
void TestNetToolsTab::startErrorsReturnToIdle_data() {
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty host, Look Up") << false << ""
                                         << "DNS lookup: invalid host name.";
    QTest::newRow("name, Reverse") << true << "three.test"
                                   << "Reverse DNS lookup: invalid IP address.";
}

// The error goes to the general report; the buttons are idle again, so both look-ups work.
void TestNetToolsTab::startErrorsReturnToIdle() {
    QFETCH(bool, reverse);
    QFETCH(QString, host);
    QFETCH(QString, message);
    // The box starts with the local host name, so it is cleared first. The empty-host row then
    // clicks with an empty box, since typeHost is skipped for it.
    tab->HostEdit->clear();
    if (!host.isEmpty())
        typeHost(host);
    QTest::mouseClick(reverse ? tab->btReverse : tab->btLookUp, Qt::LeftButton);
    // The message is compared right after the click without waiting, so the error must be reported
    // during the click itself.
    QCOMPARE(reported, QStringList{message});
    QVERIFY(idle());
    // The resolver must have no request left in flight after the failed start.
    QVERIFY(!tab->WSocket1->Pending());
}

// A server that never answers; Cancel ends the look-up at once: empty list, idle buttons.
void TestNetToolsTab::cancelSlowLookup() {
    // Binding to port 0 lets the system pick a free port. The socket reads nothing, so it never
    // answers.
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    tab->WSocket1->UseServer(QStringLiteral("127.0.0.1"), silent.localPort());
    QSignalSpy asked(&silent, &QUdpSocket::readyRead);
    QSignalSpy done(tab->WSocket1, &TDnsResolver::DnsLookupDone);
    typeHost(QStringLiteral("three.test"));
    QTest::mouseClick(tab->btLookUp, Qt::LeftButton);
    // readyRead proves the query reached the silent port, so Cancel interrupts a look-up that is
    // really pending.
    QVERIFY(asked.wait(20000));
    QTest::mouseClick(tab->btCancel, Qt::LeftButton);
    QVERIFY(tab->btLookUp->isEnabled() && tab->btReverse->isEnabled() &&
            !tab->btCancel->isEnabled());
    // The buttons are idle at once after Cancel, yet the done signal still follows. Its first
    // argument is the interrupted code.
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toInt(), int(TDnsResolver::ErrInterrupted));
    QVERIFY(memoLines().isEmpty());
    QVERIFY(idle());
    QCOMPARE(QApplication::focusWidget(), tab->HostEdit);
}

// The interfaces' addresses: real ones when the machine has any, the first into the host box.
void TestNetToolsTab::localAddresses() {
    QTest::mouseClick(tab->btLocalIP, Qt::LeftButton);
    const QStringList lines = memoLines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(tab->HostEdit->text(), lines.first());
    bool machineHasReal = false;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        machineHasReal = machineHasReal || !a.isLoopback();
    for (const QString& line : lines) {
        const QHostAddress a(line);
        QVERIFY2(!a.isNull(), qPrintable(line));
        QVERIFY2(!machineHasReal || !a.isLoopback(), qPrintable(line));
    }
}

// By these rows, a chain of N gives N "302 Found" responses before the 200. Five redirects are
// followed, but six end without a status code line. A refused HEAD (405 or 501) is followed by a
// GET.
void TestNetToolsTab::checkUrl_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QStringList>("statusLines"); // the responses' status lines, in order
    QTest::addColumn<QString>("statusCode");      // the "StatusCode = " line, empty: none
    QTest::addColumn<bool>("valid");
    const QString ok = QStringLiteral("HTTP/1.1 200 OK"),
                  found = QStringLiteral("HTTP/1.1 302 Found");
    QTest::newRow("200 after one redirect")
        << http.Url(QStringLiteral("/__chain/1/index.html")) << 30000 << QStringList{found, ok}
        << "StatusCode = 200" << true;
    QTest::newRow("404 to HEAD") << http.Url(QStringLiteral("/missing.html")) << 30000
                                 << L({"HTTP/1.1 404 Not Found"}) << "StatusCode = 404" << false;
    QTest::newRow("HEAD refused with 405, GET answers")
        << http.Url(QStringLiteral("/__nohead/405/index.html")) << 30000
        << (L({"HTTP/1.1 405 Method Not Allowed"}) << ok) << "StatusCode = 200" << true;
    QTest::newRow("HEAD refused with 501, GET answers")
        << http.Url(QStringLiteral("/__nohead/501/index.html")) << 30000
        << (L({"HTTP/1.1 501 Not Implemented"}) << ok) << "StatusCode = 200" << true;
    QTest::newRow("5 redirects") << http.Url(QStringLiteral("/__chain/5/index.html")) << 30000
                                 << (QStringList(5, found) << ok) << "StatusCode = 200" << true;
    QTest::newRow("6 redirects") << http.Url(QStringLiteral("/__chain/6/index.html")) << 30000
                                 << QStringList(6, found) << "" << false;
    // The stall lasts 600000 ms, far beyond the 1000 ms time-out, so the check must fail with no
    // response at all.
    QTest::newRow("stall, 1 s time-out") << http.Url(QStringLiteral("/__slow/600000/index.html"))
                                         << 1000 << QStringList() << "" << false;
    QTest::newRow("connection refused")
        << QStringLiteral("http://127.0.0.1:%1/").arg(TestPeer::FreePort()) << 30000
        << QStringList() << "" << false;
    QTest::newRow("empty address") << "" << 30000 << QStringList() << "" << false;
    QTest::newRow("not http") << "ftp://127.0.0.1/" << 30000 << QStringList() << "" << false;
}

// Every header line of every response, then the status code line, then the verdict; a
// failure names its reason in place of the status code.
void TestNetToolsTab::checkUrl() {
    QFETCH(QString, address);
    QFETCH(int, timeoutMs);
    QFETCH(QStringList, statusLines);
    QFETCH(QString, statusCode);
    QFETCH(bool, valid);
    // The time-out must be set before the click, because the click runs the whole check.
    tab->UrlCheck->TimeoutMs = timeoutMs;
    tab->HostEdit->clear();
    if (!address.isEmpty())
        typeHost(address);
    tab->IPListMemo->setPlainText(QStringLiteral("old"));
    QTest::mouseClick(tab->btURL, Qt::LeftButton); // returns when the check has ended
    const QStringList lines = memoLines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last(),
             valid ? QStringLiteral("URL is valid") : QStringLiteral("URL is invalid"));
    // Picks the status lines in memo order, so each redirect and retry must appear as one "HTTP/"
    // line in sequence.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^HTTP/"))), statusLines);
    QCOMPARE(lines.filter(QStringLiteral("StatusCode")),
             statusCode.isEmpty() ? QStringList() : QStringList{statusCode});
    if (!statusCode.isEmpty()) {
        // The status code line comes just before the verdict, which is always the last line.
        QCOMPARE(lines.at(lines.size() - 2), statusCode);
        // Each response adds at least one header besides its status line. For example, {302, 200}
        // needs more than 4 lines, since 2 status lines, StatusCode and the verdict already make
        // 4.
        QVERIFY(lines.size() > statusLines.size() * 2); // header lines besides status lines
    } else {
        // On failure the reason takes the status code's place, second to last, and it is not a
        // status line.
        QVERIFY2(lines.size() >= 2, "the reason of the failure is missing");
        QVERIFY(!lines.at(lines.size() - 2).startsWith(QStringLiteral("HTTP/")));
    }
    QVERIFY(!lines.contains(QStringLiteral("old")));
    QVERIFY(!tab->UrlCheck->Running());
}

// During a check the window keeps handling input; another "Chec URL" is ignored.
void TestNetToolsTab::clickDuringCheckIsIgnored() {
    // The 2 s time-out against the stalled page keeps the check running long enough for the
    // timer's clicks to happen inside it.
    tab->UrlCheck->TimeoutMs = 2000;
    typeHost(http.Url(QStringLiteral("/__slow/600000/index.html")));
    bool ranDuringWait = false;
    // The zero-delay timer fires in the event loop that runs while the outer click's check is
    // going. It records that a check is running, then clicks "Chec URL" again and then "Loca IP".
    QTimer::singleShot(0, this, [&] {
        ranDuringWait = tab->UrlCheck->Running();
        QTest::mouseClick(tab->btURL, Qt::LeftButton);
        QTest::mouseClick(tab->btLocalIP, Qt::LeftButton);
    });
    QTest::mouseClick(tab->btURL, Qt::LeftButton);
    QVERIFY(ranDuringWait);
    const QStringList lines = memoLines();
    // Exactly one verdict line shows that the second "Chec URL" started no check of its own.
    QCOMPARE(lines.filter(QStringLiteral("URL is")), QStringList{QStringLiteral("URL is invalid")});
}

// A result replaces the host box text, and the memo shows its display line. On invalid input the
// host box is kept and the memo gets the error ending with a period. For example, é is UTF-8 C3
// A9, whose bits 110000 111010 1001 encode to "w6k=".
void TestNetToolsTab::base64_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<QString>("hostAfter");
    QTest::addColumn<QString>("memo");
    QTest::newRow("encode abc") << "abc" << true << "YWJj"
                                << "YWJj";
    QTest::newRow("decode YWJj") << "YWJj" << false << "abc"
                                 << "abc";
    QTest::newRow("decode a line break") << "YQ0KYg==" << false << "a\r\nb"
                                         << "a$0D$0Ab";
    QTest::newRow("encode non-ASCII as UTF-8") << QStringLiteral("\u00e9") << true << "w6k="
                                               << "w6k=";
    QTest::newRow("invalid kept, reported") << "YW*j" << false << "YW*j"
                                            << "Invalid Base64: character \"*\" at position 3.";
}

void TestNetToolsTab::base64() {
    QFETCH(QString, host);
    QFETCH(bool, encode);
    QFETCH(QString, hostAfter);
    QFETCH(QString, memo);
    typeHost(host);
    // Pre-filling the memo shows that the button replaces its content, not appends to it.
    tab->IPListMemo->setPlainText(QStringLiteral("old"));
    QTest::mouseClick(encode ? tab->btEncode : tab->btDecode, Qt::LeftButton);
    QCOMPARE(tab->HostEdit->text(), hostAfter);
    QCOMPARE(memoLines(), QStringList{memo});
}

// Uses its own main with TApplication, so the reporter installed through TApplication::SetReporter
// is the one in use while the tests run.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TestNetToolsTab test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_nettools_tab.moc"
