#pragma once
// TDnsResolver: asynchronous name look-up (all addresses of a name, both families) and
// reverse look-up (the name and aliases of an address) on c-ares. It runs on the thread
// that owns it, driven by socket notifiers and a timer; nothing blocks. Every look-up
// ends with exactly one DnsLookupDone, always delivered through the event queue, also
// when the answer is at hand at once (a dotted address) or the look-up is cancelled.
//
// In production the system's resolver configuration and hosts file are used; UseServer
// points the resolver at one DNS server and port (tests) and then asks only that server.
#include "platform/Errors.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

// A look-up could not be started; the message says why.
class ESocketException : public Exception {
public:
    using Exception::Exception;
};

class TDnsResolver : public QObject {
    Q_OBJECT
public:
    // Completion codes (the system's socket error numbers).
    enum {
        ErrInterrupted = 10004,  // cancelled
        ErrTimedOut = 10060,     // no server answered in time
        ErrHostNotFound = 11001, // the name does not exist
        ErrTryAgain = 11002,     // the server failed or refused
        ErrNoRecovery = 11003,   // any other failure
        ErrNoData = 11004,       // the name exists but has no address of the kind asked
    };

    explicit TDnsResolver(QObject* parent = nullptr);
    ~TDnsResolver() override;

    // Asks only the DNS server at address:port from now on (no hosts file, no search
    // domains). Throws ESocketException when the address is not an IP address or a
    // look-up is pending.
    void UseServer(const QString& address, quint16 port);

    // Starts a forward look-up of hostName (a dotted address completes with itself).
    // Throws ESocketException for an empty name or while a look-up is pending.
    void DnsLookup(const QString& hostName);
    // Starts a reverse look-up of a dotted IPv4 or an IPv6 address. Throws
    // ESocketException for anything else or while a look-up is pending.
    void ReverseDnsLookup(const QString& address);
    // Cancels the pending look-up; it then completes with ErrInterrupted and no results.
    // Nothing happens when none is pending.
    void CancelDnsLookup();
    // True from the start of a look-up until its DnsLookupDone has been delivered.
    bool Pending() const;

    // Results of the last completed look-up: every address (forward) or the name and
    // its aliases (reverse); empty after a failure.
    QStringList DnsResultList() const;
    QString DnsResult() const; // the first result, or empty
    // Why the last look-up failed, in words (empty after success).
    QString ErrorText() const;

signals:
    void DnsLookupDone(int error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
