/*
 * Keeps the visited addresses in memory and mirrors them to a JSON file holding an "entries"
 * array. The constructor loads the file once; each change (Visit, SetTitle, Delete, Clear, Merge)
 * edits the unordered list, rewrites the whole file through save and emits Changed. Lookups
 * compare exact strings linearly, and no address is stored twice. Write failures go to lastError
 * instead of being thrown; a damaged file is renamed aside while loading, and if that fails the
 * file name is cleared so nothing is saved. MoveFile relocates a file, or merges it through
 * temporary histories.
 */
#include "components/urlhistory/UrlHistory.h"

#include "platform/Errors.h"
#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <utility>

namespace {
bool WorthKeeping(const QString& url) {
    // Compared trimmed and lower-cased, so " About:blank" is rejected too; the schemes are matched
    // as prefixes.
    const QString u = url.trimmed().toLower();
    return !u.isEmpty() && !u.startsWith(QLatin1String("about:")) && !u.startsWith(QLatin1String("data:")) &&
           !u.startsWith(QLatin1String("javascript:")) && !u.startsWith(QLatin1String("chrome-error:"));
}
// Written as UTC; an invalid time gives an empty string, which FromStamp reads back as invalid.
QString Stamp(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate); }
QDateTime FromStamp(const QJsonValue& v) { return QDateTime::fromString(v.toString(), Qt::ISODate); }
} // namespace

TUrlHistory::TUrlHistory(QString file, int days, QObject* parent)
    : QObject(parent), fileName(std::move(file)), daysToKeep(days) {
    // Load errors can be read through LastError and TakeLoadError as soon as construction ends.
    load();
}

// No trimming or case folding here; Visit and SetTitle trim before calling, Delete, Find and Merge
// do not.
int TUrlHistory::indexOf(const QString& url) const {
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].Url == url)
            return i;
    return -1;
}

void TUrlHistory::Visit(const QString& rawUrl, const QDateTime& when) {
    const QString url = rawUrl.trimmed();
    if (!WorthKeeping(url))
        return;
    int i = indexOf(url);
    if (i < 0) {
        // A first visit sets visit, update and expiry: visiting on day 1 with 20 days to keep
        // expires on day 21.
        entries.push_back({url, QString(), when, when, when.addDays(daysToKeep)});
    } else {
        // A revisit only pushes the expiry on; title and LastUpdated stay.
        entries[i].LastVisited = when;
        entries[i].Expires = when.addDays(daysToKeep);
    }
    save();
    emit Changed();
}

void TUrlHistory::SetTitle(const QString& rawUrl, const QString& title) {
    const int i = indexOf(rawUrl.trimmed());
    // An unknown address gets no entry, and an unchanged title causes no write and no signal.
    if (i < 0 || entries[i].Title == title)
        return;
    entries[i].Title = title;
    entries[i].LastUpdated = QDateTime::currentDateTimeUtc();
    save();
    emit Changed();
}

bool TUrlHistory::Delete(const QString& url) {
    const int i = indexOf(url);
    if (i < 0)
        return false;
    entries.removeAt(i);
    save();
    emit Changed();
    return true;
}

void TUrlHistory::Clear() {
    entries.clear();
    save();
    emit Changed();
}

void TUrlHistory::Merge(const QVector<TUrlHistoryEntry>& others) {
    bool changed = false;
    for (const TUrlHistoryEntry& e : others) {
        // Entries with no valid visit time are skipped, since they could not be ordered or
        // compared.
        if (!WorthKeeping(e.Url) || !e.LastVisited.isValid())
            continue;
        const int i = indexOf(e.Url);
        if (i < 0) {
            entries.push_back(e);
            changed = true;
        } else if (entries[i].LastVisited < e.LastVisited) {
            entries[i] = e;
            changed = true;
        }
    }
    // Nothing new means no write and no signal.
    if (!changed)
        return;
    save();
    emit Changed();
}

QString TUrlHistory::MoveFile(const QString& oldFile, const QString& newFile, QString& error) {
    error.clear();
    // Nothing to move: newFile is returned with error empty.
    if (oldFile == newFile || !QFileInfo(oldFile).isFile())
        return newFile;
    if (!QFileInfo::exists(newFile)) {
        // Rename fails across file systems, among other reasons.
        if (QFile::rename(oldFile, newFile))
            return newFile;
        // Another file system: copied whole, then the old one removed.
        try {
            SaveFileAtomically(newFile, ReadWholeFile(oldFile));
        } catch (const Exception& e) {
            error = QStringLiteral("The URL history could not be moved to \"%1\" (%2); it stays in \"%3\".")
                        .arg(newFile, e.Message, oldFile);
            return oldFile;
        }
        // The old file is removed only after the copy was written.
        QFile::remove(oldFile);
        return newFile;
    }
    // Both exist (an older program ran after the move): the old visits join the new file.
    TUrlHistory target(newFile);
    // Loading newFile may have renamed it aside (it then no longer exists) or cleared the name;
    // either way the old file is kept.
    if (target.FileName().isEmpty() || !QFileInfo(newFile).isFile()) {
        error = QStringLiteral("The URL history \"%1\" could not be merged into \"%2\".").arg(oldFile, newFile);
        return oldFile;
    }
    const TUrlHistory old(oldFile);
    target.Merge(old.Entries());
    // LastError holds a read failure from loading target, or the result of Merge's write.
    if (!target.LastError().isEmpty()) {
        error = QStringLiteral("The URL history \"%1\" could not be merged into \"%2\" (%3).")
                    .arg(oldFile, newFile, target.LastError());
        return oldFile;
    }
    QFile::remove(oldFile);
    return newFile;
}

