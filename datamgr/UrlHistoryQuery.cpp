/*
 * Turns URL-history entries into the grid's content. SortAndFilter drops entries that fail the
 * text filter or the visited-today test and orders the rest in descending order of the chosen
 * field. HistoryRow builds an entry's five cells, passing each of its three times through
 * FormatHistoryTime, which writes local time as the locale's short date and its long time format
 * without the zone letters.
 */
#include "datamgr/UrlHistoryQuery.h"

#include <algorithm>

namespace datamgr {

namespace {
// The long time format without its time-zone part ("t"), which the grid does not show.
QString timeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        // Text between single quotes is literal in a Qt format, so a "t" inside quotes is kept;
        // the quote characters themselves are copied too.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    // Trimming drops the space that stood before the removed zone letter, e.g. "HH:mm:ss t"
    // becomes "HH:mm:ss".
    return out.trimmed();
}

bool lessThan(const TUrlHistoryEntry& a, const TUrlHistoryEntry& b, THistorySort sort) {
    switch (sort) {
    case THistorySort::Title: return a.Title.compare(b.Title, Qt::CaseSensitive) < 0;
    case THistorySort::Url: return a.Url.compare(b.Url, Qt::CaseSensitive) < 0;
    case THistorySort::LastUpdated: return a.LastUpdated < b.LastUpdated;
    case THistorySort::Expires: return a.Expires < b.Expires;
    // LastVisited, and any value outside the listed cases, falls through to comparing the
    // last-visit times.
    case THistorySort::LastVisited: break;
    }
    return a.LastVisited < b.LastVisited;
}
} // namespace

QVector<TUrlHistoryEntry> SortAndFilter(const QVector<TUrlHistoryEntry>& entries, const THistoryQuery& query) {
    QVector<TUrlHistoryEntry> kept;
    for (const TUrlHistoryEntry& e : entries) {
        if (!query.Filter.isEmpty() &&
            !(e.Title.contains(query.Filter, Qt::CaseSensitive) && e.Url.contains(query.Filter, Qt::CaseSensitive)))
            continue;
        // The last visit is taken in local time before its date is compared, so a visit late on
        // the previous day in UTC can still count as today.
        if (query.OnlyToday && e.LastVisited.toLocalTime().date() != query.Today)
            continue;
        kept << e;
    }
    // Descending: the enumerator sorts ascending and the grid shows it from the last to the first.
    std::stable_sort(kept.begin(), kept.end(),
                     [&query](const TUrlHistoryEntry& a, const TUrlHistoryEntry& b) { return lessThan(b, a, query.Sort); });
    return kept;
}

QString FormatHistoryTime(const QDateTime& time, const QLocale& locale) {
    if (!time.isValid())
        return {};
    const QDateTime local = time.toLocalTime();
    const QString date = locale.toString(local.date(), QLocale::ShortFormat);
    // An exact local midnight shows as the date alone, e.g. "3/4/24" rather than "3/4/24 12:00:00
    // AM".
    if (local.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(local.time(), timeFormat(locale));
}

QStringList HistoryRow(const TUrlHistoryEntry& e, const QLocale& locale) {
    return {FormatHistoryTime(e.LastVisited, locale), e.Title, e.Url, FormatHistoryTime(e.LastUpdated, locale),
            FormatHistoryTime(e.Expires, locale)};
}

} // namespace datamgr
