// The grabber window against a real HTTP server on loopback: its states, log, options,
// Enter in the address edit and the refused close.
#include "components/downloader/MultiDownLoader.h"
#include "grabber/GrabSite.h"
#include "platform/Files.h"
#include "tests/support/TestPeer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Splits the log into lines; empty text gives an empty list, because splitting an empty QString
// would give one empty string and a count of 1.
QStringList logLines(const TfrmGrabSite& w) {
    const QString text = w.memLog->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Answers the next message box with OK and returns its text.
QString answerNextMessageBox(std::function<void()> trigger) {
    QString text;
    // The 10 ms poll can only fire while trigger() is running an event loop, such as the nested
    // loop of a modal message box. The timer is a local, so polling ends when the function
    // returns. If no box ever appears, the returned text stays empty.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    poll.start(10);
    trigger();
    return text;
}
} // namespace

// All slots share one temporary folder and one loopback HTTP server. Qt Test runs initTestCase
// first, and it must write the site and start the server before any other slot.
class TestGrabSite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void initialState();
    void grabToFinishedThenStop();
    void whileRunning();

private:
    // Holds both the served "site" folder and the grab targets "out1" and "out2".
    QTemporaryDir tmp;
    TestPeer http;
};

void TestGrabSite::initTestCase() {
    const QString site = tmp.filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    // index.html links a page, an image and a data file. a.html links one level further to b.html,
    // which grabToFinishedThenStop expects to be neither logged nor stored.
    SaveFileAtomically(site + QStringLiteral("/index.html"),
          "<html><body><a href='a.html'>a</a><img src='logo.png'><a "
          "href='doc.pdf'>d</a></body></html>");
    SaveFileAtomically(site + QStringLiteral("/a.html"), "<html><body><a href='b.html'>b</a></body></html>");
    SaveFileAtomically(site + QStringLiteral("/b.html"), "<html><body>b</body></html>");
    SaveFileAtomically(site + QStringLiteral("/logo.png"), "\x89PNG");
    SaveFileAtomically(site + QStringLiteral("/doc.pdf"), "%PDF");
    // stall.html links a path the folder does not contain. whileRunning relies on that request
    // hanging so the grab stays busy.
    SaveFileAtomically(site + QStringLiteral("/stall.html"),
          "<html><body><a href='/__stall/5'>s</a></body></html>");
    // On failure, the peer's own error text becomes the failure message.
    QVERIFY2(http.StartHttp(site), qPrintable(http.Error()));
}

void TestGrabSite::initialState() {
    // The defaults are checked on a window that has never been shown.
    TfrmGrabSite w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Grab Website "));
    QCOMPARE(w.PageControl1->count(), 1);
    QCOMPARE(w.PageControl1->tabText(0), QStringLiteral("Grab Web Site"));
    QVERIFY(w.btnGrab->isEnabled());
    QVERIFY(!w.btnStop->isEnabled());
    QCOMPARE(w.StatusPanel->text(), QStringLiteral("Ready"));
    QVERIFY(!w.cbGrabAll->isChecked());
    QVERIFY(w.cbGrabImages->isChecked());
    QVERIFY(!w.cbGrabData->isChecked());
    QCOMPARE(w.updMaxNestLevel->value(), 3);
    QVERIFY(w.memLog->isReadOnly());
    QVERIFY(!w.edtRootUrl->text().isEmpty());
    QVERIFY(!w.edtTargetDir->text().isEmpty());
    // The downloader's defaults: 5 items started at once, 5 tries and a TimeOut of 5000.
    const TclMultiDownLoader& dl = *w.clMultiDownLoader;
    QCOMPARE(dl.MaxStartedItems, 5);
    QCOMPARE(dl.TryCount, 5);
    QCOMPARE(dl.TimeOut, 5000);
    QCOMPARE(dl.InternetAgent, QStringLiteral("Mozilla/4.0 (compatible; Clever Internet Suite)"));
}

