// The URL-history viewer: the widget-free sort and filter table, the time cells, the
// history file's move into the History folder, and the viewer hosted in a tab of the main
// window (menu entries, grid, double-click into a new tab).
#include "app/MainMenu.h"
#include "app/Unit1.h"
#include "browser/TabSet.h"
#include "components/browser/EmbeddedWB.h"
#include "components/urlhistory/UrlHistory.h"
#include "datamgr/URL.h"
#include "datamgr/UrlHistoryQuery.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "tests/support/TestPeer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace datamgr;

namespace {
const QDate Day(2026, 3, 4);
TUrlHistoryEntry entry(const char* url, const char* title, int hour, int updatedHour = 1, int expiresDay = 20) {
    const QDateTime visit(Day, QTime(hour, 0), Qt::LocalTime);
    return {QString::fromLatin1(url), QString::fromLatin1(title), visit, QDateTime(Day, QTime(updatedHour, 0), Qt::LocalTime),
            QDateTime(QDate(2026, 3, expiresDay), QTime(12, 0), Qt::LocalTime)};
}
QStringList urls(const QVector<TUrlHistoryEntry>& entries) {
    QStringList out;
    for (const TUrlHistoryEntry& e : entries)
        out << e.Url;
    return out;
}
} // namespace

class TestUrlHistoryViewer : public QObject {
    Q_OBJECT
    TestPeer http;
    QTemporaryDir dir;
    std::unique_ptr<TRegistry> registry;
    std::unique_ptr<TUrlHistory> history;
    std::unique_ptr<TfrmQuillmoor> w;

private slots:
    void sortAndFilter_data() {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("onlyToday");
        QTest::addColumn<QStringList>("expected");
        const auto l = [](std::initializer_list<const char*> names) {
            QStringList out;
            for (const char* n : names)
                out << QStringLiteral("http://") + QLatin1String(n);
            return out;
        };
        QTest::newRow("last visit, latest first") << 0 << QString() << false << l({"b/news", "a/news", "c/News", "y"});
        QTest::newRow("title descending, exact case") << 1 << QString() << false << l({"a/news", "b/news", "c/News", "y"});
        QTest::newRow("address descending") << 2 << QString() << false << l({"y", "c/News", "b/news", "a/news"});
        QTest::newRow("last updated") << 3 << QString() << false << l({"y", "c/News", "a/news", "b/news"});
        QTest::newRow("expires") << 4 << QString() << false << l({"c/News", "y", "b/news", "a/news"});
        QTest::newRow("filter in title and address") << 0 << QStringLiteral("news") << false << l({"b/news", "a/news"});
        QTest::newRow("filter letter case counts") << 0 << QStringLiteral("News") << false << l({"c/News"});
        QTest::newRow("filter matching nothing") << 0 << QStringLiteral("zzz") << false << QStringList();
        QTest::newRow("visited today") << 0 << QString() << true << l({"b/news", "a/news", "c/News"});
    }
    // Visits at 09:00 (titled "news today"), 10:00, 11:00 and one the day before.
    void sortAndFilter() {
        QFETCH(int, sort);
        QFETCH(QString, filter);
        QFETCH(bool, onlyToday);
        QFETCH(QStringList, expected);
        QVector<TUrlHistoryEntry> entries{entry("http://a/news", "news today", 10, 5, 10), entry("http://b/news", "Ynews", 11, 2, 11),
                                          entry("http://c/News", "News", 9, 7, 15), entry("http://y", "", 12, 9, 12)};
        // The last one was visited the evening before (local time).
        entries[3].LastVisited = QDateTime(Day.addDays(-1), QTime(23, 59), Qt::LocalTime);
        THistoryQuery q;
        q.Sort = THistorySort(sort);
        q.Filter = filter;
        q.OnlyToday = onlyToday;
        q.Today = Day;
        QCOMPARE(urls(SortAndFilter(entries, q)), expected);
    }

    // Exactly midnight shows the date alone; other times add the time, without a zone.
    void timeCells() {
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QString midnight = FormatHistoryTime(QDateTime(Day, QTime(0, 0), Qt::LocalTime), en);
        QCOMPARE(midnight, en.toString(Day, QLocale::ShortFormat));
        const QString morning = FormatHistoryTime(QDateTime(Day, QTime(9, 5, 7), Qt::LocalTime), en);
        QVERIFY2(morning.startsWith(midnight + QLatin1Char(' ')) && morning.contains(QStringLiteral("9:05:07")), qPrintable(morning));
        QVERIFY2(!morning.contains(QDateTime(Day, QTime(9, 5)).timeZoneAbbreviation()), qPrintable(morning));
        QCOMPARE(FormatHistoryTime(QDateTime()), QString());
        QCOMPARE(HistoryRow(entry("http://x", "", 9)).value(1), QString()); // no title: an empty cell
    }

