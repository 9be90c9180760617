#include "components/downloader/CrawlWorker.h"

#include "platform/Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <curl/curl.h>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace {

constexpr int MaxRedirectHops = 5;
constexpr qsizetype MaxResourceSize = 256 * 1024 * 1024;

// A stored body on its way to its file: written to a temporary file in the same folder,
// which is renamed into place once it is on disk. A small body is only held until it is
// complete, so that its file is created and written beside the transfers, by the thread
// that places the files. The temporary file is removed unless it was renamed.
struct PartFile {
    static constexpr qsizetype MaxHeld = 64 * 1024;
    QFile file;
    QString target;
    QByteArray held; // the body so far, while it is small and no file is made
    bool created = false;
    bool placed = false;
    explicit PartFile(const QString& path) : target(path) {}
    // Creates the temporary file, with the permissions a new file gets.
    bool create() {
        const QString folder = QFileInfo(target).absolutePath();
        for (int attempt = 0; attempt < 8; ++attempt) {
            file.setFileName(folder + QStringLiteral("/.grab-%1.part")
                                          .arg(QRandomGenerator::global()->generate64(), 16, 16,
                                               QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return created = true;
        }
        return false;
    }
    bool write(const char* data, qint64 n) {
        if (!created && held.size() + n <= MaxHeld) {
            held.append(data, qsizetype(n));
            return true;
        }
        return writeHeld() && file.write(data, n) == n;
    }
    bool writeHeld() {
        if (!created && !create())
            return false;
        if (!held.isEmpty() && file.write(held) != held.size())
            return false;
        held = QByteArray();
        return true;
    }
    // The body is complete: all of it in the temporary file, which is closed.
    bool finish() {
        if (!writeHeld() || !file.flush())
            return false;
        file.close();
        return true;
    }
    ~PartFile() {
        if (created && !placed) {
            file.close();
            QFile::remove(file.fileName());
        }
    }
};

std::filesystem::path FsPath(const QString& path) {
#if defined(Q_OS_WIN)
    return std::filesystem::path(path.toStdU16String());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Makes the bodies of a batch durable with one request to the system where it can (the
// file system's sync: one journal commit for the whole batch instead of one per file),
// else file by file. Their data is on disk before any of them takes its name.
bool SyncBatch(const QString& folder, const std::vector<std::unique_ptr<PartFile>>& parts) {
#if defined(Q_OS_LINUX)
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const bool ok = ::syncfs(fd) == 0;
        ::close(fd);
        if (ok)
            return true;
    }
#else
    Q_UNUSED(folder);
#endif
    bool ok = true;
    for (const auto& part : parts) {
        if (!part->created)
            continue; // not written: it is not placed either
        QFile f(part->file.fileName());
        if (!f.open(QIODevice::ReadWrite)) {
            ok = false;
            continue;
        }
#if defined(Q_OS_WIN)
        ok = ::_commit(f.handle()) == 0 && ok;
#else
        ok = ::fsync(f.handle()) == 0 && ok;
#endif
    }
    return ok;
}

// One address being fetched. A body that is stored streams to its file as it arrives;
// only the beginning of an HTML page (what is scanned for links) is kept in memory.
struct Job {
    TclDownLoadItem item;
    QByteArray request; // address asked for now (changes when a redirect is followed)
    int tries = 0;
    int hops = 0;
    qint64 notBefore = 0;
    CURL* easy = nullptr;
    const TCrawlSettings* settings = nullptr;
    QSet<QString>* folders = nullptr; // folders of the grab known to exist
    bool decided = false; // status and type were looked at
    bool skipped = false; // not stored: the transfer was ended on purpose
    bool html = false; // an HTML page whose links can still become items: it is scanned
    qint64 received = 0;
    QByteArray page; // the start of an HTML body, for the link scan
    std::unique_ptr<PartFile> file;
    QString writeError;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    void reset() {
        decided = skipped = html = tooLarge = false;
        received = 0;
        page.clear();
        file.reset(); // an unfinished file is discarded, the old one stays
        writeError.clear();
        error[0] = 0;
    }
};

// Called with the settings once the response's headers are in: whether the body is
// stored, and where. A redirect's body and a body not stored are not read at all.
void decide(Job& job, const TCrawlSettings& s, QSet<QString>& folders) {
    job.decided = true;
    long status = 0;
    const char* type = nullptr;
    const char* redirect = nullptr;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(job.easy, CURLINFO_CONTENT_TYPE, &type);
    curl_easy_getinfo(job.easy, CURLINFO_REDIRECT_URL, &redirect);
    const QString contentType = type ? QString::fromLatin1(type) : QString();
    if ((status >= 300 && status < 400 && redirect && *redirect) ||
        !ShouldStore(s.Options, status, contentType) || job.item.LocalFile.isEmpty()) {
        job.skipped = true;
        return;
    }
    // A page on the deepest level is stored but not scanned: its links would be too deep.
    job.html = contentType.contains(QLatin1String("html"), Qt::CaseInsensitive) &&
               (s.MaxNestLevel == 0 || job.item.NestLevel + 1 < s.MaxNestLevel);
    // Folders made once per grab (a folder removed meanwhile shows as a write error).
    const QString folder = QFileInfo(job.item.LocalFile).absolutePath();
    if (!folders.contains(folder)) {
        if (!QDir().mkpath(folder)) {
            job.writeError =
                QStringLiteral("Cannot create the folder of \"%1\"").arg(job.item.LocalFile);
            return;
        }
        folders.insert(folder);
    }
    job.file = std::make_unique<PartFile>(job.item.LocalFile);
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    Job* job = static_cast<Job*>(user);
    const size_t n = size * count;
    if (!job->decided)
        decide(*job, *job->settings, *job->folders);
    if (job->skipped || !job->writeError.isEmpty())
        return 0;
    job->received += qint64(n);
    if (job->received > MaxResourceSize) {
        job->tooLarge = true;
        return 0;
    }
    if (job->html && job->page.size() < MaxScannedHtml)
        job->page.append(data, qMin(qsizetype(n), MaxScannedHtml - job->page.size()));
    if (job->file && !job->file->write(data, qint64(n))) {
        job->writeError = QStringLiteral("Cannot write \"%1\": %2")
                              .arg(job->item.LocalFile, job->file->file.errorString());
        job->file.reset();
        return 0;
    }
    return n;
}

// Failures worth another try; a malformed address or a refused protocol is not.
bool retryable(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return true;
    default:
        return false;
    }
}

} // namespace

struct TCrawlWorker::Private {
    TCrawlSettings s;
    std::function<void(const TclDownLoadItem&)> completed;
    std::function<void()> finished;
    std::atomic<bool> stop{false};
    std::mutex callbackLock; // held while a callback runs and while stopping
    std::mutex multiLock;
    CURLM* multi = nullptr;
    std::thread thread;

