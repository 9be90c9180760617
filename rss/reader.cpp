/*
 * Builds and runs the RSS reader tab: an address edit and a preset list above an item table and a
 * browser pane. The Get Feed button, Enter in the address edit and a choice from the list all lead
 * to bRefreshClick. It fetches through RSS1 under a busy cursor and then fills the table. A click
 * on a row opens that item's link in the pane, or shows the link as text when it is no web
 * address. fillGeneration is the only state the handlers share: it lets a newer refresh stop an
 * older one that is still filling.
 */
#include "rss/reader.h"

#include "components/browser/EmbeddedWB.h"
#include "platform/Wait.h"
#include "rss/FeedPresets.h"
#include "components/skin/TextFit.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The busy cursor for the life of the object, restored however the scope is left.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TfrmReader::TfrmReader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmReader"));
    setWindowTitle(QStringLiteral("RSS Reader"));
    PageControl1 = new QTabWidget(this);
    tsRSS = new QWidget;
    tsRSS->setObjectName(QStringLiteral("tsRSS"));
    PageControl1->addTab(tsRSS, QStringLiteral("RSS Reader"));

    auto* top = new QWidget(tsRSS);
    top->setMinimumHeight(81);
    bRefresh = new QPushButton(QStringLiteral("Get Feed"), top);
    bRefresh->setObjectName(QStringLiteral("bRefresh"));
    SizeByText(bRefresh, QSize(75, 65));
    // The edit starts with the preset at index 14.
    txtURL = new QLineEdit(InitialFeedAddress(), top);
    txtURL->setObjectName(QStringLiteral("txtURL"));
    // Enter is caught in eventFilter so that it can run txtURLEnter and be consumed there.
    txtURL->installEventFilter(this);
    cbRSS = new QComboBox(top);
    cbRSS->setObjectName(QStringLiteral("cbRSS"));
    cbRSS->setMaxVisibleItems(30);
    // The drop-down list shows the long addresses; the box itself follows the window.
    cbRSS->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbRSS->setMinimumContentsLength(20);
    cbRSS->addItems(PresetFeeds());
    cbRSS->setPlaceholderText(QStringLiteral("RSS Feed Addresses"));
    // With no current item the placeholder shows; activated fires only on a user's choice, so
    // filling the list starts no fetch.
    cbRSS->setCurrentIndex(-1);
    auto* edits = new QVBoxLayout;
    edits->addWidget(txtURL);
    edits->addWidget(cbRSS);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(bRefresh);
    topLayout->addLayout(edits, 1);

    lvwItems = new QTableWidget(0, 2, tsRSS);
    lvwItems->setObjectName(QStringLiteral("lvwItems"));
    lvwItems->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Date")});
    lvwItems->setColumnWidth(0, 650);
    lvwItems->setColumnWidth(1, 218);
    lvwItems->setShowGrid(true);
    lvwItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwItems->verticalHeader()->hide();
    // Mouse events reach the table's viewport, not the table, so the filter sits there.
    lvwItems->viewport()->installEventFilter(this);

    txtData = new TEmbeddedWB(tsRSS);
    txtData->setObjectName(QStringLiteral("txtData"));
    txtData->setFixedHeight(294);
    txtData->Silent = true;
    // Pictures, video and sound load as usual; the pane offers no menu of its own.
    txtData->setContextMenuPolicy(Qt::NoContextMenu);

    auto* sheetLayout = new QVBoxLayout(tsRSS);
    sheetLayout->addWidget(top);
    sheetLayout->addWidget(lvwItems, 1);
    sheetLayout->addWidget(txtData);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    connect(bRefresh, &QPushButton::clicked, this, &TfrmReader::bRefreshClick);
    connect(cbRSS, &QComboBox::activated, this, &TfrmReader::cbRSSChange);
}

