/*
 * Runs the mail window: the folder tree, the message list, saving the message store, and the
 * toolbar and list-menu commands. The constructor gets the store and accounts from the per-folder
 * `TMailData` cache. It wires the POP3/SMTP transfer, the progress window and two timers, builds
 * the pages, then listens to the store's `OnChange`. Every store change goes through
 * `MessagesChanged`: it marks the store dirty, restarts the save timer, and rebuilds the folder
 * captions and the list (deferred while POP3 is active). List rows are `TMessageRow` objects that
 * point into the store and read each record only when drawn. The `Locked` flag keeps the show,
 * send and compose handlers from overlapping.
 */
#include "mail/main.h"

#include "components/browser/EmbeddedWB.h"
#include "mail/Composer.h"
#include "mail/ComposerSend.h"
#include "mail/MessageSourceForm.h"
#include "mail/Progress.h"
#include "platform/Files.h"
#include "platform/Keyboard.h"
#include "platform/Wait.h"
#include "components/skin/TextFit.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

bool TMainForm::ReadOnlyView = false;
QString TMainForm::SaveAttachmentName;
QString TMainForm::LastAttachmentName;

namespace {
// Sets the order of the folder nodes; index 0 (Inbox) is the node the constructor selects first.
const TclMailMessageStatus folderStatuses[] = {msInbox, msOutbox, msSent, msDeleted, msDraft};
// Holds two kinds of value: a list row stores its record pointer as `void*`, and a folder node
// stores its status as an int.
const int RecordRole = Qt::UserRole + 1;

// Adds a slash only when one is missing: "dir" + "messages.dat" gives "dir/messages.dat", and
// "dir/" gives the same, without a doubled slash.
QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name) : QString(folder + QLatin1Char('/') + name);
}

// Enter on the message list runs the window's handler.
class TMessageListView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> OnEnter;

protected:
    // Enter is taken over only when `OnEnter` is set; every other key, and Enter without a
    // handler, gets the normal tree handling.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnEnter) {
            OnEnter();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

// A row of the message list. Its texts, icon and font are taken from the record when the
// view asks for them, and the view asks only for the rows it draws: a folder of thousands
// of messages fills at once, and only the headers on screen are parsed.
class TMessageRow : public QTreeWidgetItem {
public:
    // The row does not own `record`, so the record must outlive the row. The pointer is also
    // stored under `RecordRole`, so `SelectedMessage` and `btnDeleteClick` can get it back from a
    // plain `QTreeWidgetItem`. Setting a check state makes column 0 show a check box.
    TMessageRow(TclMailMessageItem* record, QTreeWidget* view) : record(record), view(view) {
        QTreeWidgetItem::setData(0, RecordRole, QVariant::fromValue(static_cast<void*>(record)));
        QTreeWidgetItem::setData(0, Qt::CheckStateRole, Qt::Unchecked);
    }

    // Computed on every paint. Column 3 shows nothing for an invalid date. Otherwise it shows the
    // local short date, plus the long time unless the local time is exactly 00:00.
    QVariant data(int column, int role) const override {
        if (role == Qt::DisplayRole && column >= 1 && column <= 3) {
            const TclParsedHeader& header = record->ParsedHeader();
            if (column == 1)
                return header.From;
            if (column == 2)
                return header.Subject;
            if (!header.Date.isValid())
                return {};
            const QDateTime local = header.Date.toLocalTime();
            const QLocale locale;
            QString text = locale.toString(local.date(), QLocale::ShortFormat);
            if (local.time() != QTime(0, 0))
                text += QLatin1Char(' ') + locale.toString(local.time(), QLocale::LongFormat);
            return text;
        }
        if (role == Qt::DecorationRole && column == 0) {
            const TclMessagePriority priority = record->ParsedHeader().Priority;
            if (priority == TclMessagePriority::mpHigh)
                return view->style()->standardIcon(QStyle::SP_MessageBoxWarning);
            if (priority == TclMessagePriority::mpLow)
                return view->style()->standardIcon(QStyle::SP_ArrowDown);
            return {};
        }
        // The font is built from the view's current font on each call, so it follows font changes.
        // Bold turns off as soon as the record is marked read.
        if (role == Qt::FontRole && column >= 0 && column <= 3) {
            // Unread messages are drawn bold.
            QFont font = view->font();
            font.setBold(!record->MarkedAsRead());
            return font;
        }
        // Any other role, such as the check state or `RecordRole`, comes from the data stored in
        // the constructor.
        return QTreeWidgetItem::data(column, role);
    }

private:
    TclMailMessageItem* record;
    QTreeWidget* view;
};
} // namespace

