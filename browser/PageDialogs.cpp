/*
 * Shows modal property sheets for a local file and for a loaded page, runs a modeless find dialog
 * on a page, and saves a page to disk through the engine's download mechanism. Both property
 * sheets pass label and value rows to one form builder. The find dialog holds a guarded pointer to
 * its browser, so it closes itself and stops searching once that browser is destroyed. SavePage
 * blocks in a local wait loop until the save download completes, fails, never starts within 30
 * seconds, or the program ends, and returns an empty string on success or an "EInOutError: "
 * message.
 */
#include "browser/PageDialogs.h"

#include "platform/Wait.h"

#include "components/browser/EmbeddedWB.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineFindTextResult>
#include <QWebEngineProfile>

namespace {
// Runs a modal dialog of label and value rows, the values selectable by mouse and wrapped, 460
// pixels wide and as tall as its contents ask; every widget is parented to the stack-owned dialog
// and goes with it when exec returns.
void showForm(QWidget* parent, const QString& caption, const QList<QPair<QString, QString>>& rows) {
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto* form = new QFormLayout(&dialog);
    for (const auto& [label, value] : rows) {
        auto* field = new QLabel(value, &dialog);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        field->setWordWrap(true);
        form->addRow(label, field);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    form->addRow(buttons);
    dialog.resize(460, dialog.sizeHint().height());
    dialog.exec();
}

// Pairs the locale's short size with the exact count, so 2048 in an English locale reads "2.00 KiB
// (2,048 bytes)".
QString sizeText(qint64 bytes) {
    return QStringLiteral("%1 (%2 bytes)").arg(QLocale().formattedDataSize(bytes), QLocale().toString(bytes));
}
} // namespace

void ShowFileProperties(QWidget* parent, const QString& path) {
    const QFileInfo info(path);
    QString attributes;
    // Each attribute adds a word and a trailing space; the trimmed text is shown, or "Normal" when
    // neither applies.
    if (!info.isWritable())
        attributes += QStringLiteral("Read-only ");
    if (info.isHidden())
        attributes += QStringLiteral("Hidden ");
    // Where the file system reports no birth time, the metadata change time is shown as the
    // creation time.
    showForm(parent, info.fileName() + QStringLiteral(" Properties"),
             {{QStringLiteral("Name:"), info.fileName()},
              {QStringLiteral("Type:"), QMimeDatabase().mimeTypeForFile(info).comment()},
              {QStringLiteral("Location:"), QDir::toNativeSeparators(info.absolutePath())},
              {QStringLiteral("Size:"), sizeText(info.size())},
              {QStringLiteral("Created:"), QLocale().toString(info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime())},
              {QStringLiteral("Modified:"), QLocale().toString(info.lastModified())},
              {QStringLiteral("Accessed:"), QLocale().toString(info.lastRead())},
              {QStringLiteral("Attributes:"), attributes.trimmed().isEmpty() ? QStringLiteral("Normal") : attributes.trimmed()}});
}

void ShowPageProperties(QWidget* parent, TEmbeddedWB* browser) {
    const QUrl url(browser->LocationURL());
    // One script call returns four values as an array: content type, character set, last-modified
    // text and the serialized document's length in characters, not bytes; absent parts come back
    // as empty strings or 0.
    const QVariant info = browser->EvaluateJavaScript(QStringLiteral(
        "[document.contentType || '', document.characterSet || '', document.lastModified || '',"
        " (document.documentElement ? document.documentElement.outerHTML.length : 0)]"));
    const QVariantList values = info.toList();
    // An index past the returned list, as when the script yields no array, gives an empty string,
    // so the size row then shows 0 bytes.
    auto value = [&](int i) { return i < values.size() ? values.at(i).toString() : QString(); };
    const QString scheme = url.scheme().toLower();
    // Only http and https get a long name; any other scheme, such as file, is shown as it is.
    const QString protocol = scheme == QLatin1String("https") ? QStringLiteral("HyperText Transfer Protocol with Privacy")
                             : scheme == QLatin1String("http") ? QStringLiteral("HyperText Transfer Protocol")
                                                               : scheme;
    // Only a SecurityLevel() of exactly 6 reads as encrypted; every other level shows "Not
    // encrypted".
    showForm(parent, QStringLiteral("Properties"),
             {{QStringLiteral("Title:"), browser->DocumentTitle()},
              {QStringLiteral("Protocol:"), protocol},
              {QStringLiteral("Type:"), value(0)},
              {QStringLiteral("Encoding:"), value(1)},
              {QStringLiteral("Address (URL):"), url.toDisplayString()},
              {QStringLiteral("Size:"), sizeText(value(3).toLongLong())},
              {QStringLiteral("Modified:"), value(2)},
              {QStringLiteral("Connection:"), browser->SecurityLevel() == 6 ? QStringLiteral("Encrypted (TLS)")
                                                                            : QStringLiteral("Not encrypted")}});
}

namespace {
class TFindDialog : public QDialog {
public:
    // Find Next is the default button, so Enter searches forward; each finished search reports "n
    // of m" with the active match, or "Not found".
    TFindDialog(QWidget* parent, TEmbeddedWB* b) : QDialog(parent), browser(b) {
        setWindowTitle(QStringLiteral("Find"));
        // Closing deletes the dialog, which runs the destructor that clears the page's marks.
        setAttribute(Qt::WA_DeleteOnClose);
        auto* row = new QHBoxLayout(this);
        row->addWidget(new QLabel(QStringLiteral("Find what:"), this));
        row->addWidget(text = new QLineEdit(this), 1);
        row->addWidget(matchCase = new QCheckBox(QStringLiteral("Match case"), this));
        auto* next = new QPushButton(QStringLiteral("Find Next"), this);
        auto* previous = new QPushButton(QStringLiteral("Previous"), this);
        next->setDefault(true);
        row->addWidget(next);
        row->addWidget(previous);
        row->addWidget(status = new QLabel(this));
        connect(next, &QPushButton::clicked, this, [this] { find(false); });
        connect(previous, &QPushButton::clicked, this, [this] { find(true); });
        connect(browser, &QObject::destroyed, this, &QWidget::close);
        connect(browser->page(), &QWebEnginePage::findTextFinished, this, [this](const QWebEngineFindTextResult& r) {
            status->setText(r.numberOfMatches() == 0 ? QStringLiteral("Not found")
                                                     : QStringLiteral("%1 of %2").arg(r.activeMatch()).arg(r.numberOfMatches()));
        });
    }
    ~TFindDialog() override {
        // browser is a QPointer, so it is null once the browser is destroyed, and the page is then
        // left alone.
        if (browser)
            browser->page()->findText(QString()); // clears the marks
    }

private:
    // Each press starts a new search for the current text; its result arrives later through
    // findTextFinished.
    void find(bool backward) {
        QWebEnginePage::FindFlags flags;
        if (backward)
            flags |= QWebEnginePage::FindBackward;
        if (matchCase->isChecked())
            flags |= QWebEnginePage::FindCaseSensitively;
        if (browser)
            browser->page()->findText(text->text(), flags);
    }
    QPointer<TEmbeddedWB> browser;
    QLineEdit* text;
    QCheckBox* matchCase;
    QLabel* status;
};
} // namespace

void ShowFindDialog(QWidget* parent, TEmbeddedWB* browser) {
    // One find dialog at a time, for the page it was opened on.
    for (QDialog* old : parent->findChildren<QDialog*>(QStringLiteral("FindDialog")))
        old->close();
    // findChildren searches every level below parent, and each dialog closed above is set to
    // delete itself on close, which clears its marks.
    auto* dialog = new TFindDialog(parent, browser);
    // This name is what lets the next call find and close this dialog.
    dialog->setObjectName(QStringLiteral("FindDialog"));
    dialog->show();
    dialog->raise();
}

// The download listener is connected before save() is called, so a download the engine announces
// during that call is still caught.
QString SavePage(TEmbeddedWB* browser, const QString& path, QWebEngineDownloadRequest::SavePageFormat format) {
    QWebEngineProfile* profile = browser->page()->profile();
    QPointer<QWebEngineDownloadRequest> request;
    TWait loop;
    QString failure;
    auto started = QObject::connect(profile, &QWebEngineProfile::downloadRequested, &loop,
                                    [&](QWebEngineDownloadRequest* download) {
        // Only the first save-page download is taken; any other download during the wait is left
        // alone.
        if (!download->isSavePageDownload() || request)
            return;
        request = download;
        // Accepting starts the write; a download already past the requested state is only watched.
        if (download->state() == QWebEngineDownloadRequest::DownloadRequested)
            download->accept();
        // Completion ends the wait with no failure; interruption or cancellation ends it with the
        // engine's reason, or a general text when the reason is empty; any other state keeps
        // waiting.
        auto finish = [&, download] {
            if (download->state() == QWebEngineDownloadRequest::DownloadCompleted)
                loop.Finish();
            else if (download->state() == QWebEngineDownloadRequest::DownloadInterrupted ||
                     download->state() == QWebEngineDownloadRequest::DownloadCancelled) {
                failure = QStringLiteral("EInOutError: ") + (download->interruptReasonString().isEmpty()
                                                                  ? QStringLiteral("the page could not be saved")
                                                                  : download->interruptReasonString());
                loop.Finish();
            }
        };
        // The loop is the connection's context, so the connection ends when SavePage returns and
        // the captured references never outlive them.
        QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, &loop, finish);
        // Checked once at once, since the download may already be in a final state when it is
        // announced.
        finish();
    });
    const QFileInfo target(path);
    // A missing folder is reported before anything starts, and the listener is dropped because no
    // wait follows.
    if (!target.absoluteDir().exists()) {
        QObject::disconnect(started);
        return QStringLiteral("EInOutError: the folder %1 does not exist").arg(QDir::toNativeSeparators(target.absolutePath()));
    }
    browser->page()->save(path, format);
    // A save the engine never starts must not hang the window.
    QTimer::singleShot(30000, &loop, [&] {
        // A download that has started by then is waited for with no time limit.
        if (!request) {
            failure = QStringLiteral("EInOutError: the engine did not start saving");
            loop.Finish();
        }
    });
    // If shutdown ends the wait before any result, a started download is cancelled and that is
    // reported; a failure already recorded is kept.
    if (loop.Run() == TWait::ProgramEnded && failure.isEmpty()) {
        if (request)
            request->cancel();
        failure = QStringLiteral("EInOutError: the program is ending");
    }
    QObject::disconnect(started);
    // An empty string means the page was saved.
    return failure;
}