    // Worker-thread state.
    QUrl root;
    QSet<QString> seen;
    QSet<QString> claimed; // local files given to items of this grab (lower-cased)
    std::deque<std::unique_ptr<Job>> pending;
    std::map<CURL*, std::unique_ptr<Job>> running;
    QElapsedTimer clock;
    QSet<QString> folders; // folders made by this grab
    // Stored bodies are synced to disk and renamed into place beside the transfers, in
    // batches: whatever finished while the last batch was synced forms the next one.
    QThreadPool writers;
    std::mutex placeLock;
    std::vector<std::pair<TclDownLoadItem, std::unique_ptr<PartFile>>> toPlace;
    bool placing = false;
    QThreadPool filers;        // the placing thread's helpers
    qsizetype heldWaiting = 0; // bytes of bodies held for the placing thread
    static constexpr qsizetype MaxHeldWaiting = 16 * 1024 * 1024;
    void place();

    void report(const TclDownLoadItem& item) {
        std::lock_guard lock(callbackLock);
        if (!stop)
            completed(item);
    }
    void run();
    void addRoot();
    void start(std::unique_ptr<Job> job);
    void done(CURL* easy, CURLcode code);
    void store(Job& job, const QByteArray& effectiveUrl);
    void queueLinks(const TclDownLoadItem& item, const QList<QString>& links,
                    const QByteArray& effectiveUrl);
    // Pages are scanned for links on threads of their own, beside the transfers; the
    // links come back to the crawl's thread, which queues them.
    struct Scanned {
        TclDownLoadItem item;
        QByteArray effectiveUrl;
        QList<QString> links;
    };
    QThreadPool scanners;
    std::mutex scannedLock;
    std::vector<Scanned> scanned;
    int scanning = 0; // pages handed to the scanners and not yet taken back
    void scan(const TclDownLoadItem& item, QByteArray page, const QByteArray& effectiveUrl);
    void takeScanned();
    bool idle() const { return running.empty() && pending.empty() && scanning == 0; }
    QString localFile(const QString& url) {
        return ClaimLocalFile(claimed, LocalFileFor(s.LocalFolder, url));
    }
};

void TCrawlWorker::Private::addRoot() {
    QString text = s.RootUrl.trimmed();
    if (!text.isEmpty() && !text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    root = QUrl(text);
    auto job = std::make_unique<Job>();
    const QString address = root.isValid() ? root.toString(QUrl::FullyEncoded) : text;
    job->item.RequestURL = address;
    job->item.URL = address.toLower();
    job->item.LocalFile = localFile(job->item.URL);
    job->request = address.toUtf8();
    seen.insert(job->item.URL);
    pending.push_back(std::move(job));
}

void TCrawlWorker::Private::start(std::unique_ptr<Job> job) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        job->item.ErrorText = QStringLiteral("Could not start the HTTP client");
        report(job->item);
        return;
    }
    job->reset();
    job->easy = easy;
    job->settings = &s;
    job->folders = &folders;
    ++job->tries;
    curl_easy_setopt(easy, CURLOPT_URL, job->request.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, s.Agent.constData());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(s.TimeOut));
    // No progress for the time-out ends the try.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(qMax(1, s.TimeOut / 1000)));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->error);
    curl_multi_add_handle(multi, easy);
    running.emplace(easy, std::move(job));
}

