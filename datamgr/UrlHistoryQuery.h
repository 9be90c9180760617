#pragma once
// What the URL-history viewer shows, without widgets: the entries kept by the filter and
// the "visited today" switch, in the grid's order, and how a time is written in a cell.
#include "components/urlhistory/UrlHistory.h"

#include <QDate>
#include <QLocale>
#include <QVector>

namespace datamgr {

// The sort fields, in the order of the "Sort by:" list.
enum class THistorySort { LastVisited = 0, Title = 1, Url = 2, LastUpdated = 3, Expires = 4 };

struct THistoryQuery {
    THistorySort Sort = THistorySort::LastVisited;
    // Kept only when both the title and the address contain it (letter case counts);
    // empty keeps everything.
    QString Filter;
    // Kept only when the local date of the last visit is Today.
    bool OnlyToday = false;
    QDate Today;
};

// The kept entries in descending order of the sort field (titles and addresses compared
// as exact-case text, times by value); entries that compare equal keep their order.
QVector<TUrlHistoryEntry> SortAndFilter(const QVector<TUrlHistoryEntry>& entries, const THistoryQuery& query);

// A time in the grid: the locale's short date and long time (without a time-zone name),
// the time left out when it is exactly midnight; in local time. An invalid time gives "".
QString FormatHistoryTime(const QDateTime& time, const QLocale& locale = QLocale());

// One grid row: last visited, title, address, last updated, expires.
QStringList HistoryRow(const TUrlHistoryEntry& entry, const QLocale& locale = QLocale());

} // namespace datamgr
