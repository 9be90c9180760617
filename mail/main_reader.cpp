// The reader page: showing a stored message, its bodies and attachments.
#include "mail/main.h"

#include "components/browser/ContentView.h"
#include "components/browser/EmbeddedWB.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Collects a body in memory and hands it over once, when the parser is done with it.
class TBodySink : public QBuffer {
public:
    // The buffer is opened for writing at once, so the parser can write to it as soon as it gets
    // it.
    explicit TBodySink(std::function<void(const QByteArray&)> done) : done(std::move(done)) { open(QIODevice::WriteOnly); }
    // Destruction also delivers, so the bytes reach the callback even if close is never called.
    ~TBodySink() override { deliver(); }
    void close() override {
        QBuffer::close();
        deliver();
    }

private:
    // std::exchange empties the callback before running it, so close followed by destruction hands
    // the data over only once.
    void deliver() {
        if (auto f = std::exchange(done, nullptr))
            f(data());
    }
    std::function<void(const QByteArray&)> done;
};
} // namespace

// The priority items' order is the integer index DisplayMessage and StoreMessageHeader use for the
// priority. The order of cbEmail's items matches the cases in cbEmailChange.
QWidget* TMainForm::buildReaderPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* header = new QFormLayout;
    edtFrom = new QLineEdit(page);
    edtTo = new QLineEdit(page);
    edtCc = new QLineEdit(page);
    edtBcc = new QLineEdit(page);
    edtSubject = new QLineEdit(page);
    lvAttach = new QListWidget(page);
    lvAttach->setMaximumHeight(48);
    lvAttach->setFlow(QListView::LeftToRight);
    cmbPriority = new QComboBox(page);
    cmbPriority->addItems({QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High")});
    cbEmail = new QComboBox(page);
    cbEmail->addItems({QStringLiteral("Other Email System"), QStringLiteral("Yahoo Mail"), QStringLiteral("Gmail"),
                       QStringLiteral("Hot Mail")});
    header->addRow(QStringLiteral("From"), edtFrom);
    header->addRow(QStringLiteral("To:"), edtTo);
    header->addRow(QStringLiteral("Cc:"), edtCc);
    header->addRow(QStringLiteral("Bcc:"), edtBcc);
    header->addRow(QStringLiteral("Subject"), edtSubject);
    header->addRow(QStringLiteral("Attach"), lvAttach);
    header->addRow(QStringLiteral("Priority"), cmbPriority);
    header->addRow(QString(), cbEmail);
    layout->addLayout(header);
    wbBody = new TEmbeddedWB(page);
    // Outside content: no script, no local file, nothing remote; links leave it for a tab.
    wbBody->MakeContentView();
    connect(wbBody, &TEmbeddedWB::LinkClicked, this, &TMainForm::OpenLink);
    layout->addWidget(wbBody, 1);

    lvAttach->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only saving is offered here, and only in the read-only view with a current row.
    connect(lvAttach, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QListWidgetItem* row = lvAttach->currentItem();
        QAction* insert = menu.addAction(QStringLiteral("Insert File Attachment"));
        QAction* remove = menu.addAction(QStringLiteral("Delete File Attachment"));
        QAction* save = menu.addAction(QStringLiteral("Save File Attachment"));
        insert->setEnabled(false); // editing attachments belongs to the composer
        remove->setEnabled(false);
        save->setEnabled(ReadOnlyView && row);
        if (menu.exec(lvAttach->viewport()->mapToGlobal(at)) == save)
            SaveAttachment(row, false);
    });
    connect(lvAttach, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* row) { SaveAttachment(row, true); });
    connect(cbEmail, &QComboBox::activated, this, &TMainForm::cbEmailChange);

    // The parser calls this for each body and writes the body into the returned device. The cases
    // are checked in order. First, the attachment SaveAttachment asked for goes to a user-chosen
    // file. Next, other non-picture bodies of a read-only message get no device. Everything else
    // is collected in memory.
    MessageParser->OnGetBodyStream = [this](const TclMessageBody& body, const QString& fileName) -> std::unique_ptr<QIODevice> {
        const bool image = body.Kind == TclBodyKind::Image;
        // The name is cleared before the dialog, so only the first body with that file name is
        // offered. Cancelling returns no device and leaves LastAttachmentName empty, which
        // SaveAttachment reads as nothing saved.
        if (ReadOnlyView && !SaveAttachmentName.isEmpty() && SaveAttachmentName == fileName) {
            SaveAttachmentName.clear();
            const QString path = QFileDialog::getSaveFileName(this, QString(), fileName);
            if (path.isEmpty())
                return nullptr;
            LastAttachmentName = path;
            return std::make_unique<QFile>(path);
        }
        if (ReadOnlyView && !image)
            return nullptr;
        // Pictures are kept for the reader view; a draft's bodies also go to the working
        // folder, where the composer takes them from.
        const bool toFolder = !ReadOnlyView;
        // This runs once the body is complete. Pictures are kept by file name for DisplayMessage.
        // A failed write to the working folder does not stop the parse; its message goes into
        // SkippedParts, which DisplayMessage shows above the message.
        return std::make_unique<TBodySink>([this, image, toFolder, fileName](const QByteArray& data) {
            if (image)
                InlineImages[fileName] = data;
            try {
                if (toFolder)
                    WritePrivateFile(GetMessageTempDir() + fileName, data);
            } catch (const Exception& e) {
                SkippedParts << e.Message;
            }
        });
    };
    return page;
}