void TCrawlWorker::Private::done(CURL* easy, CURLcode code) {
    auto node = running.extract(easy);
    std::unique_ptr<Job> job = std::move(node.mapped());
    long status = 0;
    const char* type = nullptr;
    const char* effective = nullptr;
    const char* redirect = nullptr;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect);
    const QByteArray effectiveUrl = effective ? QByteArray(effective) : job->request;
    const QByteArray redirectUrl = redirect ? QByteArray(redirect) : QByteArray();
    job->item.StatusCode = status;
    job->item.ContentType = type ? QString::fromLatin1(type) : QString();
    // A body never written to (an empty one) is looked at now.
    if (!job->decided && code == CURLE_OK)
        decide(*job, s, folders);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    job->easy = nullptr;
    // Ended on purpose: the body was not wanted.
    if (code == CURLE_WRITE_ERROR && job->skipped)
        code = CURLE_OK;

    if (code == CURLE_WRITE_ERROR && !job->writeError.isEmpty()) {
        job->item.ErrorText = job->writeError;
        job->file.reset();
        report(job->item);
        return;
    }
    if (code != CURLE_OK) {
        if (retryable(code) && job->tries < s.TryCount) {
            job->notBefore = clock.elapsed() + s.ReconnectAfter;
            pending.push_back(std::move(job));
            return;
        }
        job->item.ErrorText =
            job->tooLarge
                ? QStringLiteral("The resource is too large")
                : QString::fromUtf8(job->error[0] ? job->error : curl_easy_strerror(code));
        report(job->item);
        return;
    }
    if (status >= 300 && status < 400 && !redirectUrl.isEmpty()) {
        const QUrl target(QString::fromUtf8(redirectUrl));
        if (job->hops < MaxRedirectHops && FollowRedirect(target, root)) {
            // Asked for again at the new address; the local file stays the one of the item.
            ++job->hops;
            job->tries = 0;
            job->request = target.toString(QUrl::FullyEncoded).toUtf8();
            pending.push_front(std::move(job));
            return;
        }
        job->item.ErrorText =
            QStringLiteral("Redirect to %1 not followed").arg(QString::fromUtf8(redirectUrl));
        report(job->item);
        return;
    }
    store(*job, effectiveUrl);
}

