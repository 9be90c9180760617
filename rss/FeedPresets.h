#pragma once
// The reader's preset feed addresses and the rule for remembering typed addresses.
#include <QStringList>
#include <QUrl>

// The 29 preset feed addresses, in the order the address list shows them.
const QStringList& PresetFeeds();
// The address the reader starts with (preset 15, a software developer-network feed).
QString InitialFeedAddress();

// Appends address to list unless an entry is exactly equal to it (case-sensitive);
// returns whether it was appended.
bool RememberAddress(QStringList& list, const QString& address);

// The address an item link opens in the reader's pane: the link resolved against the
// channel's link (or, when that is no absolute web address, the feed's own address).
// Only http and https addresses are opened; for anything else (script, local files,
// other schemes, unresolvable text) the result is an empty QUrl and the link is shown
// as text.
QUrl FeedItemAddress(const QString& link, const QString& channelLink, const QString& feedAddress);