void TestGrabSite::grabToFinishedThenStop() {
    TfrmGrabSite w;
    w.show();
    const QString target = tmp.filePath(QStringLiteral("out1"));
    w.edtRootUrl->setText(http.Url(QStringLiteral("/index.html")));
    w.edtTargetDir->setText(target);
    w.cbGrabImages->setChecked(false);
    w.cbGrabData->setChecked(true);
    w.updMaxNestLevel->setValue(2);
    // A stale log line, so the exact comparison of the log below also proves that Grab clears the
    // log.
    w.memLog->setPlainText(QStringLiteral("old line"));
    QTest::mouseClick(w.btnGrab, Qt::LeftButton);
    // Images are unchecked and data is checked, so the options hold gaGrabData alone.
    QCOMPARE(w.clMultiDownLoader->GrabOptions, TclGrabOptions(gaGrabData));
    QCOMPARE(w.clMultiDownLoader->LocalFolder, target);
    QVERIFY(!w.btnGrab->isEnabled());
    QVERIFY(w.btnStop->isEnabled());
    QCOMPARE(w.StatusPanel->text(), QStringLiteral("Grabbing..."));
    // Finished by itself: "Ready", but the buttons wait for "Stop".
    QTRY_COMPARE_WITH_TIMEOUT(w.StatusPanel->text(), QStringLiteral("Ready"), 30000);
    QVERIFY(!w.btnGrab->isEnabled());
    QVERIFY(w.btnStop->isEnabled());
    // Up to 5 items download at once, so the arrival order is not fixed; sorting makes the
    // comparison stable.
    QStringList lines = logLines(w);
    lines.sort();
    // Each stored address names the file it went to; the image was not stored.
    const auto stored = [&](const char* path, const char* file) -> QString {
        return http.Url(QLatin1String(path)) + QStringLiteral(" -> ") +
               QDir::toNativeSeparators(target + QLatin1String(file));
    };
    // Stored files appear as "address -> native path", while the skipped image appears as its bare
    // address with no arrow.
    QCOMPARE(lines, (QStringList{stored("/a.html", "/a.html"), stored("/doc.pdf", "/doc.pdf"),
                                 stored("/index.html", "/index.html"),
                                 http.Url(QStringLiteral("/logo.png"))}));
    QVERIFY(QFile::exists(target + QStringLiteral("/doc.pdf")));
    QVERIFY(!QFile::exists(target + QStringLiteral("/logo.png")));
    QVERIFY(!QFile::exists(target + QStringLiteral("/b.html")));
    // After a grab that finished by itself, only Stop gives Grab back.
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    QVERIFY(w.btnGrab->isEnabled());
    QVERIFY(!w.btnStop->isEnabled());
    QVERIFY(w.close());
}

void TestGrabSite::whileRunning() {
    TfrmGrabSite w;
    w.show();
    w.edtRootUrl->setText(http.Url(QStringLiteral("/stall.html")));
    w.edtTargetDir->setText(tmp.filePath(QStringLiteral("out2")));
    // Even at level 0 the root page is stored and logged as one line, while its stalled link stays
    // in flight.
    w.updMaxNestLevel->setValue(0);
    w.cbGrabData->setChecked(true); // the stalled data bodies are wanted, so they are read
    QTest::keyClick(w.edtRootUrl, Qt::Key_Return); // Enter starts a grab like "Grab"
    QCOMPARE(w.StatusPanel->text(), QStringLiteral("Grabbing..."));
    QTRY_COMPARE_WITH_TIMEOUT(logLines(w).size(), 1, 20000); // the page; its link hangs
    // Enter again while it runs: nothing changes, nothing is raised.
    QTest::keyClick(w.edtRootUrl, Qt::Key_Return);
    // The log still holds only that single line, so the second Enter neither started a grab nor
    // cleared the log.
    QCOMPARE(logLines(w),
             QStringList{http.Url(QStringLiteral("/stall.html")) + QStringLiteral(" -> ") +
                         QDir::toNativeSeparators(tmp.filePath(QStringLiteral("out2/stall.html")))});
    QVERIFY(w.clMultiDownLoader->IsBusy());
    QCOMPARE(w.edtRootUrl->text(), http.Url(QStringLiteral("/stall.html")));
    // Closing is refused while busy.
    bool closed = true;
    // close() runs inside the helper, so the poll answers the box that the refused close raises.
    const QString message = answerNextMessageBox([&] { closed = w.close(); });
    QVERIFY(!closed);
    QCOMPARE(
        message,
        QStringLiteral("Can not close the application. Please press the Stop button to cancel the "
                       "grabbing process."));
    QVERIFY(w.isVisible());
    // Stop cancels the stalled transfer at once: "Ready" and the buttons change right after the
    // click, with no waiting.
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    QCOMPARE(w.StatusPanel->text(), QStringLiteral("Ready"));
    QVERIFY(w.btnGrab->isEnabled());
    QVERIFY(!w.btnStop->isEnabled());
    QVERIFY(w.close());
}

QTEST_MAIN(TestGrabSite)
#include "test_grabsite.moc"
