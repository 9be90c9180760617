/*
 * URL history viewer. THistoryGridModel holds ready-made rows of five strings for a QTableView.
 * TfrmURL builds that table and a toolbar with sort, filter and today-only controls. URLbtnClick
 * runs TUrlHistory entries through SortAndFilter with the toolbar's settings and turns each entry
 * into a row with HistoryRow. The table is first filled when the widget is first shown. A
 * double-click sends the row's URL to a browser obtained through the host callbacks.
 */
#include "datamgr/URL.h"

#include "components/browser/EmbeddedWB.h"
#include "components/urlhistory/UrlHistory.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace datamgr {

// The grid's rows, each the five texts of one entry.
class THistoryGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Each row holds the display texts of one entry; Header holds the column captions.
    QVector<QStringList> Rows;
    QStringList Header;
    // A model reset makes attached views drop the old rows and selection.
    void SetRows(QVector<QStringList> rows) {
        beginResetModel();
        Rows = std::move(rows);
        endResetModel();
    }
    // A flat table: no item has children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(Rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= Rows.size())
            return {};
        if (role == Qt::DisplayRole)
            return Rows[index.row()].value(index.column());
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Double Click on Selected Item");
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return Header.value(section);
        return {};
    }
};

TfrmURL::TfrmURL(TUrlHistory& h, TUrlHost ho, QWidget* parent) : QWidget(parent), history(h), host(std::move(ho)) {
    setObjectName(QStringLiteral("frmURL"));
    setWindowTitle(QStringLiteral("URL History"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    model = new THistoryGridModel(this);
    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(model);
    StringGrid1->setToolTip(QStringLiteral("Double Click on Selected Item"));
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows 21 pixels high.
    StringGrid1->verticalHeader()->setDefaultSectionSize(21);
    StringGrid1->setWordWrap(false);
    column->addWidget(StringGrid1, 1);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    URLbtn = new QToolButton(ToolBar1);
    URLbtn->setObjectName(QStringLiteral("URLbtn"));
    URLbtn->setText(QStringLiteral("Enumerate"));
    ToolBar1->addWidget(URLbtn);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(new QLabel(QStringLiteral("Sort by:"), ToolBar1));
    ComboBox1 = new QComboBox(ToolBar1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // Item positions are cast straight to THistorySort in URLbtnClick, so this order must match
    // that enumeration.
    ComboBox1->addItems({QStringLiteral("Last visted"), QStringLiteral("Title"), QStringLiteral("Url"),
                         QStringLiteral("Last updated"), QStringLiteral("Expires")});
    // With no current item the edit text matches no entry, so the first fill keeps the sort
    // member's initial value.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QStringLiteral("Last vistited"));
    // Room for the longest of its texts (in a monospaced skin font 12 characters cut the
    // initial "Last vistited").
    ComboBox1->setMinimumContentsLength(int(ComboBox1->currentText().size()) + 2); // + the skin's padding
    ToolBar1->addWidget(ComboBox1);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(new QLabel(QStringLiteral("Filter: "), ToolBar1));
    Edit1 = new QLineEdit(ToolBar1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaximumWidth(250);
    ToolBar1->addWidget(Edit1);
    ToolBar1->addSeparator();
    CheckBox2 = new QCheckBox(QStringLiteral("Only sites visited today"), ToolBar1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    ToolBar1->addWidget(CheckBox2);
    column->addWidget(ToolBar1);

    connect(URLbtn, &QToolButton::clicked, this, &TfrmURL::URLbtnClick);
    // The clicked index is ignored; StringGrid1DblClickCell reads the current row instead.
    connect(StringGrid1, &QTableView::doubleClicked, this, [this] { StringGrid1DblClickCell(); });
}

void TfrmURL::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Filled when first shown; later tab switches keep the snapshot.
    if (!filled) {
        filled = true;
        FormShow();
    }
}

void TfrmURL::FormShow() { URLbtnClick(); }

void TfrmURL::fitColumns() {
    // Minimum widths per column; a wider header hint wins, so a hint of 120 for column 0 gives
    // 120.
    const int widths[] = {90, 250, 450, 95, 90};
    // One width for each of the model's five columns.
    for (int c = 0; c < model->columnCount(); ++c)
        StringGrid1->setColumnWidth(c, qMax(widths[c], StringGrid1->horizontalHeader()->sectionSizeHint(c)));
}

void TfrmURL::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Font and style changes alter header hints, so the widths are fitted again.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fitColumns();
}

void TfrmURL::URLbtnClick() {
    // A typed text or the initial text chooses no field: the field stays as it was.
    const int index = ComboBox1->currentIndex();
    // An editable combo keeps its old index after typing. A field is chosen only when the text
    // equals that item's text.
    if (index >= 0 && ComboBox1->currentText() == ComboBox1->itemText(index))
        sort = THistorySort(index);
    model->Header = {QStringLiteral("Last Visited"), QStringLiteral("TITLE"), QStringLiteral("URL"),
                     QStringLiteral("Last Updated"), QStringLiteral("EXPIRES")};
    THistoryQuery query;
    query.Sort = sort;
    query.Filter = Edit1->text();
    query.OnlyToday = CheckBox2->isChecked();
    // A valid Today value takes the place of the system date.
    query.Today = Today.isValid() ? Today : QDate::currentDate();
    QVector<QStringList> rows;
    for (const TUrlHistoryEntry& e : SortAndFilter(history.Entries(), query))
        rows << HistoryRow(e);
    model->SetRows(std::move(rows));
    fitColumns();
    // Selects the first row so that the grid has a current row.
    if (model->rowCount() > 0)
        StringGrid1->selectRow(0);
}

void TfrmURL::StringGrid1DblClickCell() {
    const int row = StringGrid1->currentIndex().row();
    // Returns if no valid row is current, for example with an empty grid.
    if (row < 0 || row >= model->rowCount())
        return;
    // Column 2 holds the URL, as the header shows.
    const QString address = Cell(row, 2);
    // NewPage runs first when set; the address then goes to whatever ActiveBrowser returns, if it
    // returns a browser.
    if (host.NewPage)
        host.NewPage();
    if (TEmbeddedWB* browser = host.ActiveBrowser ? host.ActiveBrowser() : nullptr)
        browser->Go(address);
}

int TfrmURL::RowCount() const { return model->rowCount(); }
// An out-of-range row or column gives an empty string.
QString TfrmURL::Cell(int row, int column) const { return model->Rows.value(row).value(column); }
QString TfrmURL::HeaderText(int column) const { return model->Header.value(column); }

} // namespace datamgr
