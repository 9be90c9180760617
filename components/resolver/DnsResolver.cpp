/*
 * Runs one c-ares look-up at a time for TDnsResolver on the owner's thread. c-ares reports the
 * sockets it wants watched through socketState, which creates or retires QSocketNotifiers. Their
 * activations and a single-shot timer feed process, which hands readiness to ares_process_fd and
 * then rearms the timer from ares_timeout. begin numbers each look-up, the c-ares callbacks carry
 * that number back, and answer keeps results only for the current number before queuing
 * DnsLookupDone through the event loop. close bumps the number and destroys the channel, so
 * callbacks belonging to the old channel are ignored.
 */
#include "components/resolver/DnsResolver.h"

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <ares.h>
#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>

namespace {

// Maps a c-ares status to the resolver's completion codes. Success gives 0, and cancellation and
// channel destruction both count as interrupted. Any status not listed falls to ErrNoRecovery.
int CompletionCode(int status) {
    switch (status) {
    case ARES_SUCCESS:
        return 0;
    case ARES_ECANCELLED:
    case ARES_EDESTRUCTION:
        return TDnsResolver::ErrInterrupted;
    case ARES_ETIMEOUT:
        return TDnsResolver::ErrTimedOut;
    case ARES_ENOTFOUND:
    case ARES_ENONAME:
        return TDnsResolver::ErrHostNotFound;
    case ARES_ENODATA:
        return TDnsResolver::ErrNoData;
    case ARES_ESERVFAIL:
    case ARES_EREFUSED:
    case ARES_ECONNREFUSED:
        return TDnsResolver::ErrTryAgain;
    default:
        return TDnsResolver::ErrNoRecovery;
    }
}

void AppendOnce(QStringList& list, const QString& entry) {
    if (!entry.isEmpty() && !list.contains(entry))
        list << entry;
}

} // namespace

// Holds the channel, the socket watches keyed by descriptor and the state of the single look-up. q
// is the owning resolver: it parents the notifiers and is the context of every connection and
// queued call, so these end with it.
struct TDnsResolver::Private {
    TDnsResolver* q;
    ares_channel channel = nullptr;
    QString initError; // why the channel could not be made
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    // One entry per descriptor c-ares is watching; an entry is removed when c-ares wants neither
    // reading nor writing on it.
    QHash<int, Watch> watches;
    QTimer timer; // c-ares's own time-outs and retries

    // One look-up at a time; its number tells a current answer from a stale one.
    quint64 current = 0;
    bool pending = false;  // until DnsLookupDone is delivered
    bool answered = false; // the c-ares callback has run
    // Completion code of the last look-up, 0 on success. The queued emission reads it at delivery
    // time, so CancelDnsLookup can still overwrite it after answer has run.
    int code = 0;
    QString errorText;
    QStringList results;

