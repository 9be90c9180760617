#pragma once
// TMainForm: the mail window. Folder tree and message list (main.cpp), reader page
// (main_reader.cpp), account page (main_account.cpp), transfers (main_transfer.cpp).
// The composer page is TComposer (Composer.cpp); its sending is main_send.cpp over
// TComposerSend.
#include "mail/MailTransfer.h"
#include "mail/MessagePersister.h"

#include <QWidget>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TComposer;
class TComposerSend;
class TEmbeddedWB;
class TfrmProgress;

// The store and the account of one program run, shared by every mail window opened in it,
// so a window opened after its tab was closed works on the same data.
struct TMailData {
    TclMailMessageList Messages;
    TclMailAccounts Accounts;
    QString MessagesFileName;
    QString AccountsFileName;
    QString IniFileName;
    // Loads both files on first use; throws when either is damaged.
    static std::shared_ptr<TMailData> ForFolder(const QString& exeDir);
};

class TMainForm : public QWidget {
    Q_OBJECT
    std::shared_ptr<TMailData> data; // first: the references below are bound to it

public:
    // exeDir holds "messages.dat", "accounts.dat" and "Mail.ini". Throws when a store
    // file is damaged (the window then does not open).
    explicit TMainForm(const QString& exeDir, QWidget* parent = nullptr);
    // For the tool launcher: the window, or null after reporting why it cannot open.
    // openInNewTab opens an address in a browser tab of the main window.
    static QWidget* Create(const QString& exeDir, QWidget* parent,
                           std::function<void(const QString&)> openInNewTab = {});
    ~TMainForm() override;

    QString MessagesFileName() const { return data->MessagesFileName; }
    QString AccountsFileName() const { return data->AccountsFileName; }
    void LoadMessages();
    void SaveMessages();
    // Saves the store when it changed since it was last loaded or saved: the save timer,
    // closing and quitting do not write an unchanged store of a hundred megabytes again.
    void SaveChangedMessages();
    void LoadAccounts();
    void SaveAccounts();

    TclMailMessageItem* SelectedMessage() const;
    TclMailMessageStatus CurrentFolderStatus() const;
    void UpdateFolderCaptions();
    void FillMessageList(TclMailMessageStatus status);
    void AddMessageRow(TclMailMessageItem* record);
    int CountMessages(TclMailMessageStatus status) const;
    bool ShowMessage(TclMailMessageItem* record);
    bool NewMessage(TclMailMessageItem* record, const QString& sender);
    void DisplayMessage(TclMailMessageItem* record);
    void StoreMessageHeader(TclMailMessageItem* record);
    void ApplyReadOnlyState();
    void ShowAccounts(const TclMailAccounts& account);
    void StoreAccounts(TclMailAccounts& account);
    void ReceiveMessages();
    void SendMessage(TclMailMessageItem* record);
    // True (after the warnings) when a transfer runs and the window must stay.
    bool TransferInProgress();
    // Status panel 0 (fixed, under the progress bar) or 1 (the message area).
    void SetStatusPanel(int panel, const QString& text);
    QString StatusPanelText(int panel) const;
    // A link followed in the reader: http(s) goes to a browser tab, anything else is refused.
    void OpenLink(const QUrl& url);
    // Opens an address in a browser tab of the main window (set by the launcher).
    std::function<void(const QString&)> OpenInNewTab;

    TclMailMessageList& Messages;
    TclMailAccounts& Accounts;
    TfrmProgress* ProgressWindow;
    TComposerSend* ComposerSend; // the composer's sending and its SMTP trace
    bool Loading = false;
    bool Locked = false;
    bool StopRequested = false;

    // Shared by all mail windows of one run.
    static bool ReadOnlyView;
    static QString SaveAttachmentName;
    static QString LastAttachmentName;

    // Controls.
    QToolButton *btnCheckMail, *btnNew, *btnLoad, *btnDelete, *btnSave, *btnMsgSource, *btnReply, *btnPrint, *btnExit;
    QTreeWidget* tvFolders;
    QPushButton *bbtnOK, *CancelBtn;
    QComboBox* cbLanguage;
    QLabel* lblSpeak;
    QWidget* VowelPanel; // the vowel choosers (filled by the composer)
    QTabWidget* PageControl1;
    QTreeWidget* lvMessages;
    QLineEdit *edtFrom, *edtTo, *edtCc, *edtBcc, *edtSubject;
    QListWidget* lvAttach;
    QComboBox *cmbPriority, *cbEmail;
    TEmbeddedWB* wbBody = nullptr;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QProgressBar* Progress;
    TComposer* Composer = nullptr;
    // Account page.
    QLineEdit *edtName, *edtEMail, *edtPOP3Server, *edtPOP3User, *edtPOP3Password, *edtSMTPServer, *edtSMTPUser,
        *edtSMTPPassword, *edtPOP3Port, *edtSMTPPort, *edtTimeOut;
    QComboBox* cboAuthType;
    QCheckBox *cbPOP3SPA, *cbSMTPSPA, *cbPOP3UseSSL, *cbSMTPUseSSL, *cbLeaveMessage, *cbSendImmediately;
    QTabWidget* AccountPages;
    // How the last connection of each client protected the log-on.
    QLabel *lblPOP3Security, *lblSMTPSecurity;
    void UpdateSecurityNotes();

protected:
    // Refuses while a transfer runs.
    void closeEvent(QCloseEvent* event) override;
    // Switches Num Lock off, for the composer's Vietnamese typing.
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    QWidget* buildReaderPage();
    QWidget* buildAccountPage();
    void MessagesChanged();
    void tvFoldersChange();
    void lvMessagesDblClick();
    void lvMessagesKeyEnter();
    void btnLoadClick();
    void btnSaveClick();
    void btnDeleteClick();
    void btnMsgSourceClick();
    void btnPrintClick();
    void ComposeNewMessage();
    void btnReplyClick();
    // The composer's sending (main_send.cpp).
    void SetUpComposerSend();
    void bbtnOkClick();
    void CancelBtnClick();
    void Smtp1Progress(int percent);
    void PageControlChange(int page);
    void cbEmailChange(int index);
    void SaveAttachment(QListWidgetItem* row, bool open);
    void AccountOkClick();
    void reportError(const std::exception& e);

    TclPOP3* clPOP3;
    TclSMTP* clSMTP;
    std::unique_ptr<TMailTransfer> transfer;
    QTimer* saveTimer;
    bool messagesChanged = false; // since the store was last loaded or saved
    // During a receive, the folder captions and the list follow the store at this pace
    // rather than after every change (each refresh rebuilds the whole list).
    QTimer* refreshTimer;
    void RefreshAfterTransfer();
    QList<QByteArray> CurrentLines;
    // Inline pictures of the message shown, by file name; the reader view takes them
    // from here, never from a folder.
    std::map<QString, QByteArray> InlineImages;
    // Parts of the last parse that could not be written, as notes for the user.
    QStringList SkippedParts;
    std::unique_ptr<TclMailMessage> MessageParser;
    int lastPage = 0;
};