void TfrmReader::bRefreshClick() {
    // Events run while the rows are filled below, so a second refresh can start and raise the
    // counter; this call then sees a different number and stops.
    const quint64 fill = ++fillGeneration;
    lvwItems->setRowCount(0);
    {
        // The busy cursor is restored when this block ends, even when GetFeed throws.
        BusyCursor busy;
        RSS1.GetFeed(txtURL->text());
    }
    if (fill != fillGeneration)
        return; // a newer refresh has shown its feed meanwhile
    const int page = PageControl1->indexOf(tsRSS);
    PageControl1->setTabText(page, RSS1.ChannelTitle());
    PageControl1->setTabText(page, RSS1.ChannelDescription());
    // A large feed's rows go in in slices, with the window's events handled between them,
    // so a feed of tens of thousands of items does not freeze the window while it fills.
    constexpr int Slice = 1000;
    const int count = RSS1.ItemCount();
    // RSS1 numbers items from 1, so item i goes into row i - 1.
    for (int i = 1; i <= count; ++i) {
        // Events run once per thousand items: with 2500 items, at i = 1000 and i = 2000.
        if (i % Slice == 0) {
            QCoreApplication::processEvents();
            if (fill != fillGeneration || TWait::ProgramEnding())
                return;
        }
        const int row = lvwItems->rowCount();
        lvwItems->insertRow(row);
        lvwItems->setItem(row, 0, new QTableWidgetItem(RSS1.ItemTitle(i)));
        const QString date = RSS1.ItemPubDate(i);
        // An item without a date leaves its date cell empty.
        if (!date.isEmpty())
            lvwItems->setItem(row, 1, new QTableWidgetItem(date));
    }
}

void TfrmReader::txtURLEnter() {
    bRefreshClick();
    QStringList entries;
    for (int i = 0; i < cbRSS->count(); ++i)
        entries << cbRSS->itemText(i);
    if (RememberAddress(entries, txtURL->text()))
        cbRSS->addItem(txtURL->text());
}

void TfrmReader::cbRSSChange(int index) {
    // A negative index means no entry was chosen, and nothing is fetched.
    if (index < 0)
        return;
    txtURL->setText(cbRSS->itemText(index));
    bRefreshClick();
}

int TfrmReader::FirstSelectedRow() const {
    int first = -1;
    // Extended selection can give several ranges; with rows 5-7 and 2-3 selected, the result is 2.
    for (const auto& r : lvwItems->selectedRanges())
        first = first < 0 ? r.topRow() : qMin(first, r.topRow());
    return first;
}

void TfrmReader::lvwItemsClick() {
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    const QString link = RSS1.ItemLink(row + 1);
    // The fallback base is the edit's current text, which can differ from the address that was
    // fetched.
    const QUrl address = FeedItemAddress(link, RSS1.ChannelLink(), txtURL->text());
    if (!address.isEmpty()) {
        txtData->Navigate(address.toString(QUrl::FullyEncoded));
        return;
    }
    // A link that is no web address (script, a local file, another scheme) is never
    // opened: the pane shows its text instead.
    const QString text = link.toHtmlEscaped();
    const QString note = link.trimmed().isEmpty()
                             ? QStringLiteral("This item has no link.")
                             : QStringLiteral("This link is not a web address and is not opened:");
    txtData->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'>"
                                    "<title>%1</title></head><body><p>%2</p><pre>%1</pre>"
                                    "</body></html>")
                         .arg(text, note),
                     QUrl(QStringLiteral("about:blank")));
}

bool TfrmReader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtURL && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            txtURLEnter();
            // Consuming the key keeps the line edit from handling Enter as well.
            return true;
        }
    }
    if (watched == lvwItems->viewport() && event->type() == QEvent::MouseButtonRelease)
        lvwItemsClick();
    return QWidget::eventFilter(watched, event);
}

void TfrmReader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The title column is three date columns plus 30: 218 * 3 + 30 = 684. This replaces the 650
    // set in the constructor.
    lvwItems->setColumnWidth(0, lvwItems->columnWidth(1) * 3 + 30);
}