    // When the timer fires, both descriptors are ARES_SOCKET_BAD, so ares_process_fd only handles
    // c-ares time-outs and retries.
    explicit Private(TDnsResolver* owner) : q(owner) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, q,
                         [this] { process(ARES_SOCKET_BAD, ARES_SOCKET_BAD); });
    }

    // close runs while the watches and the timer are still alive, so anything c-ares calls back
    // during destruction finds them intact.
    ~Private() { close(); }

    // With no server, the system configuration applies. With a server, lookups "b" means DNS only
    // (no hosts file), search is turned off and no domains are given. On failure, channel stays
    // null and initError keeps the c-ares message, which begin later puts into its exception.
    void open(const QString& server, quint16 port) {
        static std::once_flag once;
        // ares_library_init must run before any channel exists; call_once runs it once per
        // process, even with several resolvers.
        std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
        ares_options options{};
        int mask = ARES_OPT_SOCK_STATE_CB;
        options.sock_state_cb = &Private::socketState;
        options.sock_state_cb_data = this;
        // Kept as a local writable array because the option field is a char pointer.
        char lookups[] = "b";
        if (!server.isEmpty()) {
            // Only the given server: no hosts file, no search domains.
            mask |= ARES_OPT_LOOKUPS | ARES_OPT_FLAGS | ARES_OPT_DOMAINS;
            options.lookups = lookups;
            options.flags = ARES_FLAG_NOSEARCH;
            options.domains = nullptr;
            options.ndomains = 0;
        }
        const int status = ares_init_options(&channel, &options, mask);
        if (status != ARES_SUCCESS) {
            channel = nullptr;
            initError = QString::fromUtf8(ares_strerror(status));
            return;
        }
        initError.clear();
        if (!server.isEmpty()) {
            const QHostAddress address(server);
            const QString text = address.protocol() == QAbstractSocket::IPv6Protocol
                                     ? QStringLiteral("[%1]:%2").arg(address.toString()).arg(port)
                                     : QStringLiteral("%1:%2").arg(address.toString()).arg(port);
            const int set = ares_set_servers_ports_csv(channel, text.toLatin1().constData());
            // The channel stays open either way; only initError records the message.
            if (set != ARES_SUCCESS)
                initError = QString::fromUtf8(ares_strerror(set));
        }
    }

    void close() {
        // Without a channel there is nothing to tear down, so calling close again, as the
        // destructor does after UseServer, does nothing.
        if (!channel)
            return;
        // Callbacks of a look-up still running see that it is no longer current.
        ++current;
        ares_channel old = channel;
        // channel is cleared before ares_destroy so that any process or rearm reached from
        // callbacks during destruction returns at once.
        channel = nullptr;
        ares_destroy(old);
        // The notifiers are deleted directly here because no notifier signal is running at this
        // point.
        for (const Watch& w : std::as_const(watches)) {
            delete w.read;
            delete w.write;
        }
        watches.clear();
        timer.stop();
    }

    // c-ares opens, watches or closes one of its sockets.
    static void socketState(void* data, ares_socket_t fd, int readable, int writable) {
        auto* self = static_cast<Private*>(data);
        // operator[] creates an empty entry for a new descriptor. When c-ares wants neither
        // direction, watch retires both notifiers and the entry is dropped.
        Watch& w = self->watches[int(fd)];
        self->watch(w.read, fd, QSocketNotifier::Read, readable != 0);
        self->watch(w.write, fd, QSocketNotifier::Write, writable != 0);
        if (!readable && !writable)
            self->watches.remove(int(fd));
    }

    void watch(QSocketNotifier*& notifier, ares_socket_t fd, QSocketNotifier::Type type, bool on) {
        if (on && !notifier) {
            notifier = new QSocketNotifier(qintptr(fd), type, q);
            // The lambda passes the descriptor in the read or the write slot of ares_process_fd
            // and ARES_SOCKET_BAD in the other.
            QObject::connect(notifier, &QSocketNotifier::activated, q, [this, fd, type] {
                if (type == QSocketNotifier::Read)
                    process(fd, ARES_SOCKET_BAD);
                else
                    process(ARES_SOCKET_BAD, fd);
            });
        } else if (!on && notifier) {
            // This may run inside the notifier's own signal: retire it, delete it later.
            notifier->setEnabled(false);
            notifier->deleteLater();
            notifier = nullptr;
        }
    }

    void process(ares_socket_t readFd, ares_socket_t writeFd) {
        if (!channel)
            return;
        // This may run c-ares callbacks and socketState, changing watches, before the time-out is
        // recomputed.
        ares_process_fd(channel, readFd, writeFd);
        rearm();
    }

    void rearm() {
        if (!channel)
            return;
        timeval wait{};
        // ares_timeout returns null when nothing is waiting, and the timer then stops. Otherwise
        // the wait is rounded up to whole milliseconds: 1 s and 1500 µs give 1000 + 2 = 1002 ms,
        // so the timer never fires before c-ares is due.
        if (ares_timeout(channel, nullptr, &wait))
            timer.start(int(wait.tv_sec * 1000 + (wait.tv_usec + 999) / 1000));
        else
            timer.stop();
    }

    // The answer of look-up number id is in; DnsLookupDone follows through the queue.
    void answer(quint64 id, int status, QStringList list) {
        // Ignores answers carrying an old look-up number and any second answer for the current
        // one.
        if (id != current || answered)
            return;
        answered = true;
        code = CompletionCode(status);
        errorText = status == ARES_SUCCESS ? QString() : QString::fromUtf8(ares_strerror(status));
        results = status == ARES_SUCCESS ? std::move(list) : QStringList();
        // A success with no usable entry, for example nodes without an address, is reported as
        // ErrNoData with the c-ares text for ARES_ENODATA.
        if (status == ARES_SUCCESS && results.isEmpty()) {
            code = ErrNoData;
            errorText = QString::fromUtf8(ares_strerror(ARES_ENODATA));
        }
        // The signal is queued even when the answer came synchronously inside DnsLookup. The
        // guard, the id and pending drop it if the resolver is gone, the number has changed or it
        // was already delivered. pending clears only at delivery, so Pending() stays true until
        // DnsLookupDone.
        QPointer<TDnsResolver> guard(q);
        QMetaObject::invokeMethod(
            q,
            [this, guard, id] {
                if (!guard || id != current || !pending)
                    return;
                pending = false;
                emit q->DnsLookupDone(code);
            },
            Qt::QueuedConnection);
    }

    // Allocated once per call and passed to c-ares as the callback argument; each callback copies
    // it and deletes it before anything else.
    struct Query {
        Private* self;
        quint64 id;
    };

    // Collects each node's address as text, in c-ares's order and without duplicates, and frees
    // the addrinfo. ARES_EDESTRUCTION means the channel is being destroyed by close, so no answer
    // is recorded.
    static void forwardDone(void* arg, int status, int, ares_addrinfo* info) {
        const Query query = *static_cast<Query*>(arg);
        delete static_cast<Query*>(arg);
        QStringList list;
        if (status == ARES_SUCCESS && info) {
            for (const ares_addrinfo_node* n = info->nodes; n; n = n->ai_next)
                if (n->ai_addr)
                    AppendOnce(list, QHostAddress(n->ai_addr).toString());
        }
        if (info)
            ares_freeaddrinfo(info);
        if (status != ARES_EDESTRUCTION)
            query.self->answer(query.id, status, list);
    }

    // The official name comes first, then each alias, with duplicates dropped. The hostent is not
    // freed here; it stays with c-ares.
    static void reverseDone(void* arg, int status, int, hostent* host) {
        const Query query = *static_cast<Query*>(arg);
        delete static_cast<Query*>(arg);
        QStringList list;
        if (status == ARES_SUCCESS && host) {
            AppendOnce(list, QString::fromUtf8(host->h_name));
            for (char** alias = host->h_aliases; alias && *alias; ++alias)
                AppendOnce(list, QString::fromUtf8(*alias));
        }
        if (status != ARES_EDESTRUCTION)
            query.self->answer(query.id, status, list);
    }

    // Common start: refuses while pending, clears the last results, numbers the look-up.
    Query* begin() {
        // pending is checked before the channel, so a caller with a look-up in flight is told it
        // is busy. A failed open shows up here as "DNS lookup: " followed by the c-ares message.
        if (pending)
            throw ESocketException(QStringLiteral("DNS lookup: a lookup is already in progress."));
        if (!channel)
            throw ESocketException(QStringLiteral("DNS lookup: ") + initError);
        pending = true;
        answered = false;
        code = 0;
        errorText.clear();
        results.clear();
        // ++current gives the new look-up a number that no earlier callback carries.
        return new Query{this, ++current};
    }
};

