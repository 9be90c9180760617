// The browser control against pages served by the loopback HTTP server.
#include "components/browser/EmbeddedWB.h"
#include "components/browser/IETravelLog.h"
#include "tests/support/TestPeer.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineHistory>
#include <memory>

// QtTest runs the slots in declaration order, and the ones that use the shared wb change its state
// for those that follow.
class TestEmbeddedWB : public QObject {
    Q_OBJECT
    TestPeer http;
    // This browser is created once in initTestCase and kept across tests; tests that need a clean
    // history build their own with fresh.
    std::unique_ptr<TEmbeddedWB> wb;
    // Adds the leading slash that Url expects.
    QString url(const QString& page) const { return http.Url(QStringLiteral("/") + page); }
    // A browser that has never loaded anything, for tests that need a fresh history.
    std::unique_ptr<TEmbeddedWB> fresh() {
        auto b = std::make_unique<TEmbeddedWB>();
        b->resize(400, 300);
        b->show();
        return b;
    }

private slots:
    // The server serves the pages folder; if it fails to start, its error text becomes the failure
    // message.
    void initTestCase() {
        QVERIFY2(http.StartHttp(QStringLiteral(QUILLMOOR_SOURCE_DIR "/tests/components/browser/pages")),
                 qPrintable(http.Error()));
        // The shared browser is created only after the server is up.
        wb = fresh();
    }
    // Releases the shared browser at the end of the run, while the test application still exists.
    void cleanupTestCase() { wb.reset(); }

    void freshBrowserIsIdle() {
        auto b = fresh();
        QCOMPARE(b->ReadyState(), int(TEmbeddedWB::READYSTATE_UNINITIALIZED));
        QVERIFY(!b->Busy());
        QVERIFY(!b->DocumentLoaded());
        // The return value is true even though no load was ever started.
        QVERIFY(b->WaitUntilComplete()); // returns at once: nothing is loading
        QVERIFY(b->LocationURL().isEmpty());
    }

    void navigateReportsEvents() {
        // The spies are attached before Navigate so that no signal from the load is missed.
        QSignalSpy titles(wb.get(), &TEmbeddedWB::TitleChange);
        QSignalSpy progress(wb.get(), &TEmbeddedWB::ProgressChange);
        QSignalSpy complete(wb.get(), &TEmbeddedWB::DocumentComplete);
        QSignalSpy begin(wb.get(), &TEmbeddedWB::DownloadBegin);
        QSignalSpy lock(wb.get(), &TEmbeddedWB::SetSecureLockIcon);
        wb->Navigate(url(QStringLiteral("a.html")));
        // Busy and the loading state hold straight after Navigate, with no event-loop turn in
        // between.
        QVERIFY(wb->Busy());
        QCOMPARE(wb->ReadyState(), int(TEmbeddedWB::READYSTATE_LOADING));
        QVERIFY(wb->WaitUntilComplete());
        QCOMPARE(wb->ReadyState(), int(TEmbeddedWB::READYSTATE_COMPLETE));
        QVERIFY(wb->DocumentLoaded());
        QCOMPARE(wb->LocationURL(), url(QStringLiteral("a.html")));
        // The title can arrive after completion, so these two checks wait.
        QTRY_COMPARE(wb->DocumentTitle(), QStringLiteral("Page A"));
        QTRY_VERIFY(!titles.isEmpty() && titles.last().at(0).toString() == QLatin1String("Page A"));
        QCOMPARE(begin.count(), 1);
        QCOMPARE(complete.count(), 1);
        // The first argument of DocumentComplete is true here.
        QCOMPARE(complete.at(0).at(0).toBool(), true);
        QVERIFY(!progress.isEmpty());
        // Every ProgressChange signal seen carries 100 as its second argument.
        for (const auto& p : progress)
            QCOMPARE(p.at(1).toInt(), 100);
        QCOMPARE(lock.last().at(0).toInt(), 0); // plain http

        // The status names the page being opened, not the one still shown, also when the
        // page itself is told to go there (Go replaces the history entry from inside it).
        QSignalSpy status(wb.get(), &TEmbeddedWB::StatusTextChange);
        const QString slow = url(QStringLiteral("__slow/1500/b.html"));
        wb->Go(slow);
        // The status signal is checked without waiting, so Go emits it before returning.
        QVERIFY(!status.isEmpty());
        QCOMPARE(status.first().at(0).toString(), QStringLiteral("Opening page %1...").arg(slow));
    }