// `keep` holds a strong reference to every entry, so the weak pointer in `open` never expires
// during the run. Each folder is therefore loaded at most once. The entry is registered only after
// both loads succeed, so a load that throws caches nothing and the next call tries again.
std::shared_ptr<TMailData> TMailData::ForFolder(const QString& exeDir) {
    static QMap<QString, std::weak_ptr<TMailData>> open;
    static QList<std::shared_ptr<TMailData>> keep; // lives for the whole run
    if (auto existing = open.value(exeDir).lock())
        return existing;
    auto d = std::make_shared<TMailData>();
    d->MessagesFileName = joinPath(exeDir, QStringLiteral("messages.dat"));
    d->AccountsFileName = joinPath(exeDir, QStringLiteral("accounts.dat"));
    d->IniFileName = joinPath(exeDir, QStringLiteral("Mail.ini"));
    d->Messages.LoadFromFile(d->MessagesFileName);
    d->Accounts.LoadFromFile(d->AccountsFileName);
    open[exeDir] = d;
    keep << d;
    return d;
}

// `data` is assigned inside the initializer of `Messages`, so `ForFolder` runs exactly once and
// both references bind to its members. If it throws, nothing else is built.
TMainForm::TMainForm(const QString& exeDir, QWidget* parent)
    : QWidget(parent), Messages((data = TMailData::ForFolder(exeDir))->Messages), Accounts(data->Accounts) {
    setWindowTitle(QStringLiteral("E-mail"));
    ProgressWindow = new TfrmProgress(this);
    // Stop reaches both the window's flag and the running transfer, if there is one.
    ProgressWindow->OnStop = [this] {
        StopRequested = true;
        if (transfer)
            transfer->StopRequested = true;
    };
    clPOP3 = new TclPOP3(this);
    clSMTP = new TclSMTP(this);
    // The transfer holds references to the two clients. The clients are children of this window,
    // so they are deleted by the `QWidget` destructor, which runs after this `unique_ptr` member
    // is destroyed.
    transfer = std::make_unique<TMailTransfer>(Messages, Accounts, *clPOP3, *clSMTP);
    transfer->Progress = ProgressWindow;
    transfer->SaveStore = [this] { SaveMessages(); };
    ComposerSend = new TComposerSend(Accounts, this);
    ComposerSend->StartTrace(exeDir);
    MessageParser = std::make_unique<TclMailMessage>();
    // User changes reach the disk shortly after they are made, coalesced.
    saveTimer = new QTimer(this);
    saveTimer->setSingleShot(true);
    // `MessagesChanged` restarts this single-shot timer on every change, so a burst of changes
    // ends in one write 300 ms after the last change.
    saveTimer->setInterval(300);
    connect(saveTimer, &QTimer::timeout, this, [this] {
        try {
            SaveChangedMessages();
        } catch (const std::exception& e) {
            reportError(e);
        }
    });
    refreshTimer = new QTimer(this);
    refreshTimer->setSingleShot(true);
    // Started only when it is not already running, so during a receive the list is rebuilt at most
    // once per 100 ms.
    refreshTimer->setInterval(100);
    connect(refreshTimer, &QTimer::timeout, this, &TMainForm::tvFoldersChange);
    // A change still waiting for the save timer reaches the disk when the program ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        try {
            SaveAccounts();
            SaveChangedMessages();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
    });
    // The widgets must exist before the `OnChange` connection, because `MessagesChanged` rebuilds
    // `tvFolders` and `lvMessages`. The static attachment name is shared by all windows and is
    // cleared for each new one.
    buildLayout();
    SetUpComposerSend();
    connect(&Messages, &TclMailMessageList::OnChange, this, &TMainForm::MessagesChanged);
    ApplyReadOnlyState();
    SaveAttachmentName.clear();
    tvFolders->setCurrentItem(tvFolders->topLevelItem(0));
    tvFoldersChange();
}

