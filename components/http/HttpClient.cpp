/*
 * Runs one HTTP or HTTPS request at a time through a libcurl multi handle that the Qt event loop
 * drives, so no call blocks. Start configures an easy handle. libcurl then asks for sockets and
 * time-outs through onSocket and onTimer, which become socket notifiers and a single-shot timer
 * that call drive. The libcurl callbacks only record header lines, body bytes and progress in
 * Private. drive emits HeaderData and Progress afterwards, and finish fills the result, settles
 * any ".part" file and queues RequestDone. Run wraps Start in a local wait for callers that want a
 * blocking call.
 */
#include "components/http/HttpClient.h"

#include "platform/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <curl/curl.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

// Holds the state of the current request. Start resets it, release frees the libcurl handles and
// any ".part" file, and busy stays true until the queued RequestDone runs.
struct THttpClient::Private {
    THttpClient* q;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    THttpRequest request;
    THttpResult result;
    // Handed to libcurl as CURLOPT_ERRORBUFFER and cleared in configure, so an empty buffer makes
    // finish fall back to curl_easy_strerror.
    char error[CURL_ERROR_SIZE] = {};
    bool busy = false;          // until RequestDone is delivered
    quint64 number = 0;         // of the current request; tells stale completions apart
    bool stoppedAtBody = false; // the write callback ended the transfer on purpose
    bool headersTooLarge = false;
    // Only Start resets these two counters, so they add up the headers of every response in a
    // redirect chain, not just the last one.
    qsizetype headerBytes = 0;
    int headerLines = 0;
    QList<QString> lines; // header lines received, not yet delivered
    std::unique_ptr<QFile> file; // the ".part" file of SaveTo while the request runs
    QString partPath;
    bool writeFailed = false;
    qint64 progressDone = 0, progressTotal = 0;
    bool progressChanged = false; // not yet delivered

    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    // Keyed by socket descriptor; onSocket drops an entry once neither of its notifiers is left.
    QHash<int, Watch> watches;
    QTimer timer; // libcurl's time-outs and its first kick

    explicit Private(THttpClient* owner) : q(owner) {
        static std::once_flag once;
        // curl_global_init runs once per process, however many clients are created.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Private::onSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Private::onTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        timer.setSingleShot(true);
        // A time-out is handed back to libcurl as CURL_SOCKET_TIMEOUT, so it can expire or retry
        // whatever is due.
        QObject::connect(&timer, &QTimer::timeout, q, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
    }

    ~Private() {
        // The easy handle is removed and freed while the multi handle still exists.
        release();
        curl_multi_cleanup(multi);
    }

    // --- libcurl callbacks (no signals are emitted from inside libcurl) ---

    static int onSocket(CURL*, curl_socket_t fd, int what, void* user, void*) {
        auto* self = static_cast<Private*>(user);
        Watch& w = self->watches[int(fd)];
        const bool remove = what == CURL_POLL_REMOVE;
        self->watch(w.read, fd, QSocketNotifier::Read, !remove && (what & CURL_POLL_IN));
        self->watch(w.write, fd, QSocketNotifier::Write, !remove && (what & CURL_POLL_OUT));
        if (!w.read && !w.write)
            self->watches.remove(int(fd));
        return 0;
    }

    // A negative delay means libcurl needs no timer. A zero delay fires from the event loop at
    // once, which is what starts the exchange after Start.
    static int onTimer(CURLM*, long ms, void* user) {
        auto* self = static_cast<Private*>(user);
        if (ms < 0)
            self->timer.stop();
        else
            self->timer.start(int(ms));
        return 0;
    }

    // Returning a count other than n makes libcurl end the transfer with an error; headersTooLarge
    // lets finish report the real cause. For "HTTP/1.1 404 Not Found" first is 8 and second is 12,
    // so Reason becomes "Not Found". For "HTTP/2 200" there is no second space, so Reason becomes
    // empty. Each new status line overwrites Reason, so after redirects it holds the last
    // response's reason.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Private*>(user);
        const size_t n = size * count;
        self->headerBytes += qsizetype(n);
        if (self->headerBytes > MaxHeaderBytes || self->headerLines >= MaxHeaderLines) {
            self->headersTooLarge = true;
            return 0;
        }
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        // Blank lines are accepted in full but not counted or queued.
        if (line.isEmpty())
            return n; // the end of one response's headers
        ++self->headerLines;
        if (line.startsWith("HTTP/")) {
            // "HTTP/1.1 404 Not Found": a new response starts.
            const int first = line.indexOf(' ');
            const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
            self->result.Reason =
                second < 0 ? QString() : QString::fromLatin1(line.mid(second + 1));
        }
        self->lines << QString::fromLatin1(line);
        return n;
    }