    void untitledPageHasEmptyTitle() {
        QSignalSpy titles(wb.get(), &TEmbeddedWB::TitleChange);
        wb->Navigate(url(QStringLiteral("untitled.html")));
        QVERIFY(wb->WaitUntilComplete());
        QTRY_VERIFY(!titles.isEmpty());
        // A page without a title reports an empty title, not its address.
        QCOMPARE(titles.last().at(0).toString(), QString());
        QCOMPARE(wb->DocumentTitle(), QString());
        // LocationName falls back to the URL when the title is empty.
        QCOMPARE(wb->LocationName(), wb->LocationURL());
    }

    void framesCompleteOnceForThePage() {
        QSignalSpy complete(wb.get(), &TEmbeddedWB::DocumentComplete);
        wb->Navigate(url(QStringLiteral("frames.html")));
        QVERIFY(wb->WaitUntilComplete());
        // A page with frames still gives a single DocumentComplete.
        QCOMPARE(complete.count(), 1);
        QCOMPARE(complete.at(0).at(0).toBool(), true);
    }

    // Go replaces the current entry; Navigate adds one. The travel log lists nearest first.
    void goReplacesHistoryEntry() {
        auto b = fresh();
        b->Navigate(url(QStringLiteral("a.html")));
        QVERIFY(b->WaitUntilComplete());
        b->Navigate(url(QStringLiteral("b.html")));
        QVERIFY(b->WaitUntilComplete());
        QSignalSpy states(b.get(), &TEmbeddedWB::CommandStateChange);
        b->Go(url(QStringLiteral("c.html")));
        QCOMPARE(b->LocationURL(), url(QStringLiteral("c.html")));
        // After a and b, Go to c replaces b, leaving two entries: a and c.
        QCOMPARE(b->history()->count(), 2);

        TIETravelLog log;
        log.SetEmbeddedWB(b.get());
        QStringList back;
        log.EnumerateBack([&](const TIETravelLog::Entry& e) { back << e.Url; return true; });
        // Only a lies behind c, because b was replaced.
        QCOMPARE(back, QStringList{url(QStringLiteral("a.html"))});

        // Minus one means one step back.
        QVERIFY(log.TravelTo(-1));
        QTRY_COMPARE(b->LocationURL(), url(QStringLiteral("a.html")));
        QVERIFY(b->WaitUntilComplete());
        QTRY_VERIFY(b->history()->canGoForward());
        // Fails because a is the first entry.
        QVERIFY(!log.TravelTo(-1)); // nothing further back
        QStringList forward;
        log.EnumerateForward([&](const TIETravelLog::Entry& e) { forward << e.Title; return false; });
        // The entry ahead is c, listed by title.
        QCOMPARE(forward, QStringList{QStringLiteral("Page C")});
        bool sawForward = false;
        // The spy started before Go, so it saw the forward command become enabled once the browser
        // stood on a.
        for (const auto& s : states)
            if (s.at(0).toInt() == TEmbeddedWB::CSC_NAVIGATEFORWARD && s.at(1).toBool())
                sawForward = true;
        QVERIFY(sawForward);
    }

    void goWithoutPageLoadsNormally() {
        auto b = fresh();
        b->Go(url(QStringLiteral("b.html")));
        QCOMPARE(b->LocationURL(), url(QStringLiteral("b.html")));
        // LocationURL and Busy are checked straight after Go with no wait, so Go returns only when
        // this load is done.
        QVERIFY(!b->Busy());
    }

    void stopEndsSlowLoad() {
        auto b = fresh();
        // The __slow path with 10000 keeps the load running long enough for Stop to interrupt it.
        b->Navigate(http.Url(QStringLiteral("/__slow/10000/a.html")));
        QTRY_VERIFY(b->Busy());
        b->Stop();
        QTRY_VERIFY(!b->Busy());
        // The return value is true once the stopped load has ended.
        QVERIFY(b->WaitUntilComplete());
    }

    void scriptClosingItsWindowShowsBlank() {
        auto b = fresh();
        b->Navigate(url(QStringLiteral("closer.html")));
        // When the page's script closes its window, the browser shows about:blank instead of going
        // away.
        QTRY_COMPARE(b->LocationURL(), QStringLiteral("about:blank"));
        QVERIFY(b->WaitUntilComplete());
    }

