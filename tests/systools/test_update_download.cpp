// The update download against the loopback HTTP server: newer, not newer, 404, a cut
// transfer, a body that is not a zip, Cancel, one at a time, and its "Downloading" window.
#include "components/webcopy/WebCopy.h"
#include "systools/UpdateDialog.h"
#include "tests/support/TestPeer.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}
} // namespace

class TestUpdateDownload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void outcomes_data();
    void outcomes();
    void cancelAndOneAtATime();
    void dialog();
    void dialogCancel();

private:
    QTemporaryDir docroot, downloads;
    TestPeer http;
    const QDateTime fileDate{QDate(2006, 11, 8), QTime(0, 0), Qt::UTC};
};

void TestUpdateDownload::initTestCase() {
    Write(docroot.filePath(u"Quillmoor.zip"_s), QByteArray("PK\x03\x04", 4) + QByteArray(200000, 'z'));
    Write(docroot.filePath(u"notzip.zip"_s), "<html>not found</html>");
    QVERIFY2(http.StartHttp(docroot.path()), qPrintable(http.Error()));
}

void TestUpdateDownload::outcomes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("error"); // part of it
    QTest::addColumn<QString>("stored"); // file left in the download folder, "" for none
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QTest::newRow("newer") << u"/__dated/%1/Quillmoor.zip"_s.arg(now) << int(TWebCopy::State::Completed) << QString()
                           << u"Quillmoor.zip"_s;
    QTest::newRow("not newer") << u"/__dated/946684800/Quillmoor.zip"_s << int(TWebCopy::State::NotNewer)
                               << QString() << QString();
    QTest::newRow("404") << u"/gone/Quillmoor.zip"_s << int(TWebCopy::State::Failed) << u"answered 404"_s
                         << QString();
    QTest::newRow("cut short") << u"/__cut/5000"_s << int(TWebCopy::State::Failed) << u"cut short"_s << QString();
    QTest::newRow("not a zip") << u"/notzip.zip"_s << int(TWebCopy::State::Failed) << u"not a zip"_s << QString();
}

void TestUpdateDownload::outcomes() {
    QFETCH(QString, path);
    QFETCH(int, state);
    QFETCH(QString, error);
    QFETCH(QString, stored);
    QTemporaryDir target;
    TWebCopy copy;
    QSignalSpy finished(&copy, &TWebCopy::Finished);
    QSignalSpy progress(&copy, &TWebCopy::Progress);
    QVERIFY(copy.Start({http.Url(path), target.path(), true, fileDate}));
    QVERIFY(finished.wait(30000));
    // Progress counts the file's bytes, never those of an error page.
    if (state == int(TWebCopy::State::NotNewer) || path.startsWith(u"/gone"_s))
        QCOMPARE(progress.size(), 0);
    else
        QVERIFY(progress.size() > 0);
    QCOMPARE(finished.first().at(0).value<TWebCopy::State>(), TWebCopy::State(state));
    QVERIFY2(finished.first().at(1).toString().contains(error), qPrintable(finished.first().at(1).toString()));
    // Never a half file: only a whole, checked archive stays, under the address's name.
    const QStringList left = QDir(target.path()).entryList(QDir::Files);
    QCOMPARE(left, stored.isEmpty() ? QStringList() : QStringList{stored});
    if (!stored.isEmpty())
        QCOMPARE(QFileInfo(target.filePath(stored)).size(), 200004);
}

void TestUpdateDownload::cancelAndOneAtATime() {
    QTemporaryDir target;
    Write(target.filePath(u"Quillmoor.zip"_s), "the copy in hand");
    TWebCopy copy;
    QSignalSpy finished(&copy, &TWebCopy::Finished);
    // The server sends a little and stalls: the first progress step cancels.
    connect(&copy, &TWebCopy::Progress, &copy, [&copy](qint64 done) { if (done > 0) copy.Cancel(); });
    QVERIFY(copy.Start({http.Url(u"/__stall/3000/Quillmoor.zip"_s), target.path(), false, {}}));
    QVERIFY(copy.IsBusy());
    QVERIFY(!copy.Start({http.Url(u"/Quillmoor.zip"_s), target.path(), false, {}})); // one at a time
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<TWebCopy::State>(), TWebCopy::State::Cancelled);
    // The copy in hand stays as it was; no part file is left.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{u"Quillmoor.zip"_s});
    QFile kept(target.filePath(u"Quillmoor.zip"_s));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the copy in hand"));
    QVERIFY(!copy.IsBusy());
    // An address naming no file, or not http(s), starts nothing.
    QVERIFY(!copy.Start({http.Url(u"/"_s), target.path(), false, {}}));
    QVERIFY(!copy.Start({u"file:///etc/passwd"_s, target.path(), false, {}}));
}

void TestUpdateDownload::dialog() {
    QTemporaryDir target;
    TWebCopy copy;
    QVERIFY(copy.Start({http.Url(u"/__dated/%1/Quillmoor.zip"_s.arg(QDateTime::currentSecsSinceEpoch())),
                        target.path(), true, fileDate}));
    TWebCopyDialog dialog(copy);
    QStringList opened;
    dialog.OpenFolder = [&](const QString& folder) {
        opened << folder;
        return true;
    };
    dialog.show();
    QCOMPARE(dialog.windowTitle(), u"Downloading"_s);
    QVERIFY(!dialog.CloseButton->isEnabled());
    QVERIFY(!dialog.OpenFolderButton->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(dialog.StateLabel->text(), u"completed"_s, 30000);
    QVERIFY(dialog.CloseButton->isEnabled());
    QVERIFY(!dialog.CancelButton->isEnabled());
    QCOMPARE(dialog.FileLabel->text(), u"Quillmoor.zip  200004 of 200004 bytes"_s);
    QCOMPARE(dialog.Gauge->value(), dialog.Gauge->maximum());
    QCOMPARE(TWebCopyDialog::RateText(2048), u"2.0 KB/s"_s);
    QTest::mouseClick(dialog.OpenFolderButton, Qt::LeftButton);
    QCOMPARE(opened, QStringList{target.path()});
    QTest::mouseClick(dialog.CloseButton, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

// Cancel clicked while the server stalls: the window says so and can be closed.
void TestUpdateDownload::dialogCancel() {
    QTemporaryDir target;
    TWebCopy copy;
    const QString longPath = u"/__stall/3000/"_s + QString(300, u'd') + u"/Quillmoor.zip"_s;
    QVERIFY(copy.Start({http.Url(longPath), target.path(), false, {}}));
    TWebCopyDialog dialog(copy);
    dialog.show();
    // A long address is shortened in the middle to fit; the whole of it is the tip.
    QCOMPARE(dialog.FromLabel->toolTip(), copy.Url());
    QVERIFY(dialog.FromLabel->text().endsWith(u"Quillmoor.zip"_s));
    QVERIFY(dialog.FromLabel->text().contains(u"…"_s));
    QVERIFY(dialog.width() < 800);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.FileLabel->text(), u"Quillmoor.zip  3000 of 1048576 bytes"_s, 30000);
    QVERIFY(dialog.CancelButton->isEnabled());
    QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.StateLabel->text(), u"Cancelled."_s, 30000);
    QVERIFY(!copy.IsBusy());
    QVERIFY(dialog.CloseButton->isEnabled());
    QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestUpdateDownload)
#include "test_update_download.moc"