// Only the program's own `Exception` is caught and shown; any other exception passes to the
// caller.
QWidget* TMainForm::Create(const QString& exeDir, QWidget* parent, std::function<void(const QString&)> openInNewTab) {
    try {
        auto* form = new TMainForm(exeDir, parent);
        form->OpenInNewTab = std::move(openInNewTab);
        return form;
    } catch (const Exception& e) {
        QMessageBox::critical(parent, QStringLiteral("E-mail"), e.Message);
        return nullptr;
    }
}

TMainForm::~TMainForm() {
    // The store lives on in the shared `TMailData` after this window is gone. Disconnecting first
    // keeps later store changes from calling into a window that is being destroyed.
    disconnect(&Messages, nullptr, this, nullptr);
    try {
        SaveAccounts();
        SaveChangedMessages();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
    ClearMessageTempDir();
}

void TMainForm::reportError(const std::exception& e) {
    // The program's `Exception` supplies its own `Message`; any other exception's `what()` is
    // decoded as local 8-bit text.
    const auto* ours = dynamic_cast<const Exception*>(&e);
    const QString message = ours ? ours->Message : QString::fromLocal8Bit(e.what());
    // A transfer broken off because the user closed the program is no error to show: a
    // box then would keep the program alive after its window has gone.
    if (TWait::ProgramEnding()) {
        qWarning("%s", qPrintable(message));
        return;
    }
    QMessageBox::critical(this, QStringLiteral("E-mail"), message);
}

void TMainForm::LoadMessages() {
    // While `Loading` is set, `MessagesChanged` ignores the store's changes, so a load neither
    // marks the store dirty nor starts a save. After a successful load the disk matches memory, so
    // the dirty flag is cleared.
    Loading = true;
    try {
        Messages.LoadFromFile(data->MessagesFileName);
    } catch (...) {
        // The list was emptied before the read failed: its rows must not outlive the records.
        Loading = false;
        tvFoldersChange();
        throw;
    }
    Loading = false;
    messagesChanged = false;
    tvFoldersChange();
}

void TMainForm::SaveMessages() {
    // Stopping the timer first keeps a pending save from writing the same store again. If
    // `SaveToFile` throws, `messagesChanged` stays true and a later save tries again.
    saveTimer->stop();
    Messages.SaveToFile(data->MessagesFileName);
    messagesChanged = false;
}

// A clean store only cancels a pending timer.
void TMainForm::SaveChangedMessages() {
    if (messagesChanged)
        SaveMessages();
    else
        saveTimer->stop();
}

void TMainForm::LoadAccounts() { Accounts.LoadFromFile(data->AccountsFileName); }
void TMainForm::SaveAccounts() { Accounts.SaveToFile(data->AccountsFileName); }

void TMainForm::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new QToolBar(this);
    auto button = [&](const char* text) {
        auto* b = new QToolButton(toolbar);
        b->setText(QLatin1String(text));
        toolbar->addWidget(b);
        return b;
    };
    btnCheckMail = button("Check Mail");
    btnNew = button("New");
    btnLoad = button("Load");
    btnDelete = button("Delete");
    btnSave = button("Save");
    btnMsgSource = button("Msg Source");
    btnReply = button("Reply");
    btnPrint = button("Print");
    btnExit = button("Exit");
    btnExit->setEnabled(false);
    btnReply->setEnabled(false); // enabled once a message is shown
    outer->addWidget(toolbar);

    auto* splitter = new QSplitter(this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    tvFolders = new QTreeWidget(left);
    tvFolders->setHeaderHidden(true);
    tvFolders->setRootIsDecorated(false);
    // Each folder node keeps its status under `RecordRole`; `UpdateFolderCaptions` later adds the
    // message count to its text.
    for (TclMailMessageStatus status : folderStatuses) {
        auto* node = new QTreeWidgetItem(tvFolders, {MailFolderName(status)});
        node->setData(0, RecordRole, int(status));
    }
    leftLayout->addWidget(tvFolders, 1);
    // The composer's bottom panel: present, disabled until the composer exists.
    auto* bottom = new QWidget(left);
    auto* bottomLayout = new QVBoxLayout(bottom);
    VowelPanel = new QWidget(bottom);
    bottomLayout->addWidget(VowelPanel);
    auto* sendRow = new QHBoxLayout;
    bbtnOK = new QPushButton(QStringLiteral("Send"), bottom);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), bottom);
    sendRow->addWidget(bbtnOK);
    sendRow->addWidget(CancelBtn);
    bottomLayout->addLayout(sendRow);
    auto* speakRow = new QHBoxLayout;
    lblSpeak = new QLabel(QStringLiteral("Speak"), bottom);
    cbLanguage = new QComboBox(bottom);
    speakRow->addWidget(lblSpeak);
    speakRow->addWidget(cbLanguage, 1);
    bottomLayout->addLayout(speakRow);
    // These stay disabled here; `PageControlChange` disables them again whenever a page other than
    // the composer is clicked.
    for (QWidget* w : {static_cast<QWidget*>(bbtnOK), static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(lblSpeak),
                       static_cast<QWidget*>(cbLanguage)})
        w->setEnabled(false);
    leftLayout->addWidget(bottom);
    left->resize(193, left->height());

    // The status bar: panel 0 (160 pixels, the progress bar over it) and the message area.
    StatusBar1 = new QStatusBar(this);
    StatusPanel0 = new QLabel(StatusBar1);
    SizeByText(StatusPanel0, QSize(160, 0));
    // The bar sits inside panel 0 through a zero-margin layout, so it covers the panel. It starts
    // hidden at 0 of 100.
    Progress = new QProgressBar(StatusPanel0);
    auto* overPanel = new QHBoxLayout(StatusPanel0);
    overPanel->setContentsMargins(0, 0, 0, 0);
    overPanel->addWidget(Progress);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Progress->hide();
    StatusBar1->addPermanentWidget(StatusPanel0);

    PageControl1 = new QTabWidget(splitter);
    // Enter on the list shows and sends the selected message (`lvMessagesKeyEnter`).
    auto* list = new TMessageListView(PageControl1);
    list->OnEnter = [this] { lvMessagesKeyEnter(); };
    lvMessages = list;
    lvMessages->setColumnCount(4);
    lvMessages->setHeaderLabels({QString(), QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("Received")});
    lvMessages->setRootIsDecorated(false);
    lvMessages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMessages->setAllColumnsShowFocus(true);
    lvMessages->setTextElideMode(Qt::ElideRight);
    lvMessages->header()->resizeSection(0, 37);
    lvMessages->header()->resizeSection(1, 246);
    lvMessages->header()->resizeSection(2, 300);
    lvMessages->header()->resizeSection(3, 150);
    lvMessages->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Each action belongs to `lvMessages` and appears in its context menu in the order it was
    // added, because of `ActionsContextMenu`.
    auto action = [&](const char* text, auto handler) {
        auto* a = new QAction(QLatin1String(text), lvMessages);
        connect(a, &QAction::triggered, this, handler);
        lvMessages->addAction(a);
        return a;
    };
    action("New Message...", [this] { ComposeNewMessage(); });
    // Only switches to the composer tab.
    action("Send Message", [this] { PageControl1->setCurrentWidget(Composer); }); // opens the composer
    action("Receive Message", [this] { ReceiveMessages(); });
    action("Delete Message", [this] { btnDeleteClick(); });
    auto* separator = new QAction(lvMessages);
    separator->setSeparator(true);
    lvMessages->addAction(separator);
    action("Message Source...", [this] { btnMsgSourceClick(); });
    // The tab indexes matter: 0 is the list, 1 Setup, 2 Message, 3 Msg Editor.
    // `PageControlChange`, the `currentChanged` handler and `lvMessagesDblClick` all use these
    // numbers.
    PageControl1->addTab(lvMessages, QStringLiteral("Inbox"));
    PageControl1->addTab(buildAccountPage(), QStringLiteral("Setup"));
    PageControl1->addTab(buildReaderPage(), QStringLiteral("Message"));
    Composer = new TComposer(*this, QFileInfo(data->MessagesFileName).absolutePath());
    PageControl1->addTab(Composer, QStringLiteral("Msg Editor"));
    splitter->addWidget(left);
    splitter->addWidget(PageControl1);
    splitter->setSizes({193, 668});
    outer->addWidget(splitter, 1);
    outer->addWidget(StatusBar1);
    resize(861, 597);

    connect(tvFolders, &QTreeWidget::currentItemChanged, this, [this] { tvFoldersChange(); });
    connect(lvMessages, &QTreeWidget::itemDoubleClicked, this, [this] { lvMessagesDblClick(); });
    // Only clicks on the tab bar reach `PageControlChange`; switching pages from the keyboard or
    // from code does not. A click outside any tab passes -1, which takes the branch for pages
    // other than 3.
    connect(PageControl1, &QTabWidget::tabBarClicked, this, &TMainForm::PageControlChange);
    // The account page shows the account however it is reached (a click, Ctrl+Tab, an
    // operation), so its OK never stores fields that were never filled.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            ShowAccounts(Accounts);
    });
    // The composer is told first, then the list tab is shown, then the receive starts.
    connect(btnCheckMail, &QToolButton::clicked, this, [this] {
        Composer->CheckMailStarted();
        PageControl1->setCurrentIndex(0);
        ReceiveMessages();
    });
    connect(btnNew, &QToolButton::clicked, this, [this] { Composer->NewClick(); });
    connect(btnReply, &QToolButton::clicked, this, &TMainForm::btnReplyClick);
    connect(btnLoad, &QToolButton::clicked, this, &TMainForm::btnLoadClick);
    connect(btnSave, &QToolButton::clicked, this, &TMainForm::btnSaveClick);
    connect(btnDelete, &QToolButton::clicked, this, &TMainForm::btnDeleteClick);
    connect(btnMsgSource, &QToolButton::clicked, this, &TMainForm::btnMsgSourceClick);
    connect(btnPrint, &QToolButton::clicked, this, &TMainForm::btnPrintClick);
}

