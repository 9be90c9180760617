// Look-ups against a real DNS server (dnsmasq) on loopback, and a silent one for Cancel.
#include "components/resolver/DnsResolver.h"
#include "tests/support/TestPeer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

class TestResolver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lookups_data();
    void lookups();
    void answerAtHandStillComesQueued();
    void startErrors_data();
    void startErrors();
    void cancelOnSilentServer();
    void destroyedWhilePending();

private:
    // Runs one look-up to its end; returns the completion code.
    int run(TDnsResolver& resolver, bool reverse, const QString& text);

    // Holds the hosts file, which lives as long as the test object so the server can read it
    // throughout.
    QTemporaryDir root;
    // The DNS server process is started once in initTestCase and shared by every test.
    TestPeer dns;
};

void TestResolver::initTestCase() {
    QFile hosts(root.filePath(QStringLiteral("hosts")));
    QVERIFY(hosts.open(QIODevice::WriteOnly));
    hosts.write("10.1.1.1 three.test\n10.1.1.2 three.test\nfd00::1:3 three.test\n"
                "10.9.8.7 named.test\n");
    hosts.close();
    QVERIFY2(dns.Start(TestPeer::Script(QStringLiteral("dnsmasq.sh")),
                       {hosts.fileName(), QStringLiteral("0"),
                        QStringLiteral("--ptr-record=5.5.5.10.in-addr.arpa,first.test"),
                        QStringLiteral("--ptr-record=5.5.5.10.in-addr.arpa,second.test")}),
             qPrintable(dns.Error()));
}

// The spy is created before the look-up starts so no emission is missed. The method returns -1 on
// timeout, or when the count is not exactly one as the wait returns, so the caller's compare fails
// visibly. Otherwise it returns the signal's first argument.
int TestResolver::run(TDnsResolver& resolver, bool reverse, const QString& text) {
    QSignalSpy done(&resolver, &TDnsResolver::DnsLookupDone);
    if (reverse)
        resolver.ReverseDnsLookup(text);
    else
        resolver.DnsLookup(text);
    if (!done.wait(20000) || done.size() != 1)
        return -1;
    return done.at(0).at(0).toInt();
}

void TestResolver::lookups_data() {
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    // DNS answers come in no fixed order, so got and results are both sorted before comparing.
    QTest::addColumn<QStringList>("results"); // compared as a set
    QTest::newRow("three addresses, both families")
        << false << QStringLiteral("three.test") << 0
        << QStringList{QStringLiteral("10.1.1.1"), QStringLiteral("10.1.1.2"),
                       QStringLiteral("fd00::1:3")};
    QTest::newRow("unknown name") << false << QStringLiteral("nosuch.test")
                                  << int(TDnsResolver::ErrHostNotFound) << QStringList();
    // A dotted address comes back as itself, with code 0.
    QTest::newRow("dotted address")
        << false << QStringLiteral("192.0.2.7") << 0 << QStringList{QStringLiteral("192.0.2.7")};
    QTest::newRow("reverse from the hosts file")
        << true << QStringLiteral("10.9.8.7") << 0 << QStringList{QStringLiteral("named.test")};
    // The surrounding spaces must be ignored, and both PTR names must be returned.
    QTest::newRow("reverse with an alias")
        << true << QStringLiteral(" 10.5.5.5 ") << 0
        << QStringList{QStringLiteral("first.test"), QStringLiteral("second.test")};
    QTest::newRow("reverse unknown") << true << QStringLiteral("10.7.7.7")
                                     << int(TDnsResolver::ErrHostNotFound) << QStringList();
}

// DnsResult must equal the first list entry; value(0) gives an empty string when the list is
// empty. ErrorText must be empty exactly when the code is 0, and nothing may remain pending.
void TestResolver::lookups() {
    QFETCH(bool, reverse);
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QStringList, results);
    TDnsResolver resolver;
    resolver.UseServer(QStringLiteral("127.0.0.1"), quint16(dns.Port()));
    QCOMPARE(run(resolver, reverse, text), code);
    QStringList got = resolver.DnsResultList();
    QCOMPARE(resolver.DnsResult(), got.value(0));
    got.sort();
    results.sort();
    QCOMPARE(got, results);
    QCOMPARE(resolver.ErrorText().isEmpty(), code == 0);
    QVERIFY(!resolver.Pending());
}