// Stores the resource when it qualifies and queues the links of a stored page. The item
// is reported once its file is written.
void TCrawlWorker::Private::store(Job& job, const QByteArray& effectiveUrl) {
    TclDownLoadItem& item = job.item;
    if (stop || job.skipped) {
        report(item);
        return;
    }
    if (item.LocalFile.isEmpty()) {
        item.ErrorText = QStringLiteral("No safe local name for this address");
        report(item);
        return;
    }
    if (!job.writeError.isEmpty() || !job.file) {
        item.ErrorText =
            job.writeError.isEmpty() ? QStringLiteral("Nothing was written") : job.writeError;
        report(item);
        return;
    }
    if (job.html)
        scan(item, std::move(job.page), effectiveUrl);
    job.page.clear();
    // Small bodies are written by the placing thread, up to a bound on what waits there.
    bool writeHere = false;
    {
        std::lock_guard lock(placeLock);
        writeHere = heldWaiting + job.file->held.size() > MaxHeldWaiting;
    }
    if (writeHere && !job.file->finish()) {
        item.ErrorText = QStringLiteral("Cannot write \"%1\": %2")
                             .arg(item.LocalFile, job.file->file.errorString());
        job.file.reset();
        report(item);
        return;
    }
    std::lock_guard lock(placeLock);
    heldWaiting += job.file->held.size();
    toPlace.emplace_back(item, std::move(job.file));
    if (!placing) {
        placing = true;
        writers.start([this] { place(); });
    }
}

// Syncs and renames what has finished, batch after batch, until nothing is left; each
// item is reported once its file is in place.
void TCrawlWorker::Private::place() {
    for (;;) {
        std::vector<std::pair<TclDownLoadItem, std::unique_ptr<PartFile>>> batch;
        {
            std::lock_guard lock(placeLock);
            if (toPlace.empty()) {
                placing = false;
                return;
            }
            batch.swap(toPlace);
        }
        std::vector<std::unique_ptr<PartFile>> parts;
        qsizetype held = 0;
        for (auto& entry : batch) {
            held += entry.second->held.size();
            parts.push_back(std::move(entry.second));
        }
        // The files are created and written on several threads: making a file is mostly
        // the file system's work, which runs side by side.
        std::vector<char> written(parts.size(), 0);
        for (size_t i = 0; i < parts.size(); ++i)
            filers.start([&parts, &written, i] { written[i] = parts[i]->finish(); });
        filers.waitForDone();
        {
            std::lock_guard lock(placeLock);
            heldWaiting -= held;
        }
        const bool synced = SyncBatch(s.LocalFolder, parts);
        for (size_t i = 0; i < batch.size(); ++i) {
            TclDownLoadItem& item = batch[i].first;
            PartFile& part = *parts[i];
            if (!written[i]) {
                item.ErrorText = QStringLiteral("Cannot write \"%1\": %2").arg(item.LocalFile, part.file.errorString());
                report(item);
                continue;
            }
            std::error_code error;
            if (synced)
                std::filesystem::rename(FsPath(part.file.fileName()), FsPath(part.target), error);
            if (synced && !error) {
                part.placed = true;
                item.Stored = true;
            } else {
                item.ErrorText = QStringLiteral("Cannot write \"%1\": %2")
                                     .arg(item.LocalFile, synced ? QString::fromLocal8Bit(error.message())
                                                                 : QStringLiteral("the data did not reach the disk"));
            }
            report(item);
        }
    }
}

void TCrawlWorker::Private::scan(const TclDownLoadItem& item, QByteArray page,
                                 const QByteArray& effectiveUrl) {
    ++scanning;
    scanners.start([this, item, page = std::move(page), effectiveUrl] {
        QList<QString> links = ExtractLinks(page);
        std::lock_guard lock(scannedLock);
        scanned.push_back({item, effectiveUrl, std::move(links)});
        curl_multi_wakeup(multi); // the crawl's thread waits for this multi handle
    });
}

