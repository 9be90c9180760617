// The mail window's side of the composer: the status panels and "Reply".
#include "mail/Composer.h"
#include "mail/main.h"
#include "platform/Wait.h"

#include "components/browser/EmbeddedWB.h"
#include "components/skin/TextFit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>

void TMainForm::SetStatusPanel(int panel, const QString& text) {
    if (panel == 0) {
        StatusPanel0->setText(text);
        RefitText(StatusPanel0);
    } else
        StatusBar1->showMessage(text);
}

QString TMainForm::StatusPanelText(int panel) const {
    return panel == 0 ? StatusPanel0->text() : StatusBar1->currentMessage();
}

void TMainForm::btnReplyClick() {
    if (!btnReply->isEnabled())
        return;
    btnReply->setEnabled(false);
    // The reader's text straight from its page: the user's clipboard is left alone. The
    // wait ends when the text comes, after ten seconds, or when the program quits.
    QPointer<TMainForm> self(this);
    QString text;
    bool done = false;
    TWait loop(10000);
    auto alive = std::make_shared<bool>(true);
    wbBody->page()->toPlainText([&text, &done, &loop, alive](const QString& result) {
        if (!*alive)
            return;
        text = result;
        done = true;
        loop.Finish();
    });
    if (!done)
        loop.Run();
    *alive = false;
    if (!self)
        return;
    Composer->ReplyWith(text, edtFrom->text(), MessageParser->Subject());
}