    // Returning 0 ends the transfer with CURLE_WRITE_ERROR. With MaxBody 1000, BodyBytes 900 and a
    // 200-byte chunk, 1100 exceeds the limit, so TooLarge is set and none of that chunk is kept.
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Private*>(user);
        const size_t n = size * count;
        if (self->request.StopAtFirstBodyByte) {
            self->stoppedAtBody = true;
            return 0;
        }
        if (self->result.BodyBytes + qint64(n) > qint64(self->request.MaxBody)) {
            self->result.TooLarge = true;
            return 0;
        }
        if (self->file) {
            // A short write sets writeFailed; settleFile then reports it and removes the ".part"
            // file.
            if (self->file->write(data, qint64(n)) != qint64(n)) {
                self->writeFailed = true;
                return 0;
            }
        } else {
            self->result.Body.append(data, qsizetype(n));
        }
        self->result.BodyBytes += qint64(n);
        return n;
    }

    // Only the download figures are kept. Several calls between two drive runs collapse into one
    // Progress signal, and returning 0 lets the transfer go on.
    static int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* self = static_cast<Private*>(user);
        if (qint64(now) != self->progressDone || qint64(total) != self->progressTotal) {
            self->progressDone = qint64(now);
            self->progressTotal = qint64(total);
            self->progressChanged = true;
        }
        return 0;
    }

    // --- event loop side ---

    void watch(QSocketNotifier*& notifier, curl_socket_t fd, QSocketNotifier::Type type, bool on) {
        if (on && !notifier) {
            notifier = new QSocketNotifier(qintptr(fd), type, q);
            const int mask = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            QObject::connect(notifier, &QSocketNotifier::activated, q,
                             [this, fd, mask] { drive(fd, mask); });
        } else if (!on && notifier) {
            // This may run inside the notifier's own signal: retire it, delete it later.
            notifier->setEnabled(false);
            notifier->deleteLater();
            notifier = nullptr;
        }
    }

    // Lets libcurl work on a socket (or its time-outs), then hands out what came.
    void drive(curl_socket_t fd, int mask) {
        if (!easy)
            return;
        int running = 0;
        curl_multi_socket_action(multi, fd, mask, &running);
        const quint64 me = number;
        QPointer<THttpClient> guard(q);
        while (!lines.isEmpty() && easy && number == me) {
            const QString line = lines.takeFirst();
            emit q->HeaderData(line);
            if (!guard)
                return;
        }
        if (!easy || number != me)
            return; // aborted by a handler of the header lines
        if (progressChanged) {
            progressChanged = false;
            emit q->Progress(progressDone, progressTotal);
            if (!guard || !easy || number != me)
                return; // aborted by a handler of the progress
        }
        int left = 0;
        // Only the completion of the current easy handle counts. finish frees that handle, so the
        // loop must not go on after it.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                finish(message->data.result);
                return;
            }
        }
    }

    // Status, content type and the unmet-condition flag are read here because release destroys the
    // easy handle.
    void finish(CURLcode code) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const char* type = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
        long unmet = 0;
        curl_easy_getinfo(easy, CURLINFO_CONDITION_UNMET, &unmet);
        result.Status = status;
        result.ContentType = type ? QByteArray(type) : QByteArray();
        // Counted as not modified only for a conditional request, when the server answered 304 or
        // libcurl reports the time condition unmet.
        result.NotModified = request.IfModifiedSince.isValid() && (status == 304 || unmet);
        if (code == CURLE_WRITE_ERROR && stoppedAtBody)
            code = CURLE_OK;
        result.CurlCode = int(code);
        // CURLE_PARTIAL_FILE means the body ended before the announced length.
        result.CutShort = code == CURLE_PARTIAL_FILE;
        // The header limit takes precedence, because libcurl would only report a generic write
        // error for it.
        if (headersTooLarge) {
            result.CurlError = QStringLiteral("Response headers too large");
        } else if (code != CURLE_OK) {
            result.CurlError = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
        }
        if (file)
            settleFile(code == CURLE_OK && status >= 200 && status <= 299 && !result.NotModified);
        release();
        done();
    }

    // Renames the ".part" file over the target when the body is whole and accepted;
    // removes it otherwise.
    void settleFile(bool whole) {
        if (!file->flush())
            writeFailed = true;
        file->close();
        if (writeFailed) {
            result.FileError = QStringLiteral("Could not write \"%1\": %2").arg(partPath, file->errorString());
        } else if (whole) {
            result.FileError = request.CheckFile ? request.CheckFile(partPath) : QString();
            if (result.FileError.isEmpty()) {
                // rename(2) replaces an existing target in one step.
                if (std::rename(QFile::encodeName(partPath).constData(),
                                QFile::encodeName(request.SaveTo).constData()) == 0)
                    result.Saved = true;
                else
                    result.FileError = QStringLiteral("Could not store \"%1\": %2")
                                           .arg(request.SaveTo, qt_error_string(errno));
            }
        }
        // Reached on a write failure, a refusal by CheckFile, a failed rename or a body that was
        // not whole; in each case the ".part" file goes.
        if (!result.Saved)
            QFile::remove(partPath);
        file.reset();
    }

    // Queues RequestDone for the current request.
    void done() {
        // RequestDone is queued so that it never fires inside Start, Abort or drive. It is dropped
        // if the client is gone, a newer request has started, or Run has already cleared busy.
        const quint64 me = number;
        QPointer<THttpClient> guard(q);
        QMetaObject::invokeMethod(
            q,
            [this, guard, me] {
                if (!guard || me != number || !busy)
                    return;
                busy = false;
                emit q->RequestDone();
            },
            Qt::QueuedConnection);
    }

    // Each step checks before it frees, so a second call finds nothing left to free.
    void release() {
        if (easy) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (headerList) {
            curl_slist_free_all(headerList);
            headerList = nullptr;
        }
        lines.clear();
        timer.stop();
        if (file) { // ended before it was whole: nothing of it stays
            file->close();
            QFile::remove(partPath);
            file.reset();
        }
    }

    // Both the first request and any redirects are limited to http and https. With no TimeoutMs
    // the whole request may take 60000 ms.
    void configure() {
        const THttpRequest& rq = request;
        error[0] = 0;
        const QByteArray url = rq.Url.trimmed().toUtf8();
        curl_easy_setopt(easy, CURLOPT_URL, url.constData()); // libcurl keeps copies of strings
        curl_easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, rq.MaxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(rq.MaxRedirects));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(rq.TimeoutMs > 0 ? rq.TimeoutMs : 60000));
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_NOBODY, rq.Head ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (rq.Http10)
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        if (rq.AcceptCompressed)
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        if (rq.NoProxy)
            curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        // StallTimeoutMs limits the connect phase and also sets a low-speed window: below 1 byte
        // per second for the rounded-up number of seconds ends the transfer. 2500 ms gives 3
        // seconds, and 200 ms gives 1 second.
        if (rq.StallTimeoutMs > 0) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(rq.StallTimeoutMs));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (rq.StallTimeoutMs + 999) / 1000)));
        }
        if (rq.IfModifiedSince.isValid()) {
            curl_easy_setopt(easy, CURLOPT_TIMECONDITION, long(CURL_TIMECOND_IFMODSINCE));
            curl_easy_setopt(easy, CURLOPT_TIMEVALUE_LARGE, curl_off_t(rq.IfModifiedSince.toSecsSinceEpoch()));
        }
        if (!rq.UserAgent.isEmpty())
            curl_easy_setopt(easy, CURLOPT_USERAGENT, rq.UserAgent.constData());
        // Each entry is a whole header line. libcurl reads the list during the transfer, so it
        // lives in headerList until release.
        for (const QByteArray& line : rq.Headers)
            headerList = curl_slist_append(headerList, line.constData());
        if (headerList)
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        if (!rq.User.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(easy, CURLOPT_USERNAME, rq.User.toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, rq.Password.toUtf8().constData());
        }
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Private::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Private::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Private::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    }
};

