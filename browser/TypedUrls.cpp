/*
 * Keeps a most-recent-first list of typed addresses in numbered registry values under one key, and
 * offers small helpers around it. Load reads the values in order and skips non-text, blank and
 * repeated ones. Add reloads that list, moves the new address to the front, trims it to MaxCount
 * and writes it back. AddressCompletions merges matches from the typed list and a history, and
 * StartPageOf reads the start page setting.
 */
#include "browser/TypedUrls.h"

#include "components/urlhistory/UrlHistory.h"
#include "platform/Errors.h"
#include "platform/Registry.h"

const QString TTypedUrls::Key = QStringLiteral("\\Software\\Microsoft\\Internet Explorer\\TypedURLs");

namespace {
// Value names are one-based: ValueName(1) is "Url1", so slot n holds list entry n - 1.
QString ValueName(int n) { return QStringLiteral("Url") + QString::number(n); }
} // namespace

QStringList TTypedUrls::Load() const {
    QStringList list;
    if (!registry.OpenKeyReadOnly(Key))
        return list;
    // A missing value in the middle does not end the scan; later values are still read, so a gap
    // never shortens the list.
    for (int n = 1; n <= MaxCount; ++n) {
        // Only text values are addresses (a number would read as its decimal text).
        if (registry.GetDataType(ValueName(n)) != TRegistry::DataType::String)
            continue;
        QString v;
        try {
            v = registry.ReadString(ValueName(n)).trimmed();
        } catch (const ERegistryException&) {
            continue; // a value of another type is not an address
        }
        // The duplicate test is case-sensitive, and the first occurrence keeps its place.
        if (!v.isEmpty() && !list.contains(v))
            list << v;
    }
    registry.CloseKey();
    return list;
}

void TTypedUrls::Add(const QString& address) {
    const QString url = address.trimmed();
    if (url.isEmpty())
        return;
    // Reloading first picks up entries written since the last read. For example, list [b, a] plus
    // a gives [a, b].
    QStringList list = Load();
    list.removeAll(url);
    list.prepend(url);
    while (list.size() > MaxCount)
        list.removeLast();
    if (!registry.OpenKey(Key, true))
        throw ERegistryException(QStringLiteral("Cannot open the typed-address list."));
    // Slots past the new list's end are deleted, so a shorter list leaves no earlier addresses
    // behind.
    for (int n = 1; n <= MaxCount; ++n) {
        if (n <= list.size())
            registry.WriteString(ValueName(n), list[n - 1]);
        else if (registry.ValueExists(ValueName(n)))
            registry.DeleteValue(ValueName(n));
    }
    registry.CloseKey();
}

QStringList AddressCompletions(const QString& text, const QStringList& typed, const TUrlHistory* history, int limit) {
    QStringList out;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return out;
    // Typed addresses are offered before history ones. Duplicates are compared case-insensitively,
    // and a limit of zero or less gives an empty result.
    auto add = [&](const QString& url) {
        if (out.size() < limit && !out.contains(url, Qt::CaseInsensitive))
            out << url;
    };
    for (const QString& u : typed)
        if (u.contains(t, Qt::CaseInsensitive))
            add(u);
    if (history)
        for (const TUrlHistoryEntry& e : history->Entries())
            if (e.Url.contains(t, Qt::CaseInsensitive) || e.Title.contains(t, Qt::CaseInsensitive))
                add(e.Url);
    return out;
}

QString SecurityLevelName(int level) {
    static const char* const names[] = {"UnSecure", "Mixed", "Unknown Bits", "40 Bit", "56 Bit", "Fortezza", "128 Bit"};
    // Only indexes 0 to 6 name a level; any other gives an empty string.
    if (level < 0 || level > 6)
        return {};
    return QString::fromLatin1(names[level]);
}

QString StartPageOf(TRegistry& registry) {
    if (!registry.OpenKeyReadOnly(QStringLiteral("\\Software\\Microsoft\\Internet Explorer\\Main")))
        return {};
    QString page;
    // A missing or unreadable value leaves page empty, and the key is still closed.
    try {
        page = registry.ReadString(QStringLiteral("Start Page")).trimmed();
    } catch (const ERegistryException&) {
    }
    registry.CloseKey();
    return page;
}
