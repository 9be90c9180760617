/*
 * Gathers the text form of each address on interfaces that are up and sorts it into IPv4, IPv6 or
 * loopback, without duplicates. It returns IPv4 then IPv6, and falls back to loopback only when
 * both are empty.
 */
#include "nettools/LocalAddresses.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace nettools {

QStringList LocalAddressList() {
    QStringList v4, v6, loopback;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            const QString text = ip.toString();
            if (ip.isNull() || text.isEmpty())
                continue;
            QStringList& list = ip.isLoopback()                                  ? loopback
                                : ip.protocol() == QAbstractSocket::IPv4Protocol ? v4
                                                                                 : v6;
            if (!list.contains(text))
                list << text;
        }
    }
    const QStringList real = v4 + v6;
    return real.isEmpty() ? loopback : real;
}

QString LocalHostName() {
    return QHostInfo::localHostName();
}

} // namespace nettools
