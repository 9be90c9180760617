/*
 * The Cookies tab: builds the toolbar, clock, file list and read-only memo into the host's page,
 * then fills the list from the folder the host reports and shows, searches and deletes those
 * files. Everything the panel needs from the main window comes through TCookieHost callbacks, each
 * optional and checked before use. listedFolder, set on each fill, is the folder that showing and
 * deleting join file names to. Showing the page refills the list through the event filter, and
 * Refresh keeps the selected name across refills.
 */
#include "datamgr/CookiePanel.h"

#include "datamgr/CookieFiles.h"
#include "platform/Errors.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace datamgr {

TCookiePanel::TCookiePanel(TCookieHost h, QObject* parent) : QObject(parent), host(std::move(h)) {
    QWidget* page = host.tsCookies;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    CookieBar = new QToolBar(page);
    CookieBar->setObjectName(QStringLiteral("CookieBar"));
    CookieBar->setIconSize(QSize(16, 16));
    CookieBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Makes an auto-raised toolbar button with text beside a standard icon and returns it, so the
    // caller keeps the pointer.
    auto button = [this, page](const char* name, const QString& caption, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(CookieBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(caption);
        b->setIcon(page->style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        CookieBar->addWidget(b);
        return b;
    };
    SearchBtn = button("SearchBtn", QStringLiteral("Search"), QStyle::SP_FileDialogContentsView);
    DelBtn = button("DelBtn", QStringLiteral("Delete"), QStyle::SP_TrashIcon);

    Panel5 = new QWidget(page);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(25);
    auto* clockRow = new QHBoxLayout(Panel5);
    clockRow->setContentsMargins(2, 0, 2, 0);
    DateTimePicker1 = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime::currentTime()), Panel5);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("ddd, MMM dd yy   hh:mm:ss AP"));
    // A clock: the timer sets it, nothing reads it.
    DateTimePicker1->setReadOnly(true);
    DateTimePicker1->setButtonSymbols(QAbstractSpinBox::NoButtons);
    clockRow->addWidget(DateTimePicker1);

    Panel6 = new QWidget(page);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    auto* listBox = new QVBoxLayout(Panel6);
    listBox->setContentsMargins(0, 0, 0, 0);
    ListBox2 = new QListWidget(Panel6);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->setSortingEnabled(false);
    ListBox2->setUniformItemSizes(true);
    ListBox2->setStyleSheet(QStringLiteral("QListWidget#ListBox2::item { height: 16px; }"));
    listBox->addWidget(ListBox2);

    Panel7 = new QWidget(page);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    auto* memoBox = new QVBoxLayout(Panel7);
    memoBox->setContentsMargins(0, 0, 0, 0);
    Memo3 = new QPlainTextEdit(Panel7);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->setReadOnly(true);
    Memo3->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoBox->addWidget(Memo3);

    column->addWidget(CookieBar);
    column->addWidget(Panel5);
    // Stretch factors 2 and 3 give the list two fifths of the spare height and the memo three
    // fifths.
    column->addWidget(Panel6, 2);
    column->addWidget(Panel7, 3);

    connect(SearchBtn, &QToolButton::clicked, this, &TCookiePanel::SearchBtnClick);
    connect(DelBtn, &QToolButton::clicked, this, &TCookiePanel::DelBtnClick);
    connect(ListBox2, &QListWidget::itemClicked, this, [this] { ListBox2Click(); });
    // Moving the selection with the keys shows the file as a click does.
    connect(ListBox2, &QListWidget::currentRowChanged, this, [this](int row) {
        // Reacts only while the list has focus, so rows set by code (Refresh, Search) do not
        // reread a file through this path.
        if (row >= 0 && ListBox2->hasFocus())
            ListBox2Click();
    });
    // The filter catches the page's Show event; see eventFilter.
    page->installEventFilter(this);
}

bool TCookiePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host.tsCookies && event->type() == QEvent::Show)
        tsCookiesShow();
    // The event is passed on, so the page still handles it.
    return QObject::eventFilter(watched, event);
}

