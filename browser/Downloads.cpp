/*
 * Saves files that web pages hand over for download. Start asks for a target path through
 * replaceable callbacks, points the engine at a ".part" file beside it, shows a progress dialog,
 * and accepts the request. A finish handler then renames the part file over the target or removes
 * it, and emits Finished. AskSaveAs, ConfirmReplace and Report default to dialogs parented to the
 * constructor's window, and may be replaced before Start is called.
 */
#include "browser/Downloads.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>

#include <cerrno>
#include <cstdio>
#include <cstring>

TDownloads::TDownloads(QWidget* w) : QObject(w), window(w) {
    AskSaveAs = [this](const QString& suggested) {
        // The dialog does not ask about an existing file itself; Start asks through
        // ConfirmReplace, which can be replaced.
        return QFileDialog::getSaveFileName(window, QStringLiteral("Save As"), suggested, QString(), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    ConfirmReplace = [this](const QString& path) {
        return QMessageBox::question(window, QStringLiteral("Save As"),
                                     QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                         .arg(QDir::toNativeSeparators(path))) == QMessageBox::Yes;
    };
    Report = [this](const QString& text) { QMessageBox::warning(window, QStringLiteral("Download"), text); };
}

QString TDownloads::DownloadFolder() {
    // Made on first use (a new account has none): the save dialog would otherwise open
    // in whatever folder the program was started from.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // With no known download location, or if it cannot be created, the home folder is used.
    return !folder.isEmpty() && QDir().mkpath(folder) ? folder : QDir::homePath();
}

void TDownloads::Start(QWebEngineDownloadRequest* download) {
    // Only fresh requests are handled; a request already accepted or cancelled is left alone.
    if (!download || download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    // fileName() drops any folder part of the engine's suggested name, so the preset path stays
    // inside the download folder.
    QString name = QFileInfo(download->downloadFileName()).fileName();
    if (name.isEmpty())
        name = QStringLiteral("download");
    const QString path = AskSaveAs(QDir(DownloadFolder()).filePath(name));
    if (path.isEmpty()) {
        download->cancel();
        // Choosing nothing ends in Finished("", false), just as a failed download does.
        emit Finished(QString(), false);
        return;
    }
    if (QFileInfo::exists(path) && !ConfirmReplace(path)) {
        download->cancel();
        emit Finished(QString(), false);
        return;
    }
    const QFileInfo target(path);
    // The engine writes the ".part" file; a failed or cancelled download leaves the old
    // file as it was.
    const QString part = target.fileName() + QStringLiteral(".part");
    QFile::remove(target.dir().filePath(part));
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(part);

    auto* progress = new QProgressDialog(QStringLiteral("Downloading %1").arg(target.fileName()), QStringLiteral("Cancel"),
                                         0, 100, window);
    progress->setWindowTitle(QStringLiteral("Download"));
    // With auto close and auto reset off, the dialog stays up at 100% until the finish handler
    // closes it; closing also deletes it.
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setValue(0);
    // The request may be gone by the time Cancel is pressed; the guarded pointer then turns the
    // cancel into a no-op.
    QPointer<QWebEngineDownloadRequest> request(download);
    connect(progress, &QProgressDialog::canceled, download, [request] {
        if (request)
            request->cancel();
    });
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, progress, [progress, download] {
        const qint64 total = download->totalBytes();
        if (total > 0)
            progress->setValue(int(download->receivedBytes() * 100 / total));
        else
            progress->setMaximum(0); // size unknown: a busy bar
    });
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, progress, path, part] {
        // The signal can also fire while the download is still running; those calls do nothing.
        if (!download->isFinished())
            return;
        const QString partPath = QFileInfo(path).dir().filePath(part);
        progress->close();
        if (download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
            // rename() replaces the old file in one step: it stays whole until the new one is in place.
            if (::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData()) == 0) {
                emit Finished(path, true);
                return;
            }
            // The downloaded bytes stay in the ".part" file rather than being thrown away.
            Report(QStringLiteral("The file could not be saved as %1: %2. The download is kept as %3.")
                       .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)),
                            QDir::toNativeSeparators(partPath)));
            emit Finished(QString(), false);
            return;
        } else if (download->state() == QWebEngineDownloadRequest::DownloadInterrupted) {
            // A cancelled download has neither state and is not reported; every path except a
            // completed save removes the part file.
            Report(QStringLiteral("The download of %1 failed: %2").arg(QFileInfo(path).fileName(), download->interruptReasonString()));
        }
        QFile::remove(partPath);
        emit Finished(QString(), false);
    });
    // Accepting comes last, after every connection is made, so no progress or finish signal is
    // missed.
    download->accept();
}