// Received messages get read-only header fields on the button background as a cue. Drafts stay
// editable on the normal background.
void TMainForm::ApplyReadOnlyState() {
    for (QLineEdit* field : {edtFrom, edtSubject, edtTo, edtCc, edtBcc}) {
        field->setReadOnly(ReadOnlyView);
        field->setBackgroundRole(ReadOnlyView ? QPalette::Button : QPalette::Base);
    }
    cmbPriority->setEnabled(!ReadOnlyView);
}

// Only a draft is shown editable. For a draft the source is rebuilt from the fields right after
// display. Always returns true.
bool TMainForm::ShowMessage(TclMailMessageItem* record) {
    ReadOnlyView = record->Status() != msDraft;
    DisplayMessage(record);
    if (!ReadOnlyView)
        StoreMessageHeader(record);
    record->SetMarkedAsRead(true);
    return true;
}

// Like ShowMessage, but From is replaced with the sender before a draft's header is stored, so the
// sender lands in its source.
bool TMainForm::NewMessage(TclMailMessageItem* record, const QString& sender) {
    ReadOnlyView = record->Status() != msDraft;
    DisplayMessage(record);
    edtFrom->setText(sender);
    if (!ReadOnlyView)
        StoreMessageHeader(record);
    record->SetMarkedAsRead(true);
    return true;
}

namespace {
// Walks the body tree depth first, descending into multipart bodies. Only the last text body
// reached is kept, and html follows that body's content type.
void collect(const std::vector<TclMessageBody>& bodies, QStringList& text, bool& html, QList<const TclMessageBody*>& images,
             QStringList& attachments) {
    for (const TclMessageBody& body : bodies) {
        switch (body.Kind) {
        case TclBodyKind::Multipart: collect(body.Parts, text, html, images, attachments); break;
        case TclBodyKind::Text:
            text = body.Lines; // the last text body wins
            html = body.ContentType == QLatin1String("text/html");
            break;
        case TclBodyKind::Attachment: attachments << body.FileName; break;
        case TclBodyKind::Image: images << &body; break;
        }
    }
}
} // namespace

void TMainForm::DisplayMessage(TclMailMessageItem* record) {
    CurrentLines = record->MailMessage();
    // Both are cleared before parsing because the body sinks fill them during ParseLines.
    // Otherwise entries from the previous message would remain.
    InlineImages.clear();
    SkippedParts.clear();
    MessageParser->ParseLines(CurrentLines);
    edtSubject->setText(MessageParser->Subject());
    edtFrom->setText(MessageParser->From());
    edtTo->setText(MessageParser->To().join(QStringLiteral(", ")));
    edtCc->setText(MessageParser->Cc().join(QStringLiteral(", ")));
    edtBcc->setText(MessageParser->Bcc().join(QStringLiteral(", ")));
    cmbPriority->setCurrentIndex(int(MessageParser->Priority()));
    lvAttach->clear();
    QStringList text, attachments;
    bool html = false;
    QList<const TclMessageBody*> images;
    collect(MessageParser->Bodies(), text, html, images, attachments);
    for (const QString& name : attachments)
        new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), name, lvAttach);
    QString working = text.join(QLatin1Char('\n'));
    // Plain text is shown as text, never run as markup.
    if (!html)
        working = QStringLiteral("<pre>") + working.toHtmlEscaped() + QStringLiteral("</pre>");
    // An inline picture's address is its name in the reader view, which serves it from
    // the message itself.
    QHash<QString, TContentResource> resources;
    // A picture is offered only if its data reached InlineImages. Each cid:ContentId reference is
    // replaced, ignoring case, by the percent-encoded file name. For example cid:part1 with file
    // name "my logo.png" becomes my%20logo.png.
    for (const TclMessageBody* image : images) {
        const auto data = InlineImages.find(image->FileName);
        if (data == InlineImages.end())
            continue;
        resources.insert(image->FileName, {image->ContentType.toLatin1(), data->second});
        if (!image->ContentId.isEmpty())
            working.replace(QStringLiteral("cid:") + image->ContentId,
                            QString::fromLatin1(QUrl::toPercentEncoding(image->FileName)), Qt::CaseInsensitive);
    }
    // Parts that could not be written are named above the message; the rest shows.
    const QStringList notes = MessageParser->Notes() + SkippedParts;
    // The notes are escaped and listed in a box placed before the body; the first note also goes
    // to the status bar.
    if (!notes.isEmpty()) {
        QString list;
        for (const QString& note : notes)
            list += QStringLiteral("<li>") + note.toHtmlEscaped() + QStringLiteral("</li>");
        working = QStringLiteral("<div style=\"background:#ffffe0;border:1px solid #c0c080;padding:4px;font:12px sans-serif\">"
                                 "Some parts of this message are not shown:<ul>") +
                  list + QStringLiteral("</ul></div>") + working;
        StatusBar1->showMessage(notes.first());
    }
    const QByteArray page = working.toUtf8();
    // The text is decoded already; the byte-order mark makes a browser read the file as UTF-8.
    WritePrivateFile(GetMessageTempDir() + QStringLiteral("htmlbody.htm"), "\xEF\xBB\xBF" + page);
    // The view reads the page from this map, without the mark, together with the pictures.
    resources.insert(QStringLiteral("htmlbody.htm"), {QByteArrayLiteral("text/html; charset=utf-8"), page});
    wbBody->SetContent(QStringLiteral("htmlbody.htm"), std::move(resources));
    btnReply->setEnabled(false);
}