// With no current node, the folder is taken to be the Inbox.
TclMailMessageStatus TMainForm::CurrentFolderStatus() const {
    const QTreeWidgetItem* node = tvFolders->currentItem();
    return node ? TclMailMessageStatus(node->data(0, RecordRole).toInt()) : msInbox;
}

// Returns the first selected row in list order, not the current item, or null when nothing is
// selected.
TclMailMessageItem* TMainForm::SelectedMessage() const {
    for (int i = 0; i < lvMessages->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvMessages->topLevelItem(i);
        if (row->isSelected())
            return static_cast<TclMailMessageItem*>(row->data(0, RecordRole).value<void*>());
    }
    return nullptr;
}

// A linear scan of the whole store; `UpdateFolderCaptions` runs it once for each of the five
// folders.
int TMainForm::CountMessages(TclMailMessageStatus status) const {
    int count = 0;
    for (int i = 0; i < Messages.Count(); ++i)
        count += Messages.Items(i)->Status() == status;
    return count;
}

void TMainForm::UpdateFolderCaptions() {
    for (int i = 0; i < tvFolders->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tvFolders->topLevelItem(i);
        const auto status = TclMailMessageStatus(node->data(0, RecordRole).toInt());
        const int count = CountMessages(status);
        // Three messages in a folder give "Name (3)"; an empty folder shows its bare name.
        node->setText(0, count == 0 ? MailFolderName(status) : QStringLiteral("%1 (%2)").arg(MailFolderName(status)).arg(count));
    }
}