// A failure to open is not thrown here; it is remembered in initError and reported by the first
// look-up.
TDnsResolver::TDnsResolver(QObject* parent) : QObject(parent), d(std::make_unique<Private>(this)) {
    d->open(QString(), 0);
}

TDnsResolver::~TDnsResolver() = default;

void TDnsResolver::UseServer(const QString& address, quint16 port) {
    if (d->pending)
        throw ESocketException(QStringLiteral("DNS lookup: a lookup is already in progress."));
    // QHostAddress does not parse host names, so only a literal IPv4 or IPv6 address passes. The
    // old channel is then closed, which also drops its watches and stops the timer.
    if (QHostAddress(address).isNull())
        throw ESocketException(QStringLiteral("DNS lookup: invalid server address."));
    d->close();
    d->open(address, port);
}

void TDnsResolver::DnsLookup(const QString& hostName) {
    // Surrounding spaces are ignored. QUrl::toAce turns " bücher.example " into
    // xn--bcher-kva.example and returns empty for a name it cannot convert, which is then rejected
    // like an empty name.
    const QString name = hostName.trimmed();
    if (name.isEmpty())
        throw ESocketException(QStringLiteral("DNS lookup: invalid host name."));
    // International names go out in their ASCII form; addresses as they are.
    QByteArray wire = QHostAddress(name).isNull() ? QUrl::toAce(name) : name.toLatin1();
    if (wire.isEmpty())
        throw ESocketException(QStringLiteral("DNS lookup: invalid host name."));
    // begin runs only after validation, so a rejected name never leaves a look-up pending.
    Private::Query* query = d->begin();
    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    // AF_UNSPEC asks for both families; ARES_AI_NOSORT keeps the order c-ares receives instead of
    // sorting the addresses.
    hints.ai_flags = ARES_AI_NOSORT;
    // May complete at once (an address, the hosts file); the answer is queued either way.
    ares_getaddrinfo(d->channel, wire.constData(), nullptr, &hints, &Private::forwardDone, query);
    // The call has already registered its sockets through socketState; rearm starts the timer for
    // the query's time-out.
    d->rearm();
}