// Events are processed before the fields are read. A combo index of -1, meaning nothing is
// selected, is clamped to 0, the first priority.
void TMainForm::StoreMessageHeader(TclMailMessageItem* record) {
    QCoreApplication::processEvents();
    MessageParser->SetSubject(edtSubject->text());
    MessageParser->SetFrom(edtFrom->text());
    MessageParser->SetTo(TclMailMessage::SplitAddresses(edtTo->text()));
    MessageParser->SetCc(TclMailMessage::SplitAddresses(edtCc->text()));
    MessageParser->SetBcc(TclMailMessage::SplitAddresses(edtBcc->text()));
    MessageParser->SetPriority(TclMessagePriority(qBound(0, cmbPriority->currentIndex(), 2)));
    record->SetMailMessage(MessageParser->BuildSource());
}

// Parses the message again with SaveAttachmentName set, so the OnGetBodyStream hook sends that
// body to a chosen file and records its path. The hook acts only in the read-only view, so for a
// draft nothing is saved or opened.
void TMainForm::SaveAttachment(QListWidgetItem* row, bool open) {
    if (!row)
        return;
    SaveAttachmentName = row->text();
    LastAttachmentName.clear();
    try {
        MessageParser->ParseLines(CurrentLines);
        // A saved file together with parser notes is treated as a failed save. The path is
        // dropped, so nothing is opened, and the notes are reported as one error.
        if (!LastAttachmentName.isEmpty() && !MessageParser->Notes().isEmpty()) {
            LastAttachmentName.clear(); // nothing to open
            reportError(EMailMessageError(MessageParser->Notes().join(QLatin1Char('\n'))));
        }
    } catch (const std::exception& e) {
        reportError(e);
    }
    // Cleared again in case no body had that name, so a later parse opens no dialog.
    SaveAttachmentName.clear();
    if (open && !LastAttachmentName.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(LastAttachmentName));
}

// Only http and https links leave the reader, and only when OpenInNewTab is set. Any other link is
// named in the status bar, cut to 200 characters.
void TMainForm::OpenLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && OpenInNewTab) {
        OpenInNewTab(QString::fromUtf8(url.toEncoded()));
        return;
    }
    StatusBar1->showMessage(QStringLiteral("This link is not opened: %1").arg(url.toDisplayString().left(200)));
}

// The reader view shows only messages; web mail opens in a browser tab.
void TMainForm::cbEmailChange(int index) {
    // Index 0 returns the view home. The other indexes hand a sign-in address to OpenLink, so the
    // same scheme rule applies.
    switch (index) {
    case 0:
        wbBody->GoHome();
        StatusBar1->showMessage(QStringLiteral("Have a nice day !"));
        break;
    case 1:
        OpenLink(QUrl(QStringLiteral("https://login.yahoo.com/?done=https%3A%2F%2Fmail.yahoo.com%2F")));
        StatusBar1->showMessage(QStringLiteral("Connecting to Yahoo email system..."));
        break;
    case 2:
        OpenLink(QUrl(QStringLiteral("https://accounts.google.com/ServiceLogin?service=mail")));
        StatusBar1->showMessage(QStringLiteral("Connecting to Gmail system..."));
        break;
    case 3:
        OpenLink(QUrl(QStringLiteral("https://login.live.com/login.srf?wa=wsignin1.0&wreply=https%3A%2F%2Foutlook.live.com%2Fmail%2F")));
        StatusBar1->showMessage(QStringLiteral("Connecting to HotMail system..."));
        break;
    }
}

// The printer is on the heap because printing ends later. It is deleted at once on cancel, or else
// when printFinished fires. The single-shot connection deletes nothing on later prints.
void TMainForm::btnPrintClick() {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageMargins(QMarginsF(0.75, 0.75, 0.75, 0.75), QPageLayout::Inch);
    QPrintDialog dialog(printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return;
    }
    connect(wbBody, &QWebEngineView::printFinished, this, [printer](bool) { delete printer; }, Qt::SingleShotConnection);
    wbBody->print(printer);
}