// `clear` deletes the old rows, so no earlier `TMessageRow` remains. Rows keep the store's order.
// Turning updates off avoids repainting while the list is rebuilt.
void TMainForm::FillMessageList(TclMailMessageStatus status) {
    lvMessages->setUpdatesEnabled(false);
    lvMessages->clear();
    // One insertion for the whole folder: the view lays out once, not once per row.
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < Messages.Count(); ++i)
        if (Messages.Items(i)->Status() == status)
            rows << new TMessageRow(Messages.Items(i), lvMessages);
    lvMessages->addTopLevelItems(rows);
    lvMessages->setUpdatesEnabled(true);
}

// Appends the row without checking the record's status against the folder shown; that check is the
// caller's job.
void TMainForm::AddMessageRow(TclMailMessageItem* record) {
    lvMessages->addTopLevelItem(new TMessageRow(record, lvMessages));
}

// Rebuilds both the captions and the whole list.
void TMainForm::tvFoldersChange() {
    UpdateFolderCaptions();
    FillMessageList(CurrentFolderStatus());
}

// Changes made during a load are skipped. Every other change marks the store dirty and restarts
// the save timer. While POP3 is active, the rebuild waits for the refresh timer; otherwise it
// happens at once.
void TMainForm::MessagesChanged() {
    if (Loading)
        return;
    messagesChanged = true;
    saveTimer->start();
    if (transfer->clPOP3.Active()) {
        if (!refreshTimer->isActive())
            refreshTimer->start();
        return;
    }
    tvFoldersChange();
}