void TCrawlWorker::Private::takeScanned() {
    std::vector<Scanned> done;
    {
        std::lock_guard lock(scannedLock);
        done.swap(scanned);
    }
    for (const Scanned& page : done) {
        --scanning;
        if (!stop)
            queueLinks(page.item, page.links, page.effectiveUrl);
    }
}

void TCrawlWorker::Private::queueLinks(const TclDownLoadItem& item, const QList<QString>& links,
                                       const QByteArray& effectiveUrl) {
    const QUrl base(QString::fromUtf8(effectiveUrl));
    for (const QString& link : links) {
        const QString text = link.trimmed();
        if (text.isEmpty())
            continue;
        const QUrl resolved = base.resolved(QUrl(text));
        if (!FollowLink(text, resolved, root, item.NestLevel, s.MaxNestLevel))
            continue;
        const QString address = resolved.toString(QUrl::FullyEncoded);
        const QString lower = address.toLower();
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        auto next = std::make_unique<Job>();
        next->item.URL = lower;
        next->item.RequestURL = address;
        next->item.NestLevel = item.NestLevel + 1;
        next->item.LocalFile = localFile(lower);
        next->request = address.toUtf8();
        pending.push_back(std::move(next));
    }
}

void TCrawlWorker::Private::run() {
    clock.start();
    addRoot();
    while (!stop) {
        takeScanned();
        const qint64 now = clock.elapsed();
        qint64 nextDue = -1;
        for (auto it = pending.begin();
             it != pending.end() && int(running.size()) < s.MaxStartedItems;) {
            if ((*it)->notBefore <= now) {
                std::unique_ptr<Job> job = std::move(*it);
                it = pending.erase(it);
                start(std::move(job));
            } else {
                nextDue = nextDue < 0 ? (*it)->notBefore : qMin(nextDue, (*it)->notBefore);
                ++it;
            }
        }
        if (idle())
            break;
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE)
                done(msg->easy_handle, msg->data.result);
        takeScanned();
        if (idle())
            break;
        // Items found meanwhile start at once when a slot is free; otherwise wait for
        // socket activity, a retry falling due, a scanned page, or Stop's wake-up.
        const bool startable = int(running.size()) < s.MaxStartedItems &&
                               std::any_of(pending.begin(), pending.end(), [&](const auto& j) {
                                   return j->notBefore <= clock.elapsed();
                               });
        if (startable)
            continue;
        const int wait =
            nextDue < 0 ? 200 : int(qBound(qint64(1), nextDue - clock.elapsed(), qint64(200)));
        curl_multi_poll(multi, nullptr, 0, wait, nullptr);
    }
    for (auto& [easy, job] : running) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    running.clear();
    pending.clear();
    scanners.waitForDone();
    writers.waitForDone();
}

TCrawlWorker::TCrawlWorker(TCrawlSettings settings,
                           std::function<void(const TclDownLoadItem&)> completed,
                           std::function<void()> finished)
    : d(std::make_shared<Private>()) {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    Q_UNUSED(initialised);
    d->s = std::move(settings);
    d->s.MaxStartedItems = qMax(1, d->s.MaxStartedItems);
    d->s.TryCount = qMax(1, d->s.TryCount);
    d->completed = std::move(completed);
    d->finished = std::move(finished);
    d->multi = curl_multi_init();
    d->writers.setMaxThreadCount(1);
    d->filers.setMaxThreadCount(4);
    d->scanners.setMaxThreadCount(2);
    d->thread = std::thread([p = d] {
        if (p->multi)
            p->run();
        {
            std::lock_guard lock(p->multiLock);
            if (p->multi)
                curl_multi_cleanup(p->multi);
            p->multi = nullptr;
        }
        std::lock_guard lock(p->callbackLock);
        if (!p->stop)
            p->finished();
    });
}

TCrawlWorker::~TCrawlWorker() {
    Stop();
}

void TCrawlWorker::Stop() {
    {
        std::lock_guard lock(d->callbackLock);
        d->stop = true;
    }
    {
        std::lock_guard lock(d->multiLock);
        if (d->multi)
            curl_multi_wakeup(d->multi);
    }
    if (d->thread.joinable())
        d->thread.detach();
}
