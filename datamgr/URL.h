#pragma once
// TfrmURL ("URL History"): the visited addresses in a five-column grid `StringGrid1`
// (last visited, title, address, last updated, expires), sorted by the field chosen in
// `ComboBox1`, filtered by `Edit1` and, with `CheckBox2`, by a visit today. The grid is a
// snapshot: it is filled when the form is first shown and on "Enumerate" (`URLbtn`). A
// double-click opens the row's address in a new tab. Hosted in a tool tab.
#include "datamgr/UrlHistoryQuery.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableView;
class QToolBar;
class QToolButton;
class TEmbeddedWB;
class TUrlHistory;

namespace datamgr {

class THistoryGridModel;

struct TUrlHost {
    // Opens a new blank tab as the "New Page" button does.
    std::function<void()> NewPage;
    // The active tab's browser (after NewPage: the new tab's).
    std::function<TEmbeddedWB*()> ActiveBrowser;
};

class TfrmURL : public QWidget {
    Q_OBJECT
public:
    TfrmURL(TUrlHistory& history, TUrlHost host, QWidget* parent = nullptr);

    QTableView* StringGrid1;
    QToolBar* ToolBar1;
    QToolButton* URLbtn;
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QCheckBox* CheckBox2;

    // Handlers.
    void FormShow();
    void URLbtnClick();
    void StringGrid1DblClickCell();

    // The grid's cell text (row 0 is the first entry row; the header is apart).
    int RowCount() const;
    QString Cell(int row, int column) const;
    QString HeaderText(int column) const;
    // The date "Only sites visited today" compares with (today unless set; tests set it).
    QDate Today;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The design widths, widened where a skin's font needs more for a column's caption.
    void fitColumns();
    TUrlHistory& history;
    TUrlHost host;
    THistoryGridModel* model;
    THistorySort sort = THistorySort::LastVisited;
    bool filled = false;
};

} // namespace datamgr
