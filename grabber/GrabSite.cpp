/*
 * Builds the website grabber window and drives a TclMultiDownLoader from it. A Grab click is
 * recorded in TGrabState first; only when the loader is idle does it clear the log, pass the
 * option flags and target folder, and start at the root address with the chosen depth. Each
 * finished item is queued as a log line and written out in batches: by a single-shot timer, by
 * Stop, or when the loader's busy state changes. TGrabState decides which of Grab and Stop are
 * enabled, and closing is refused while the loader is busy.
 */
#include "grabber/GrabSite.h"

#include "components/downloader/MultiDownLoader.h"
#include "components/skin/TextFit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QPushButton* largeButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Gives the Grab and Stop buttons the same large size, computed by SizeByText from their text
    // with 75 by 65 as the given size.
    SizeByText(b, QSize(75, 65));
    return b;
}
} // namespace

TfrmGrabSite::TfrmGrabSite(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmGrabSite"));
    setWindowTitle(QStringLiteral("Grab Website "));
    clMultiDownLoader = new TclMultiDownLoader(this);
    clMultiDownLoader->setObjectName(QStringLiteral("clMultiDownLoader"));

    PageControl1 = new QTabWidget(this);
    auto* sheet = new QWidget;
    PageControl1->addTab(sheet, QStringLiteral("Grab Web Site"));

    // Top panel: "Grab", the two address edits, "Stop".
    auto* top = new QWidget(sheet);
    top->setMinimumHeight(81);
    btnGrab = largeButton(QStringLiteral("Grab"), "btnGrab", top);
    btnStop = largeButton(QStringLiteral("Stop"), "btnStop", top);
    btnStop->setEnabled(false);
    edtRootUrl = new QLineEdit(QStringLiteral("http://www.example.com/"), top);
    edtRootUrl->setObjectName(QStringLiteral("edtRootUrl"));
    // The filter lets eventFilter catch Return in this edit and turn it into a Grab.
    edtRootUrl->installEventFilter(this);
    // The user's temporary folder stands in for "c:\temp" of the Windows program.
    edtTargetDir = new QLineEdit(
        QDir::toNativeSeparators(QDir::tempPath() + QStringLiteral("/downloads")), top);
    edtTargetDir->setObjectName(QStringLiteral("edtTargetDir"));
    auto* edits = new QVBoxLayout;
    edits->addWidget(edtRootUrl);
    edits->addWidget(edtTargetDir);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(btnGrab);
    topLayout->addLayout(edits, 1);
    topLayout->addWidget(btnStop);

    memLog = new QPlainTextEdit(sheet);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Bottom panel: the options and the depth.
    auto* bottom = new QWidget(sheet);
    auto* options = new QGroupBox(QStringLiteral("Grab Options"), bottom);
    cbGrabAll = new QCheckBox(QStringLiteral("Grab All"), options);
    cbGrabAll->setObjectName(QStringLiteral("cbGrabAll"));
    cbGrabImages = new QCheckBox(QStringLiteral("Grab Images"), options);
    cbGrabImages->setObjectName(QStringLiteral("cbGrabImages"));
    cbGrabImages->setChecked(true);
    cbGrabData = new QCheckBox(QStringLiteral("Grab Data"), options);
    cbGrabData->setObjectName(QStringLiteral("cbGrabData"));
    auto* optionsLayout = new QHBoxLayout(options);
    optionsLayout->addWidget(cbGrabAll);
    optionsLayout->addWidget(cbGrabImages);
    optionsLayout->addWidget(cbGrabData);
    auto* depthLabel = new QLabel(QStringLiteral("Max Nest Level"), bottom);
    updMaxNestLevel = new QSpinBox(bottom);
    updMaxNestLevel->setObjectName(QStringLiteral("edtMaxNestLevel"));
    // Depth runs from 0 to 1000 and starts at 3; the value goes unchanged to Start as its second
    // argument.
    updMaxNestLevel->setRange(0, 1000);
    updMaxNestLevel->setValue(3);
    auto* depth = new QVBoxLayout;
    depth->addWidget(depthLabel);
    depth->addWidget(updMaxNestLevel);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addWidget(options);
    bottomLayout->addLayout(depth);
    bottomLayout->addStretch();

    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->addWidget(top);
    sheetLayout->addWidget(memLog, 1);
    sheetLayout->addWidget(bottom);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = new QLabel(TGrabState::StatusText(false), StatusBar1);
    StatusPanel->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(StatusBar1);

    // The timer is single-shot and is started only when it is not already running. The first
    // finished item opens a 100 ms window, later items join the same batch, and flushLog writes
    // them at most 100 ms after the first one. For example, 50 items finishing within 30 ms give
    // one append.
    logTimer = new QTimer(this);
    logTimer->setSingleShot(true);
    logTimer->setInterval(100);
    connect(logTimer, &QTimer::timeout, this, &TfrmGrabSite::flushLog);

    connect(btnGrab, &QPushButton::clicked, this, &TfrmGrabSite::btnGrabClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmGrabSite::btnStopClick);
    connect(clMultiDownLoader, &TclMultiDownLoader::OnIsBusyChanged, this,
            &TfrmGrabSite::clMultiDownLoaderIsBusyChanged);
    connect(clMultiDownLoader, &TclMultiDownLoader::OnProcessCompleted, this,
            &TfrmGrabSite::clMultiDownLoaderProcessCompleted);
}

