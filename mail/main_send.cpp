// The composer's "Send" and "Cancel" in the mail window: the composer's fields go to the
// sending module, its status texts to status panel 1, its progress to the bar over panel 0.
#include "components/richedit/HtmlFiles.h"
#include "components/richedit/RichViewEdit.h"
#include "mail/Composer.h"
#include "mail/ComposerSend.h"
#include "mail/main.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

void TMainForm::SetUpComposerSend() {
    bbtnOK->setObjectName(QStringLiteral("bbtnOK"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(bbtnOK, &QPushButton::clicked, this, &TMainForm::bbtnOkClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TMainForm::CancelBtnClick);
    // Enter in the subject sends, as "Send" would (and goes no further).
    connect(Composer->txtSubject, &QLineEdit::returnPressed, this, [this] {
        if (bbtnOK->isEnabled())
            bbtnOkClick();
    });
    connect(ComposerSend, &TComposerSend::StatusChanged, this, [this](const QString& text) { SetStatusPanel(1, text); });
    connect(ComposerSend, &TComposerSend::ProgressChanged, this, &TMainForm::Smtp1Progress);
    connect(ComposerSend, &TComposerSend::SendingChanged, this, [this](bool sending) {
        // Afterwards "Send" is back only where the composer is shown.
        bbtnOK->setEnabled(!sending && PageControl1->currentWidget() == Composer);
        CancelBtn->setEnabled(sending);
        Composer->btnAttachFile->setEnabled(!sending);
        Progress->setVisible(sending);
    });
    ComposerSend->ExportBody = [this](const QString& htmlFile) {
        Composer->HtmlTitle = QStringLiteral("Quillmoor File");
        ExportHtml(*Composer->txtBody->document(), htmlFile, Composer->HtmlTitle, QStringLiteral("img"), true);
    };
}

void TMainForm::bbtnOkClick() {
    if (ComposerSend->Sending())
        return; // a second Send during a send
    ComposerSend->To = Composer->txtTo->text();
    ComposerSend->Cc = Composer->txtCC->text();
    ComposerSend->Bcc = Composer->txtBcc->text();
    ComposerSend->Subject = Composer->txtSubject->text();
    ComposerSend->AttachmentList = Composer->txtAttach->toPlainText();
    ComposerSend->Charset = TComposer::Charset;
    // The plain alternative: the text alone, without the marks where pictures stand.
    ComposerSend->PlainText = Composer->txtBody->toPlainText().remove(QChar::ObjectReplacementCharacter);
    ComposerSend->Send();
}

void TMainForm::CancelBtnClick() { ComposerSend->Cancel(); }

void TMainForm::Smtp1Progress(int percent) { Progress->setValue(percent); }
