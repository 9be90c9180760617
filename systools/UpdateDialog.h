#pragma once
// The "Downloading" window of the update download: the file, bytes of total, where from
// and to, a gauge, the transfer rate and the elapsed time; Cancel stops the download,
// Close closes the window once it has ended (closing it earlier cancels); "Open folder" shows the downloaded file's
// folder once it is complete. Stays on top.
#include <QDialog>
#include <QElapsedTimer>
#include <functional>

#include "components/webcopy/WebCopy.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TWebCopyDialog : public QDialog {
    Q_OBJECT
public:
    TWebCopyDialog(TWebCopy& copy, QWidget* parent = nullptr);

    QLabel *FileLabel, *FromLabel, *ToLabel, *RateLabel, *TimeLabel, *StateLabel;
    QProgressBar* Gauge;
    QPushButton *CancelButton, *CloseButton, *OpenFolderButton;
    // Opens a folder in the desktop's file manager; tests replace it.
    std::function<bool(const QString& folder)> OpenFolder;
    // The widest an address or path is shown, in pixels.
    static constexpr int MaxTextWidth = 420;

    // Rate text for bytes per second: "12.3 KB/s".
    static QString RateText(double bytesPerSecond);

    // Closing the window (its close button, Escape) while the download runs cancels it.
    void reject() override;

private:
    void showProgress(qint64 done, qint64 total);
    void finished(TWebCopy::State state, const QString& error);
    static void SetElided(QLabel* label, const QString& text);
    TWebCopy& copy;
    QElapsedTimer clock;
};