    void newWindowGoesToHandler() {
        auto b = fresh();
        std::unique_ptr<TEmbeddedWB> popup;
        bool cancelNext = false;
        int requests = 0;
        // The handler gets both arguments by reference: setting target hands the new window to
        // that browser, and setting cancel refuses it.
        connect(b.get(), &TEmbeddedWB::NewWindow2, this, [&](TEmbeddedWB*& target, bool& cancel) {
            ++requests;
            if (cancelNext) {
                cancel = true;
                return;
            }
            // The test's unique_ptr owns the popup browser.
            popup = fresh();
            target = popup.get();
        });
        b->Navigate(url(QStringLiteral("popup-after.html")));
        QVERIFY(b->WaitUntilComplete());
        b->page()->runJavaScript(QStringLiteral("openIt()"));
        QTRY_VERIFY(popup && popup->LocationURL() == url(QStringLiteral("b.html")));
        QVERIFY(popup->WaitUntilComplete());
        QTRY_COMPARE(popup->DocumentTitle(), QStringLiteral("Page B"));

        cancelNext = true;
        // The first popup is destroyed before the second request, so a non-null popup afterwards
        // could only come from a request that was not cancelled.
        popup.reset();
        b->page()->runJavaScript(QStringLiteral("openIt()"));
        // The cancelled request still reaches the handler, and no browser is made.
        QTRY_COMPARE(requests, 2);
        QVERIFY(!popup);
    }

    void scriptErrorsAreReported() {
        QSignalSpy errors(wb.get(), &TEmbeddedWB::ScriptError);
        wb->Navigate(url(QStringLiteral("scripterror.html")));
        QVERIFY(wb->WaitUntilComplete());
        QTRY_VERIFY(!errors.isEmpty());
        // The fourth argument carries the error text, which names the missing function.
        QVERIFY(errors.at(0).at(3).toString().contains(QLatin1String("undefinedFunction")));
    }

    void bodyInnerHtmlRoundTrip() {
        wb->Navigate(url(QStringLiteral("a.html")));
        QVERIFY(wb->WaitUntilComplete());
        wb->SetBodyInnerHTML(QStringLiteral("<b id=\"x\">changed \"quoted\"\n</b>"));
        // The markup comes back unchanged, including its quotes and newline.
        QCOMPARE(wb->BodyInnerHTML(), QStringLiteral("<b id=\"x\">changed \"quoted\"\n</b>"));
    }

    // A certificate nobody vouches for is refused: the engine's error page, never the site.
    void untrustedCertificateIsRefused() {
        // A second server, run by python3 with httpsd.py, serves the same pages over HTTPS.
        TestPeer https;
        QVERIFY2(https.Start(QStringLiteral("python3"),
                             {TestPeer::Script(QStringLiteral("httpsd.py")),
                              QStringLiteral(QUILLMOOR_SOURCE_DIR "/tests/components/browser/pages")}),
                 qPrintable(https.Error()));
        auto b = fresh();
        QSignalSpy lock(b.get(), &TEmbeddedWB::SetSecureLockIcon);
        QSignalSpy finished(b.get(), &QWebEngineView::loadFinished);
        b->Navigate(QStringLiteral("https://127.0.0.1:%1/a.html").arg(https.Port()));
        QVERIFY(b->WaitUntilComplete());
        QVERIFY(!finished.isEmpty());
        // loadFinished reports false for the refused site.
        QCOMPARE(finished.last().at(0).toBool(), false);
        QCOMPARE(lock.last().at(0).toInt(), 0);
        QVERIFY(b->DocumentTitle() != QLatin1String("Page A"));
        // The page text is read through script; "Alpha" is checked as text from the real page,
        // which must not appear.
        const QString body = b->EvaluateJavaScript(QStringLiteral("document.body ? document.body.innerText : ''")).toString();
        QVERIFY(!body.contains(QLatin1String("Alpha")));
    }

    void addressesFromUsers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("host") << "example.org/page" << "http://example.org/page";
        QTest::newRow("scheme") << "https://example.org" << "https://example.org";
        QTest::newRow("blank") << "about:blank" << "about:blank";
        QTest::newRow("spaces") << "  example.org  " << "http://example.org";
        QTest::newRow("file") << "/tmp" << "file:///tmp";
        QTest::newRow("empty") << "   " << "";
    }
    void addressesFromUsers() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(AddressToUrl(typed).toString(), expected);
    }
};

// QTEST_MAIN provides the GUI application that the browser widgets need, unlike the GUI-less main
// of the bookmark test.
QTEST_MAIN(TestEmbeddedWB)
#include "test_embeddedwb.moc"
