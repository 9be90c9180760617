/*
 * Builds the "Downloading" window around a TWebCopy that it holds by reference, so that object
 * must outlive the window. The copy's Progress signal refreshes the file, gauge, rate and time
 * rows through showProgress. Its Finished signal goes to finished, which locks Cancel, unlocks
 * Close and shows the outcome. Cancel, the window's close button and Escape all end up calling
 * Cancel on the copy; Close only accepts the dialog.
 */
#include "systools/UpdateDialog.h"

#include "platform/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TWebCopyDialog::TWebCopyDialog(TWebCopy& c, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), copy(c) {
    setWindowTitle(QStringLiteral("Downloading"));
    setObjectName(QStringLiteral("WebCopyDialog"));
    auto* form = new QFormLayout;
    FileLabel = new QLabel(this);
    FromLabel = new QLabel(this);
    ToLabel = new QLabel(this);
    SetElided(FromLabel, copy.Url());
    SetElided(ToLabel, QDir::toNativeSeparators(QFileInfo(copy.Target()).path()));
    Gauge = new QProgressBar(this);
    // The gauge counts in tenths of a percent, and showProgress scales to it: 250 of 1000 bytes
    // gives 250.
    Gauge->setRange(0, 1000);
    RateLabel = new QLabel(this);
    TimeLabel = new QLabel(this);
    StateLabel = new QLabel(QStringLiteral("Downloading"), this);
    FromLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("File :"), FileLabel);
    form->addRow(QStringLiteral("from"), FromLabel);
    form->addRow(QStringLiteral("to"), ToLabel);
    form->addRow(QStringLiteral("Progress :"), Gauge);
    form->addRow(QStringLiteral("Transfer rate :"), RateLabel);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setEnabled(false);
    OpenFolderButton = new QPushButton(QStringLiteral("Open folder"), this);
    OpenFolderButton->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OpenFolderButton);
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addWidget(CloseButton);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(TimeLabel);
    v->addWidget(StateLabel);
    StateLabel->setWordWrap(true);
    v->addLayout(buttons);
    setMinimumWidth(460);

    // The rate and the elapsed seconds are measured from this point.
    clock.start();
    // Fills the rows before the first Progress signal arrives; a total of 0 leaves the gauge empty
    // and shows only "0 bytes".
    showProgress(0, 0);
    connect(CancelButton, &QPushButton::clicked, this, [this] { copy.Cancel(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    OpenFolder = [](const QString& folder) { return ShellOpen(folder); };
    // OpenFolder is looked up on each click, so a function set after construction is the one used.
    connect(OpenFolderButton, &QPushButton::clicked, this,
            [this] { OpenFolder(QFileInfo(copy.Target()).path()); });
    connect(&copy, &TWebCopy::Progress, this, &TWebCopyDialog::showProgress);
    connect(&copy, &TWebCopy::Finished, this, &TWebCopyDialog::finished);
}

void TWebCopyDialog::reject() {
    // Cancels only while the download runs, so closing after it has ended changes nothing.
    if (copy.IsBusy())
        copy.Cancel();
    QDialog::reject();
}

// Long addresses and paths are shortened in the middle to the row's width; the whole
// text is the tip.
void TWebCopyDialog::SetElided(QLabel* label, const QString& text) {
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, MaxTextWidth));
    label->setToolTip(text);
}

QString TWebCopyDialog::RateText(double bps) {
    if (bps >= 1024.0 * 1024.0)
        return QStringLiteral("%1 MB/s").arg(bps / (1024.0 * 1024.0), 0, 'f', 1);
    if (bps >= 1024.0)
        return QStringLiteral("%1 KB/s").arg(bps / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 B/s").arg(qint64(bps));
}

void TWebCopyDialog::showProgress(qint64 done, qint64 total) {
    const QString name = QFileInfo(copy.Target()).fileName();
    FileLabel->setText(total > 0 ? QStringLiteral("%1  %2 of %3 bytes").arg(name).arg(done).arg(total)
                                 : QStringLiteral("%1  %2 bytes").arg(name).arg(done));
    // A total of zero or less means the size is unknown, so the gauge stays at 0; the product is
    // taken in 64 bits before the division.
    Gauge->setValue(total > 0 ? int(done * 1000 / total) : 0);
    const double seconds = clock.elapsed() / 1000.0;
    // On the first call no time may have passed, and the check keeps it from dividing by zero.
    RateLabel->setText(RateText(seconds > 0 ? done / seconds : 0));
    TimeLabel->setText(TimeLabel->fontMetrics().elidedText(QDir::toNativeSeparators(copy.Target()),
                                                           Qt::ElideMiddle, MaxTextWidth) +
                       QStringLiteral(" -   ") + QStringLiteral("%1 s").arg(clock.elapsed() / 1000));
}

void TWebCopyDialog::finished(TWebCopy::State state, const QString& error) {
    CancelButton->setEnabled(false);
    CloseButton->setEnabled(true);
    switch (state) {
    case TWebCopy::State::Completed:
        // A finished download fills the gauge even when its total was never known, and only this
        // outcome enables "Open folder".
        Gauge->setValue(1000);
        StateLabel->setText(QStringLiteral("completed"));
        OpenFolderButton->setEnabled(true);
        break;
    case TWebCopy::State::NotNewer:
        StateLabel->setText(QStringLiteral("The file on the server is not newer: nothing to download."));
        break;
    case TWebCopy::State::Cancelled: StateLabel->setText(QStringLiteral("Cancelled.")); break;
    // Failure shows the error text exactly as the copy reports it.
    case TWebCopy::State::Failed: StateLabel->setText(error); break;
    }
}