void TCookiePanel::CookBtnClick() {
    // Cleared first, so a folder that is no longer known leaves an empty list rather than stale
    // names.
    ListBox2->clear();
    // Remembered so that showing and deleting use this folder even when the host later reports
    // another.
    listedFolder = host.GetCookieFolder ? host.GetCookieFolder() : QString();
    if (listedFolder.isEmpty())
        return;
    bool more = false;
    ListBox2->addItems(ListCookieFiles(listedFolder, MaxListedCookieFiles, &more));
    if (more)
        Memo3->setPlainText(QStringLiteral("Only the first %1 cookie files are listed.").arg(MaxListedCookieFiles));
}

void TCookiePanel::Refresh() {
    // The selected name is looked up again after the refill; the memo keeps its current text.
    const QString selected = ListBox2->currentItem() ? ListBox2->currentItem()->text() : QString();
    {
        // Keeps the refill and the reselection from emitting row changes that would reread the
        // file.
        const QSignalBlocker quiet(ListBox2);
        CookBtnClick();
        if (!selected.isEmpty()) {
            const QList<QListWidgetItem*> found = ListBox2->findItems(selected, Qt::MatchExactly);
            if (!found.isEmpty())
                ListBox2->setCurrentItem(found.first());
        }
    }
}

void TCookiePanel::showRow(int row) {
    QListWidgetItem* item = ListBox2->item(row);
    if (!item)
        return;
    try {
        // A read failure shows its reason in the memo instead of in a message box.
        Memo3->setPlainText(ReadShownFile(listedFolder + QLatin1Char('/') + item->text()));
    } catch (const Exception& e) {
        Memo3->setPlainText(e.Message);
    }
}

void TCookiePanel::ListBox2Click() {
    // Acts only on a current row that is also selected; a row deselected by a click shows nothing.
    if (ListBox2->currentRow() >= 0 && ListBox2->currentItem()->isSelected())
        showRow(ListBox2->currentRow());
}

void TCookiePanel::SearchBtnClick() {
    QString answer;
    if (!Prompts.InputQuery(host.Window, QStringLiteral("Cookie Search"), QStringLiteral("What cookie do you want to search ?"),
                            answer))
        return;
    // The search runs over the listed file names, not over the files' contents.
    QStringList rows;
    for (int i = 0; i < ListBox2->count(); ++i)
        rows << ListBox2->item(i)->text();
    const int row = FindCookieRow(rows, answer);
    if (row < 0)
        return;
    ListBox2->setCurrentRow(row);
    // Shown directly, because the row-change handler reacts only while the list has focus.
    showRow(row);
}

void TCookiePanel::DelBtnClick() {
    QListWidgetItem* item = ListBox2->currentItem();
    if (!item || !item->isSelected() || listedFolder.isEmpty())
        return;
    // The delete may refill the list (the mirror reports the change): the row is found
    // again by its name afterwards.
    const QString name = item->text();
    const QString path = listedFolder + QLatin1Char('/') + name;
    QString error;
    if (host.DeleteCookieFile) {
        error = host.DeleteCookieFile(path);
    } else {
        // Without the host callback only the file is deleted; a file that is already missing
        // counts as deleted and its row is removed.
        QFile file(path);
        if (file.exists() && !file.remove())
            error = QStringLiteral("Cannot delete \"%1\": %2").arg(path, file.errorString());
    }
    if (!error.isEmpty()) {
        // The row stays: the file is still there.
        Prompts.Warn(host.Window, QStringLiteral("Delete"), error);
        return;
    }
    // Every row with exactly that name is taken out of the list and freed.
    for (QListWidgetItem* row : ListBox2->findItems(name, Qt::MatchExactly))
        delete ListBox2->takeItem(ListBox2->row(row));
}

void TCookiePanel::tsCookiesShow() { Refresh(); }

void TCookiePanel::Cookie1Click() {
    if (host.ShowSidePanel)
        host.ShowSidePanel();
    if (host.SelectCookiesTab)
        host.SelectCookiesTab();
}

void TCookiePanel::ShowCookiesPath1Click() {
    // When the folder callback is unset, the message is empty.
    Prompts.Inform(host.Window, host.AppTitle, host.GetCookieFolder ? host.GetCookieFolder() : QString());
}

void TCookiePanel::ShowHistoryPath1Click() {
    Prompts.Inform(host.Window, host.AppTitle, host.GetHistoryFolder ? host.GetHistoryFolder() : QString());
}

void TCookiePanel::Timer1Timer() { DateTimePicker1->setTime(QTime::currentTime()); }

} // namespace datamgr