// An answer known at once still arrives through the event queue, after the call returns.
void TestResolver::answerAtHandStillComesQueued() {
    TDnsResolver resolver;
    QSignalSpy done(&resolver, &TDnsResolver::DnsLookupDone);
    resolver.DnsLookup(QStringLiteral("192.0.2.7"));
    // A size of 0 right after the call shows the signal was not sent during it. Pending stays true
    // until delivery.
    QCOMPARE(done.size(), 0);
    QVERIFY(resolver.Pending());
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toInt(), 0);
    QCOMPARE(resolver.DnsResultList(), QStringList{QStringLiteral("192.0.2.7")});
}

void TestResolver::startErrors_data() {
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << false << QString()
                                << QStringLiteral("DNS lookup: invalid host name.");
    QTest::newRow("blank name") << false << QStringLiteral("  ")
                                << QStringLiteral("DNS lookup: invalid host name.");
    QTest::newRow("reverse of a name") << true << QStringLiteral("three.test")
                                       << QStringLiteral("Reverse DNS lookup: invalid IP address.");
    QTest::newRow("reverse of nothing")
        << true << QString() << QStringLiteral("Reverse DNS lookup: invalid IP address.");
}

// Bad input must throw from the starting call with the exact message, leave nothing pending, and
// send no completion signal even after queued events run.
void TestResolver::startErrors() {
    QFETCH(bool, reverse);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TDnsResolver resolver;
    QSignalSpy done(&resolver, &TDnsResolver::DnsLookupDone);
    try {
        reverse ? resolver.ReverseDnsLookup(text) : resolver.DnsLookup(text);
        QFAIL("no error raised");
    } catch (const ESocketException& e) {
        QCOMPARE(e.Message, message);
    }
    QVERIFY(!resolver.Pending());
    QCoreApplication::processEvents();
    QCOMPARE(done.size(), 0);
}

// A server that never answers: Cancel completes the look-up at once with the interrupted
// code and no results; a second look-up meanwhile is refused; the resolver stays usable.
void TestResolver::cancelOnSilentServer() {
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    TDnsResolver resolver;
    resolver.UseServer(QStringLiteral("127.0.0.1"), silent.localPort());
    QSignalSpy done(&resolver, &TDnsResolver::DnsLookupDone);
    // Seeing readyRead on the silent socket proves the question was sent before Cancel.
    QSignalSpy asked(&silent, &QUdpSocket::readyRead);
    resolver.DnsLookup(QStringLiteral("three.test"));
    QVERIFY(asked.wait(20000)); // the question is out
    // While a look-up is pending, starting another one must throw.
    QVERIFY_THROWS_EXCEPTION(ESocketException,
                             resolver.ReverseDnsLookup(QStringLiteral("10.9.8.7")));
    resolver.CancelDnsLookup();
    QVERIFY(done.wait(20000));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toInt(), int(TDnsResolver::ErrInterrupted));
    QVERIFY(resolver.DnsResultList().isEmpty());
    QVERIFY(!resolver.Pending());
    resolver.CancelDnsLookup(); // nothing pending: nothing happens
    QCoreApplication::processEvents();
    QCOMPARE(done.size(), 1);

    // The same resolver, pointed at the real server, must complete a reverse look-up normally.
    resolver.UseServer(QStringLiteral("127.0.0.1"), quint16(dns.Port()));
    QCOMPARE(run(resolver, true, QStringLiteral("10.9.8.7")), 0);
    QCOMPARE(resolver.DnsResult(), QStringLiteral("named.test"));
}

// The resolver is deleted while its question is still unanswered. The test passes if the following
// event processing completes.
void TestResolver::destroyedWhilePending() {
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    auto* resolver = new TDnsResolver;
    resolver->UseServer(QStringLiteral("127.0.0.1"), silent.localPort());
    QSignalSpy asked(&silent, &QUdpSocket::readyRead);
    resolver->DnsLookup(QStringLiteral("three.test"));
    QVERIFY(asked.wait(20000));
    delete resolver;
    QCoreApplication::processEvents(); // nothing stale is delivered to a dead object
}

QTEST_GUILESS_MAIN(TestResolver)
#include "test_resolver.moc"
