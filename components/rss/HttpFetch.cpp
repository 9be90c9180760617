/*
 * Performs one HTTP or HTTPS GET with libcurl on a worker thread while the calling thread waits in
 * TWait. A Transfer links the request, the caller's abort flag and the result being filled. The
 * body, header and progress callbacks all receive it, and the result is copied out only after the
 * worker has been joined.
 */
#include "components/rss/HttpFetch.h"

#include "platform/Wait.h"

#include <QMetaObject>
#include <curl/curl.h>
#include <thread>

namespace {

struct Transfer {
    const THttpRequest* request;
    const std::atomic<bool>* abort;
    THttpResult result;
    std::atomic<bool> cut{false}; // the waiting loop ended early (the program is quitting)
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Refusing a chunk that would pass MaxBody makes curl stop with a write error. For example,
    // with MaxBody 1000 and 900 bytes held, a 200-byte chunk sets TooLarge. A MaxBody of 0 means
    // no bound.
    if (t->request->MaxBody > 0 && t->result.Body.size() + qsizetype(n) > t->request->MaxBody) {
        t->result.TooLarge = true;
        return 0;
    }
    t->result.Body.append(data, qsizetype(n));
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 404 Not Found": a new response starts (after a 100 Continue, say).
        const QList<QByteArray> parts = line.split(' ');
        // The reason is whatever follows the version and the status. In the example the offset is
        // 8 + 3 + 2 = 13, which gives "Not Found". A status line with no reason clears it, so the
        // last response's line wins.
        t->result.Reason =
            parts.size() > 2 ? QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2))
                             : QString();
    }
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // Returning 1 makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which is reported as
    // Aborted.
    return t->cut.load() || (t->abort && t->abort->load()) ? 1 : 0;
}

void run(Transfer& t) {
    // Because it is a function-local static, curl's global set-up runs once, on the first
    // transfer.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    Q_UNUSED(initialised);
    CURL* curl = curl_easy_init();
    if (!curl) {
        t.result.CurlCode = CURLE_FAILED_INIT;
        t.result.CurlError = QStringLiteral("Could not start the HTTP client");
        return;
    }
    const THttpRequest& rq = *t.request;
    const QByteArray url = rq.Url.toUtf8();
    const QByteArray user = rq.User.toUtf8();
    const QByteArray password = rq.Password.toUtf8();
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, rq.FollowRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(rq.TimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An empty string offers every encoding curl supports, and curl decodes the body before onBody
    // sees it.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Progress reports are off unless this is set, and without them onProgress is never called and
    // neither flag can stop the transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (!rq.UserAgent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, rq.UserAgent.constData());
    if (!rq.User.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    t.result.Status = status;
    t.result.ContentType = type ? QByteArray(type) : QByteArray();
    t.result.CurlCode = int(code);
    t.result.Aborted = code == CURLE_ABORTED_BY_CALLBACK;
    if (code != CURLE_OK)
        t.result.CurlError = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
    curl_easy_cleanup(curl);
}

} // namespace

THttpResult HttpGetWaiting(const THttpRequest& request, const std::atomic<bool>* abort) {
    Transfer t{&request, abort, {}};
    TWait wait;
    std::thread worker([&] {
        run(t);
        wait.Finish();
    });
    // The worker is still joined after cut is set, so t and its result stay valid until the
    // transfer has ended.
    if (wait.Run() != TWait::Done)
        t.cut = true; // the program is ending: the transfer stops at its next progress report
    worker.join();
    return t.result;
}
