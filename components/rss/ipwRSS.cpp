#include "components/rss/ipwRSS.h"

#include "components/http/HttpClient.h"
#include "platform/Wait.h"

#include <QThread>
#include <exception>

#include <algorithm>
#include <limits>

void TipwRSS::GetFeed(const QString& url) {
    if (busy)
        throw EipwRSS(EipwRSS::ErrBusy, QStringLiteral("Component is busy"));
    busy = true;
    struct NotBusy {
        bool& flag;
        ~NotBusy() { flag = false; }
    } notBusy{busy}; // until the document is parsed, also on failure
    THttpRequest request;
    request.Url = url.trimmed();
    request.User = User;
    request.Password = Password;
    // Seconds to milliseconds without overflow; no time-out at all is not offered.
    request.TimeoutMs = int(std::clamp<qint64>(qint64(Timeout) * 1000, 0, std::numeric_limits<int>::max()));
    request.MaxBody = MaxFeedSize;
    request.MaxRedirects = FollowRedirects == frAlways ? MaxFeedRedirects : 0;
    request.AcceptCompressed = true;
    THttpClient client;
    active = &client;
    const THttpResult result = client.Run(request);
    active = nullptr;
    if (result.TooLarge)
        throw EipwRSS(EipwRSS::ErrTooLarge, QStringLiteral("Feed document is too large"));
    if (result.CurlCode != 0)
        throw EipwRSS(EipwRSS::ErrTransport + result.CurlCode, result.CurlError);
    if (result.Status >= 300 || result.Status < 200)
        throw EipwRSS(int(result.Status),
                      result.Reason.isEmpty() ? QStringLiteral("HTTP error") : result.Reason);
    // A large feed takes a good part of a second to parse: that runs on a thread of its
    // own while the caller's windows keep working.
    TFeed parsed;
    std::exception_ptr error;
    TWait wait;
    QThread* worker = QThread::create([&] {
        try {
            parsed = ParseFeed(result.Body);
        } catch (...) {
            error = std::current_exception();
        }
        wait.Finish();
    });
    worker->start();
    wait.Run(); // ends early only when the program ends; the parse is bounded, so it is awaited
    worker->wait();
    delete worker;
    if (error)
        std::rethrow_exception(error);
    feed = std::move(parsed);
}

void TipwRSS::Interrupt() {
    if (active)
        active->Abort();
}

void TipwRSS::ParseDocument(const QByteArray& document) {
    feed = ParseFeed(document);
}

const TFeedItem& TipwRSS::item(int index, const char* property) const {
    if (index < 1 || index > feed.Items.size())
        throw EipwRSS(EipwRSS::ErrIndex,
                      QStringLiteral("Invalid array index value for ") + QLatin1String(property));
    return feed.Items[index - 1];
}

QString TipwRSS::ItemTitle(int index) const {
    return item(index, "ItemTitle").Title;
}
QString TipwRSS::ItemPubDate(int index) const {
    return item(index, "ItemPubDate").PubDate;
}
QString TipwRSS::ItemLink(int index) const {
    return item(index, "ItemLink").Link;
}
