#pragma once
// TDownloads: files that pages hand over for saving. Each one asks where to save it (the
// user's download folder preset), never replaces a file without asking, shows its
// progress with Cancel, and writes into a ".part" file beside the target that is renamed
// over it only when the whole file has arrived.
#include <QObject>
#include <QString>
#include <functional>

class QWebEngineDownloadRequest;
class QWidget;

class TDownloads : public QObject {
    Q_OBJECT
public:
    explicit TDownloads(QWidget* window);

    // The questions put to the user; dialogs unless replaced (tests).
    // The chosen path, or "" on Cancel; suggested is the preset full path.
    std::function<QString(const QString& suggested)> AskSaveAs;
    // True when an existing file may be replaced.
    std::function<bool(const QString& path)> ConfirmReplace;
    // A failure the user should know of.
    std::function<void(const QString& text)> Report;

    // The handler of a browser's FileDownload.
    void Start(QWebEngineDownloadRequest* download);

    static QString DownloadFolder();

signals:
    // A download ended: saved to path, or not (cancelled, failed: path empty).
    void Finished(const QString& path, bool saved);

private:
    QWidget* window;
};