// Does nothing unless a refresh is pending. If one is, it rebuilds now instead of waiting for the
// timer.
void TMainForm::RefreshAfterTransfer() {
    if (!refreshTimer->isActive())
        return;
    refreshTimer->stop();
    tvFoldersChange();
}

// Shows the reader tab first. `cbEmail` is reset with its signals blocked, so `cbEmailChange` does
// not run. If another handler holds `Locked`, only the tab changes. Reply is enabled only when
// `ShowMessage` reports success.
void TMainForm::lvMessagesDblClick() {
    PageControl1->setCurrentIndex(2);
    cbEmail->blockSignals(true);
    cbEmail->setCurrentIndex(0);
    cbEmail->blockSignals(false);
    StatusBar1->showMessage(QStringLiteral("Displaying the message..."));
    bool shown = false;
    if (!Locked) {
        Locked = true;
        try {
            if (TclMailMessageItem* record = SelectedMessage())
                shown = ShowMessage(record);
        } catch (const std::exception& e) {
            Locked = false;
            reportError(e);
            return;
        }
        Locked = false;
    }
    if (shown)
        btnReply->setEnabled(true);
}

// The catch does not return, so `Locked` is cleared on every path. The selected message is shown
// first and then passed to `SendMessage`.
void TMainForm::lvMessagesKeyEnter() {
    if (Locked)
        return;
    Locked = true;
    try {
        if (TclMailMessageItem* record = SelectedMessage()) {
            ShowMessage(record);
            SendMessage(record);
        }
    } catch (const std::exception& e) {
        reportError(e);
    }
    Locked = false;
}

// The new record is added to the store before `NewMessage` fills it with the sender and
// `SendMessage` takes it.
void TMainForm::ComposeNewMessage() {
    if (Locked)
        return;
    Locked = true;
    try {
        TclMailMessageItem* record = Messages.Add();
        NewMessage(record, Accounts.DisplaySender());
        SendMessage(record);
    } catch (const std::exception& e) {
        reportError(e);
    }
    Locked = false;
}