QVector<TUrlHistoryEntry> TUrlHistory::Entries() const {
    QVector<TUrlHistoryEntry> sorted = entries;
    // Stable, so entries with equal visit times keep their stored order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TUrlHistoryEntry& a, const TUrlHistoryEntry& b) { return a.LastVisited > b.LastVisited; });
    return sorted;
}

const TUrlHistoryEntry* TUrlHistory::Find(const QString& url) const {
    const int i = indexOf(url);
    // Points into the list; a later change may move or remove the entry.
    return i < 0 ? nullptr : &entries[i];
}

void TUrlHistory::load() {
    // A missing file is no error: the history starts empty.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QByteArray data;
    try {
        data = ReadWholeFile(fileName);
    } catch (const Exception& e) {
        lastError = e.Message;
        return;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
    // A document that is not an object yields an empty object here, so listValue is undefined and
    // the check below reports it.
    const QJsonValue listValue = doc.object().value(QStringLiteral("entries"));
    if (parse.error != QJsonParseError::NoError || !doc.isObject() || !listValue.isArray()) {
        const QString reason = parse.error != QJsonParseError::NoError
                                   ? QStringLiteral("%1 at byte %2").arg(parse.errorString()).arg(parse.offset)
                                   : QStringLiteral("no list of entries");
        keepAside(reason);
        return;
    }
    const QJsonArray list = listValue.toArray();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        TUrlHistoryEntry e{o.value(QStringLiteral("url")).toString(), o.value(QStringLiteral("title")).toString(),
                           FromStamp(o.value(QStringLiteral("visited"))), FromStamp(o.value(QStringLiteral("updated"))),
                           FromStamp(o.value(QStringLiteral("expires")))};
        // The first copy of a duplicated address wins.
        if (!WorthKeeping(e.Url) || !e.LastVisited.isValid() || indexOf(e.Url) >= 0)
            continue;
        // Expired entries are dropped from memory only; the file keeps them until the next save.
        // An entry with no expiry stays.
        if (e.Expires.isValid() && e.Expires < now)
            continue;
        entries.push_back(e);
    }
}

// The damaged file is renamed to "<file>.bad" (or "<file>.2.bad", ... when that exists)
// so that nothing in it is lost; the next change starts a new file.
void TUrlHistory::keepAside(const QString& reason) {
    QString aside = fileName + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = fileName + QStringLiteral(".%1.bad").arg(n);
    if (QFile::rename(fileName, aside)) {
        loadError = QStringLiteral("The history file \"%1\" is damaged (%2). It was kept as \"%3\"; "
                                   "a new history is recorded.")
                        .arg(fileName, reason, aside);
    } else {
        // It cannot be moved aside: it is left alone and nothing is recorded over it.
        loadError = QStringLiteral("The history file \"%1\" is damaged (%2) and could not be kept "
                                   "aside; the history of this session is not saved.")
                        .arg(fileName, reason);
        // An empty name makes save return at once, so the damaged file is never written over.
        fileName.clear();
    }
    lastError = loadError;
}

QString TUrlHistory::TakeLoadError() {
    // Returns the message and leaves it empty, so a second call gives nothing.
    return std::exchange(loadError, QString());
}

void TUrlHistory::save() {
    // A history without a file lives in memory only.
    if (fileName.isEmpty())
        return;
    QJsonArray list;
    for (const TUrlHistoryEntry& e : entries)
        list.append(QJsonObject{{QStringLiteral("url"), e.Url},
                                {QStringLiteral("title"), e.Title},
                                {QStringLiteral("visited"), Stamp(e.LastVisited)},
                                {QStringLiteral("updated"), Stamp(e.LastUpdated)},
                                {QStringLiteral("expires"), Stamp(e.Expires)}});
    try {
        SaveFileAtomically(fileName, QJsonDocument(QJsonObject{{QStringLiteral("entries"), list}}).toJson());
        // A good write clears an earlier failure, so LastError describes the latest write only.
        lastError.clear();
    } catch (const Exception& e) {
        lastError = e.Message;
    }
}