void TDnsResolver::ReverseDnsLookup(const QString& address) {
    const QHostAddress parsed(address.trimmed());
    // Both checks are needed because a non-null QHostAddress may still be neither IPv4 nor IPv6.
    if (parsed.isNull() || (parsed.protocol() != QAbstractSocket::IPv4Protocol &&
                            parsed.protocol() != QAbstractSocket::IPv6Protocol))
        throw ESocketException(QStringLiteral("Reverse DNS lookup: invalid IP address."));
    Private::Query* query = d->begin();
    if (parsed.protocol() == QAbstractSocket::IPv4Protocol) {
        in_addr v4{};
        v4.s_addr = htonl(parsed.toIPv4Address());
        ares_gethostbyaddr(d->channel, &v4, sizeof v4, AF_INET, &Private::reverseDone, query);
    } else {
        in6_addr v6{};
        const Q_IPV6ADDR bytes = parsed.toIPv6Address();
        // Q_IPV6ADDR already holds the 16 bytes in network order, so they are copied unchanged.
        memcpy(&v6, &bytes, sizeof v6);
        ares_gethostbyaddr(d->channel, &v6, sizeof v6, AF_INET6, &Private::reverseDone, query);
    }
    d->rearm();
}

void TDnsResolver::CancelDnsLookup() {
    if (!d->pending)
        return;
    // ares_cancel makes c-ares call the pending callback with ARES_ECANCELLED, so answer runs and
    // queues the completion. The fields are then forced to the interrupted values, overwriting
    // even a success that was answered but not yet delivered, because the queued emission reads
    // them at delivery.
    if (d->channel && !d->answered)
        ares_cancel(d->channel); // runs the callback now, which queues the completion
    // A cancelled look-up has no results, even when its answer was already in.
    d->code = ErrInterrupted;
    d->errorText = QString::fromUtf8(ares_strerror(ARES_ECANCELLED));
    d->results.clear();
    // Covers a look-up whose callback did not run during ares_cancel, so a completion is still
    // queued exactly once.
    if (!d->answered)
        d->answer(d->current, ARES_ECANCELLED, {});
    // With the query gone, the timer is recomputed or stopped.
    d->rearm();
}

bool TDnsResolver::Pending() const {
    return d->pending;
}
// The results are replaced when the answer arrives, which can be before DnsLookupDone is
// delivered.
QStringList TDnsResolver::DnsResultList() const {
    return d->results;
}
QString TDnsResolver::DnsResult() const {
    return d->results.value(0);
}
QString TDnsResolver::ErrorText() const {
    return d->errorText;
}