// Line splitting, worked through: "a\r\nb\r\n" splits into "a\r", "b\r" and ""; the trailing empty
// piece is dropped and each CR is chopped, which gives "a" and "b". The record is added as a draft
// only after the file has been read.
void TMainForm::btnLoadClick() {
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("Mail; Html (*.eml *.htm *.html);;All (*)"));
    if (path.isEmpty())
        return;
    try {
        const QByteArray bytes = ReadWholeFile(path);
        QList<QByteArray> lines = bytes.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QByteArray& line : lines)
            if (line.endsWith('\r'))
                line.chop(1);
        TclMailMessageItem* record = Messages.Add();
        record->SetStatus(msDraft);
        record->SetMailMessage(lines);
    } catch (const std::exception& e) {
        reportError(e);
    }
}

// Every line, the last one included, is written followed by CRLF. Loading the file back drops the
// empty piece after that final CRLF, so the lines come back unchanged. The suggested name is the
// `SafeBaseName` of the subject plus ".eml".
void TMainForm::btnSaveClick() {
    TclMailMessageItem* record = SelectedMessage();
    if (!record)
        return;
    const QString suggested = SafeBaseName(record->ParsedHeader().Subject) + QStringLiteral(".eml");
    const QString path = QFileDialog::getSaveFileName(this, QString(), suggested);
    if (path.isEmpty())
        return;
    QByteArray out;
    for (const QByteArray& line : record->MailMessage())
        out += line + "\r\n";
    try {
        SaveFileAtomically(path, out);
    } catch (const std::exception& e) {
        reportError(e);
    }
}

// Record pointers are collected before any change, so the loop never reads list rows that a
// rebuild could delete. A message outside Deleted is moved there; one already in Deleted is
// removed from the store.
void TMainForm::btnDeleteClick() {
    QList<TclMailMessageItem*> selected;
    for (int i = 0; i < lvMessages->topLevelItemCount(); ++i)
        if (lvMessages->topLevelItem(i)->isSelected())
            selected << static_cast<TclMailMessageItem*>(lvMessages->topLevelItem(i)->data(0, RecordRole).value<void*>());
    if (selected.isEmpty())
        return;
    Messages.BeginUpdate();
    for (TclMailMessageItem* record : selected) {
        if (record->Status() == msDeleted)
            Messages.Remove(record);
        else
            record->SetStatus(msDeleted);
    }
    Messages.EndUpdate();
}

// The source dialog is modal; this returns when it closes.
void TMainForm::btnMsgSourceClick() {
    if (TclMailMessageItem* record = SelectedMessage()) {
        TfrmMessageSource source(record->MailMessage(), this);
        source.exec();
    }
}

// Clicking Setup shows the accounts and saves them, reporting any error. The priority choices are
// filled only on the first visit to the Message page. Any page other than the composer turns off
// its choosers and its bottom panel.
void TMainForm::PageControlChange(int page) {
    if (page == 1) {
        ShowAccounts(Accounts);
        try {
            SaveAccounts();
        } catch (const std::exception& e) {
            reportError(e);
        }
    } else if (page == 2 && cmbPriority->count() == 0) {
        cmbPriority->addItems({QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High")});
    }
    if (page == 3)
        Composer->FirstVisit();
    else
        Composer->SetChoosersEnabled(false);
    if (page != 3)
        for (QWidget* w : {static_cast<QWidget*>(bbtnOK), static_cast<QWidget*>(CancelBtn),
                           static_cast<QWidget*>(lblSpeak), static_cast<QWidget*>(cbLanguage)})
            w->setEnabled(false);
}

// Both checks run, so the user can see two warnings. The window stays open if either check finds a
// transfer running.
bool TMainForm::TransferInProgress() {
    bool busy = false;
    if (clSMTP->Active() || ComposerSend->Sending()) {
        QMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("Mail sending is in progress"));
        busy = true;
    }
    if (clPOP3->Active()) {
        QMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("Mail retrieving is in progress"));
        busy = true;
    }
    return busy;
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // `spontaneous()` is false for a show the program requested.
    if (!event->spontaneous()) // shown by the program, not restored by the desktop
        SwitchNumLockOff();
}

// The close is refused, after the warnings, while any transfer runs.
void TMainForm::closeEvent(QCloseEvent* event) {
    if (TransferInProgress())
        event->ignore();
    else
        QWidget::closeEvent(event);
}
