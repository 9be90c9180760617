#pragma once
// TUrlHistory: the addresses the browsers visited, with title, last visit, last update
// and expiry, kept in a small JSON file that is rewritten atomically on every change.
// Fed by every browser tab (navigations and titles); read by the address box's
// completions and the URL-history viewer.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>

struct TUrlHistoryEntry {
    QString Url;
    QString Title;
    QDateTime LastVisited;
    QDateTime LastUpdated;
    QDateTime Expires;
};

class TUrlHistory : public QObject {
    Q_OBJECT
public:
    // fileName "" keeps the history in memory only. Entries older than their expiry are
    // dropped when the file is read.
    explicit TUrlHistory(QString fileName, int daysToKeep = 20, QObject* parent = nullptr);

    // Records a visit now (or at the given time). Addresses that are not worth keeping
    // (empty, about:, data:, javascript:) are ignored.
    void Visit(const QString& url, const QDateTime& when = QDateTime::currentDateTimeUtc());
    void SetTitle(const QString& url, const QString& title);
    bool Delete(const QString& url);
    void Clear();

    // Adds entries of another history: an address already kept takes the other's fields
    // when the other's visit is the later one. Written once.
    void Merge(const QVector<TUrlHistoryEntry>& others);

    // Moves the history file from oldFile to newFile (the store's earlier place) and
    // returns the file to use: newFile, or oldFile when the move failed (error then says
    // why; nothing is lost and the move is tried again at the next start). When both
    // exist, the old visits are merged into the new file and the old file removed.
    static QString MoveFile(const QString& oldFile, const QString& newFile, QString& error);

    // Most recent visit first.
    QVector<TUrlHistoryEntry> Entries() const;
    const TUrlHistoryEntry* Find(const QString& url) const;
    QString FileName() const { return fileName; }

    // Failures to write are reported here instead of interrupting browsing.
    QString LastError() const { return lastError; }
    // When the file was damaged at start: what happened to it (it is kept beside as
    // "<file>.bad" and recording goes on in a new file). Taking the message clears it, so
    // it is reported once. Empty when the file was sound.
    QString TakeLoadError();

signals:
    void Changed();

private:
    void load();
    void save();
    void keepAside(const QString& reason);
    int indexOf(const QString& url) const;

    QString fileName;
    int daysToKeep;
    QVector<TUrlHistoryEntry> entries; // unordered
    QString lastError;
    QString loadError;
};
