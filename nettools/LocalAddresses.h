#pragma once
// The machine's own addresses, read from its network interfaces.
#include <QString>
#include <QStringList>

namespace nettools {

// Addresses of the interfaces that are up, IPv4 before IPv6, loopback left out unless
// there is nothing else.
QStringList LocalAddressList();

// The machine's host name.
QString LocalHostName();

} // namespace nettools