THttpClient::THttpClient(QObject* parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

THttpClient::~THttpClient() = default;

// Throws only when busy. Other failures before the transfer are reported through the result and a
// queued RequestDone. Incrementing number makes any RequestDone still queued for an earlier
// request be dropped.
void THttpClient::Start(const THttpRequest& request) {
    if (d->busy)
        throw EHttpClient(QStringLiteral("HTTP client is busy"));
    d->request = request;
    d->result = THttpResult();
    d->stoppedAtBody = false;
    d->headersTooLarge = false;
    d->headerBytes = 0;
    d->headerLines = 0;
    d->lines.clear();
    d->writeFailed = false;
    d->progressDone = d->progressTotal = 0;
    d->progressChanged = false;
    d->busy = true;
    ++d->number;
    if (!request.SaveTo.isEmpty()) {
        // A fresh file: whatever is at the ".part" name (a link included) goes first.
        d->partPath = request.SaveTo + QStringLiteral(".part");
        QFile::remove(d->partPath);
        d->file = std::make_unique<QFile>(d->partPath);
        // NewOnly makes the open fail if something is at the path again after the removal.
        if (!d->file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            d->result.FileError =
                QStringLiteral("Could not write \"%1\": %2").arg(d->partPath, d->file->errorString());
            d->file.reset();
            // A ".part" file that cannot be created is reported like a libcurl write error,
            // carrying the file message.
            d->result.CurlCode = CURLE_WRITE_ERROR;
            d->result.CurlError = d->result.FileError;
            d->done();
            return;
        }
    }
    d->easy = curl_easy_init();
    if (!d->easy) {
        d->result.CurlCode = CURLE_FAILED_INIT;
        d->result.CurlError = QStringLiteral("Could not start the HTTP client");
        d->release();
        d->done();
        return;
    }
    d->configure();
    // libcurl asks for a zero time-out here; the exchange starts from the event loop.
    curl_multi_add_handle(d->multi, d->easy);
}

// release deletes any ".part" file, and the result reports the request as aborted through a queued
// RequestDone.
void THttpClient::Abort() {
    if (!d->busy || !d->easy)
        return; // not running, or already ended and its RequestDone on the way
    d->release();
    d->result.Aborted = true;
    d->result.CurlCode = CURLE_ABORTED_BY_CALLBACK;
    d->result.CurlError = QStringLiteral("Request aborted");
    d->done();
}

bool THttpClient::Busy() const {
    return d->busy;
}

const THttpResult& THttpClient::Result() const {
    return d->result;
}

THttpResult THttpClient::Run(const THttpRequest& request) {
    Start(request);
    QPointer<THttpClient> self(this);
    TWait wait;
    connect(this, &THttpClient::RequestDone, &wait, [&wait] { wait.Finish(); });
    // The wait ends when the program ends; its request is not left running.
    if (d->busy)
        wait.Run();
    // The client was deleted during the wait, so d no longer exists and an aborted result is built
    // instead.
    if (!self) {
        THttpResult gone;
        gone.Aborted = true;
        gone.CurlCode = CURLE_ABORTED_BY_CALLBACK;
        gone.CurlError = QStringLiteral("Request aborted");
        return gone;
    }
    // The wait ended while the request still ran. It is aborted, and busy and the number are
    // changed so that the RequestDone queued by Abort finds nothing to deliver.
    if (d->busy) {
        Abort();
        d->busy = false; // its queued RequestDone is dropped: nobody waits any more
        ++d->number;
    }
    return d->result;
}