    // The history file moves from its old place into the History folder with its visits;
    // when both exist the visits are merged; when the folder cannot be made (a file in the
    // way) the old file stays in use and the reason is given.
    void historyFileMoves() {
        QTemporaryDir d;
        const QString old = d.filePath(QStringLiteral("History.json"));
        {
            TUrlHistory h(old);
            h.Visit(QStringLiteral("http://first.test/"));
            h.SetTitle(QStringLiteral("http://first.test/"), QStringLiteral("First"));
        }
        QDir().mkpath(d.filePath(QStringLiteral("History")));
        const QString moved = d.filePath(QStringLiteral("History/History.json"));
        QString error;
        QCOMPARE(TUrlHistory::MoveFile(old, moved, error), moved);
        QCOMPARE(error, QString());
        QVERIFY(!QFileInfo::exists(old));
        QCOMPARE(TUrlHistory(moved).Find(QStringLiteral("http://first.test/"))->Title, QStringLiteral("First"));

        // An older program wrote the old file again.
        {
            TUrlHistory h(old);
            h.Visit(QStringLiteral("http://second.test/"));
            h.Visit(QStringLiteral("http://first.test/"), QDateTime::currentDateTimeUtc().addSecs(60));
        }
        QCOMPARE(TUrlHistory::MoveFile(old, moved, error), moved);
        QVERIFY(!QFileInfo::exists(old));
        const TUrlHistory merged(moved);
        QCOMPARE(merged.Entries().size(), 2);
        QCOMPARE(merged.Entries().first().Url, QStringLiteral("http://first.test/")); // the later visit won

        {
            TUrlHistory h(old);
            h.Visit(QStringLiteral("http://third.test/"));
        }
        SaveFileAtomically(d.filePath(QStringLiteral("blocked")), "a file where the folder should be");
        const QString blocked = d.filePath(QStringLiteral("blocked/History.json"));
        QCOMPARE(TUrlHistory::MoveFile(old, blocked, error), old);
        QVERIFY(error.contains(QStringLiteral("stays in")));
        QVERIFY(TUrlHistory(old).Find(QStringLiteral("http://third.test/")));
    }

    void initTestCase() {
        QVERIFY2(http.StartHttp(QStringLiteral(QUILLMOOR_SOURCE_DIR "/tests/components/browser/pages")), qPrintable(http.Error()));
        registry = std::make_unique<TRegistry>(dir.filePath(QStringLiteral("registry")));
        history = std::make_unique<TUrlHistory>(dir.filePath(QStringLiteral("History.json")));
        w = std::make_unique<TfrmQuillmoor>(*registry, *history, dir.path());
        w->ConfirmExit = [] { return int(QMessageBox::Yes); };
        w->FormCreate();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    void cleanupTestCase() {
        w->close();
        w.reset();
    }

    // View > "View URL History" opens the viewer's tab (the menu and tab-menu entries then
    // disabled), filled with the visits; sort and filter through the toolbar; a
    // double-click opens the row's address in a new active tab; closing the tab enables
    // the entries again.
    void viewerInTab() {
        TEmbeddedWB* first = w->Tabs->WebBrowser1;
        first->Go(http.Url(QStringLiteral("/a.html")));
        first->Go(http.Url(QStringLiteral("/b.html")));
        QTRY_VERIFY_WITH_TIMEOUT(!history->Find(http.Url(QStringLiteral("/b.html")))->Title.isEmpty(), 20000);
        QAction* view = w->Menu->Action(QStringLiteral("View"), QStringLiteral("View URL History"));
        QAction* tabEntry = w->Menu->Action(QStringLiteral("Tab"), QStringLiteral("URL History"));
        QVERIFY(view->isEnabled() && tabEntry->isEnabled());
        QTabWidget* pc = w->Tabs->PageControl;
        const int before = pc->count();
        view->trigger();
        QCOMPARE(pc->count(), before + 1);
        QCOMPARE(pc->tabText(pc->currentIndex()), QStringLiteral("URL History"));
        QVERIFY(!view->isEnabled() && !tabEntry->isEnabled());
        auto* form = pc->currentWidget()->findChild<TfrmURL*>();
        QVERIFY(form);
        QCOMPARE(form->HeaderText(0), QStringLiteral("Last Visited"));
        QCOMPARE(form->HeaderText(4), QStringLiteral("EXPIRES"));
        QCOMPARE(form->StringGrid1->columnWidth(2), 450);
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("Last vistited"));
        QVERIFY(form->RowCount() >= 2);
        QCOMPARE(form->Cell(0, 2), http.Url(QStringLiteral("/b.html")));
        QVERIFY(!form->Cell(0, 1).isEmpty());

        // A later visit shows only after "Enumerate".
        first->Go(http.Url(QStringLiteral("/c.html")));
        QCOMPARE(form->Cell(0, 2), http.Url(QStringLiteral("/b.html")));
        form->ComboBox1->setCurrentIndex(2); // "Url"
        form->Edit1->setText(QStringLiteral(".html"));
        QTest::mouseClick(form->URLbtn, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 0); // no title holds ".html"
        form->Edit1->clear();
        form->CheckBox2->setChecked(true);
        QTest::mouseClick(form->URLbtn, Qt::LeftButton);
        QCOMPARE(form->Cell(0, 2), http.Url(QStringLiteral("/c.html")));
        QCOMPARE(form->Cell(form->RowCount() - 1, 2), http.Url(QStringLiteral("/a.html")));

        // Double-click on the row of a.html.
        const int row = form->RowCount() - 1;
        const QRect cell = form->StringGrid1->visualRect(form->StringGrid1->model()->index(row, 1));
        QTest::mouseClick(form->StringGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(form->StringGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_COMPARE_WITH_TIMEOUT(pc->count(), before + 2, 20000);
        TEmbeddedWB* opened = w->Tabs->ActiveBrowser();
        QVERIFY(opened && opened != first);
        QCOMPARE(TTabSet::BrowserOf(pc->currentWidget()), opened);
        QTRY_COMPARE_WITH_TIMEOUT(opened->LocationURL(), http.Url(QStringLiteral("/a.html")), 20000);

        w->Tabs->CloseButtonClicked(pc->indexOf(form->parentWidget()));
        QVERIFY(view->isEnabled() && tabEntry->isEnabled());
        tabEntry->trigger();
        QCOMPARE(pc->tabText(pc->currentIndex()), QStringLiteral("URL History"));
    }
};

QTEST_MAIN(TestUrlHistoryViewer)
#include "test_urlhistory.moc"