void TfrmGrabSite::btnGrabClick() {
    // The state and buttons are updated before the busy check, so a click during a running grab
    // still reaches TGrabState but starts nothing.
    state.GrabClicked();
    showState();
    if (clMultiDownLoader->IsBusy())
        return;
    pendingLog.clear();
    memLog->clear();
    clMultiDownLoader->GrabOptions = TGrabState::OptionsFrom(
        cbGrabAll->isChecked(), cbGrabImages->isChecked(), cbGrabData->isChecked());
    clMultiDownLoader->LocalFolder = edtTargetDir->text();
    clMultiDownLoader->Start(edtRootUrl->text(), updMaxNestLevel->value());
}

void TfrmGrabSite::btnStopClick() {
    clMultiDownLoader->Stop();
    // Flushing before the state change leaves every line received so far in the log once Stop has
    // been handled.
    flushLog();
    state.StopClicked();
    showState();
}

void TfrmGrabSite::clMultiDownLoaderIsBusyChanged() {
    const bool busy = clMultiDownLoader->IsBusy();
    flushLog(); // the log is complete when the status says "Ready"
    state.BusyChanged(busy);
    StatusPanel->setText(TGrabState::StatusText(busy));
    showState();
}

void TfrmGrabSite::clMultiDownLoaderProcessCompleted(const TclDownLoadItem& item) {
    pendingLog << TGrabState::LogLine(item);
    if (!logTimer->isActive())
        logTimer->start();
}

// Stopping the timer means the next finished item opens a fresh 100 ms window. The batch is joined
// with newlines and added in one append.
void TfrmGrabSite::flushLog() {
    logTimer->stop();
    if (pendingLog.isEmpty())
        return;
    memLog->appendPlainText(pendingLog.join(QLatin1Char('\n')));
    pendingLog.clear();
}

void TfrmGrabSite::showState() {
    btnGrab->setEnabled(state.GrabEnabled());
    btnStop->setEnabled(state.StopEnabled());
}

void TfrmGrabSite::closeEvent(QCloseEvent* event) {
    if (clMultiDownLoader->IsBusy()) {
        // The close is ignored while the loader is busy, and the user is told to press Stop first.
        event->ignore();
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("Can not close the application. Please press the "
                                                "Stop button to cancel the grabbing process."));
        return;
    }
    event->accept();
}

bool TfrmGrabSite::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtRootUrl && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter start a grab. Returning true consumes the
        // key so the edit does not also handle it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnGrabClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
