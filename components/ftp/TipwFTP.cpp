#include "components/ftp/TipwFTP.h"

#include "components/ftp/FtpListParser.h"
#include "components/ftp/FtpThread.h"
#include "platform/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <curl/curl.h>
#include <functional>
#include <utility>
#include <vector>
#include <sys/select.h>
#include <sys/socket.h>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

bool HasControl(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// Names from the server: UTF-8 when the bytes are valid UTF-8, Latin-1 otherwise.
QString DecodeName(QByteArrayView bytes) {
    uchar high = 0; // no early exit: the compiler checks many bytes at a time
    for (const char c : bytes)
        high |= uchar(c);
    if (high < 0x80) // ASCII: the common case, and both decodings agree on it
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : s;
}

QString JoinPath(const QString& dir, const QString& name) {
    if (name.startsWith(u'/') || dir.isEmpty())
        return name;
    if (dir.endsWith(u'/'))
        return dir + name;
    return dir + u'/' + name;
}

// URL path for a server path: absolute paths start with %2F so that libcurl sends them
// as they are; each segment is percent-encoded.
QByteArray UrlPath(const QString& path, bool directory) {
    QByteArray out = "/";
    QString rest = path;
    if (rest.startsWith(u'/')) {
        out += "%2F";
        rest = rest.mid(1);
    }
    const QStringList parts = rest.split(u'/');
    for (int i = 0; i < parts.size(); ++i) {
        if (i)
            out += '/';
        out += QUrl::toPercentEncoding(parts[i]);
    }
    if (directory && !out.endsWith('/'))
        out += '/';
    return out;
}

// The directory in a 257 reply: "257 "/pub" is the current directory" ("" stands for ").
QString ParsePwdReply(const QString& reply) {
    const qsizetype open = reply.indexOf(u'"');
    if (open < 0)
        return {};
    QString path;
    for (qsizetype i = open + 1; i < reply.size(); ++i) {
        if (reply[i] == u'"') {
            if (i + 1 < reply.size() && reply[i + 1] == u'"') {
                path += u'"';
                ++i;
                continue;
            }
            return path;
        }
        path += reply[i];
    }
    return {};
}

} // namespace

struct TipwFTP::Impl {
    TipwFTP* owner;
    // The handle of the session, and the multi handle that drives it and keeps its
    // connection between jobs.
    CURL* curl = nullptr;
    CURLM* multi = nullptr;
    curl_socket_t controlSocket = CURL_SOCKET_BAD; // the connection kept after the last job
    bool handlesUsed = false;
    TFtpThread worker;
    bool connected = false;
    bool busy = false;
    bool forbidReuse = false;
    QString remotePath;
    std::atomic<bool> interrupted{false};
    char errbuf[CURL_ERROR_SIZE] = {};

    // State of the job in progress, touched by the worker thread while it runs.
    enum Kind { Command, List, Get, Put } kind = Command;
    int lastCode = 0;
    QString lastReply;
    bool serverClosed = false; // the server said 221: the connection is over
    QString pwdReply;
    QByteArray listBuffer;
    qsizetype listScanned = 0; // bytes of listBuffer already searched for a line end
    qint64 listTotal = 0;
    static constexpr qsizetype ListPostBytes = 32 * 1024;
    static constexpr int ListPostMs = 20;
    QByteArray listedLines; // complete lines, not yet handed to the owner's thread
    QElapsedTimer sinceListPost;
    QString listError;
    QString diskError;
    QString localDir; // folder of the download in progress
    qint64 nextSpaceCheck = 0;
    QByteArray pendingOut;  // received bytes not yet written to the download's file
    qint64 onDisk = 0;      // bytes written to the download's file
    qint64 writtenBack = 0; // bytes of those whose write to disk has been started
    QSaveFile* sink = nullptr;
    // Runs on the worker after a transfer that succeeded: a download's last piece is
    // written and its file synced and renamed there, not on the caller's thread.
    std::function<void()> finishOnWorker;
    bool committed = false;
    QString commitError;
    QFile* source = nullptr;
    bool sinkFailed = false;
    qint64 bytes = 0;
    qint64 bytesPosted = 0;
    QElapsedTimer sincePost;
    std::atomic<bool> started{false};

    explicit Impl(TipwFTP* o) : owner(o) {
        static CurlGlobal global;
        OpenHandles();
    }
    ~Impl() { CloseHandles(); }

    void OpenHandles() {
        curl = curl_easy_init();
        multi = curl_multi_init();
        handlesUsed = false;
    }

    // Fresh handles for a new session, unless these have not run a job yet.
    void RenewHandles() {
        if (!handlesUsed)
            return;
        CloseHandles();
        OpenHandles();
    }

    // Ends the session's handles. A connection still open is sent QUIT but the reply is
    // not waited for: this runs on the caller's thread (a window closing, the program
    // ending, a new log-on), and a server that does not answer would hold it for the
    // whole time-out.
    void CloseHandles() {
        if (controlSocket != CURL_SOCKET_BAD) {
            (void)::send(controlSocket, "QUIT\r\n", 6, MSG_DONTWAIT | MSG_NOSIGNAL);
            ::shutdown(controlSocket, SHUT_RDWR); // libcurl's own QUIT then fails at once
            controlSocket = CURL_SOCKET_BAD;
        }
        curl_easy_cleanup(curl);
        curl_multi_cleanup(multi);
        curl = nullptr;
        multi = nullptr;
        FlushPosts(); // the trail of closing
    }

    int Direction() const { return kind == Put ? 0 : 1; }

    // Events for the owner's thread, raised there in the order posted. They are handed
    // over together whenever this thread is about to wait (FlushPosts): the owner's thread
    // is woken once for what one step of the transfer raised, not for every line.
    std::vector<std::function<void(TipwFTP*)>> pending;

    void Post(std::function<void(TipwFTP*)> f) { pending.push_back(std::move(f)); }

    void FlushPosts() {
        if (pending.empty())
            return;
        QMetaObject::invokeMethod(
            owner,
            [o = owner, batch = std::exchange(pending, {})] {
                for (const auto& f : batch)
                    f(o);
            },
            Qt::QueuedConnection);
    }

    void Trail(int direction, const QString& message) {
        Post([direction, message](TipwFTP* o) { emit o->OnPITrail(direction, message); });
    }

    void MarkStarted() {
        if (kind != Get && kind != Put)
            return;
        if (!started.exchange(true)) {
            const int dir = Direction();
            Post([dir](TipwFTP* o) { emit o->OnStartTransfer(dir); });
        }
    }

    void Progress(qint64 n) {
        bytes += n;
        if (!sincePost.isValid() || sincePost.elapsed() >= 50) {
            sincePost.restart();
            bytesPosted = bytes;
            const int dir = Direction();
            const qint64 b = bytes;
            Post([dir, b](TipwFTP* o) { emit o->OnTransfer(dir, b, QByteArray()); });
        }
    }

    // Hands on the complete lines received so far (every line with flush), all of them
    // in one piece. Each byte is searched once; a line or a listing over its limit ends
    // the listing with an error, the lines before it having been delivered.
    bool ListLines(bool flush) {
        const char* data = listBuffer.constData();
        const qsizetype size = listBuffer.size();
        qsizetype complete = 0; // the bytes up to the end of the last complete line
        bool ok = true;
        for (;;) {
            const auto* nl = static_cast<const char*>(
                std::memchr(data + listScanned, '\n', size_t(size - listScanned)));
            if (!nl) {
                listScanned = size;
                ok = size - complete <= MaxListLine;
                break;
            }
            if (nl - data - complete > MaxListLine) {
                ok = false;
                break;
            }
            complete = nl - data + 1;
            listScanned = complete;
        }
        if (ok && flush && complete < size) { // a last line without its newline
            listBuffer.append('\n');
            data = listBuffer.constData();
            complete = listScanned = listBuffer.size();
        }
        listedLines.append(data, complete);
        if (!ok)
            listError = QStringLiteral("A listing line is longer than %1 bytes.").arg(MaxListLine);
        listBuffer.remove(0, complete);
        listScanned -= complete;
        if (ok)
            PostEntries(flush);
        return ok;
    }

    // Hands the lines to the owner's thread in batches: one posted event per batch rather
    // than per entry, and batches small enough that the window keeps painting between
    // them. They are parsed there: the owner's thread only waits meanwhile, and this one
    // goes on reading.
    void PostEntries(bool all) {
        if (listedLines.isEmpty())
            return;
        if (!all && listedLines.size() < ListPostBytes &&
            (!sinceListPost.isValid() || sinceListPost.elapsed() < ListPostMs)) {
            if (!sinceListPost.isValid())
                sinceListPost.start();
            return;
        }
        sinceListPost.restart();
        auto emitAll = [batch = std::exchange(listedLines, {})](TipwFTP* o) {
            EmitEntries(o, batch);
        };
        // The last entries, taken after the transfer, are raised before the call returns.
        if (QThread::currentThread() == owner->thread())
            emitAll(owner);
        else {
            Post(std::move(emitAll));
            FlushPosts(); // at once: the owner's thread parses while this one reads on
        }
    }

    // Raises OnDirList for every entry among the lines (each ends in a newline).
    static void EmitEntries(TipwFTP* o, const QByteArray& lines) {
        qsizetype begin = 0;
        while (begin < lines.size()) {
            qsizetype nl = lines.indexOf('\n', begin);
            if (nl < 0) // every line is handed on with its newline; be safe all the same
                nl = lines.size();
            QByteArrayView raw(lines.constData() + begin, nl - begin);
            begin = nl + 1;
            if (raw.endsWith('\r'))
                raw.chop(1);
            const QString line = DecodeName(raw);
            if (const auto e = ParseFtpListLine(line))
                emit o->OnDirList(line, e->Name, e->IsDir, e->Size, e->FileTime);
        }
    }

    // Whether the disk of the download keeps its reserve after n more bytes. Asking the
    // system reads the mount table, so it is asked again only after half of the room
    // above the reserve has been written (at least every megabyte, when room runs short).
    bool SpaceLeft(qint64 n) {
        if (bytes + n < nextSpaceCheck)
            return true;
        QStorageInfo disk(localDir);
        disk.refresh();
        const qint64 room = disk.isValid() ? disk.bytesAvailable() - owner->DiskReserve : 0;
        nextSpaceCheck = bytes + n + qMax<qint64>(1024 * 1024, room / 2);
        if (!disk.isValid() || disk.bytesAvailable() - n >= owner->DiskReserve)
            return true;
        diskError = QStringLiteral("Not enough space on the local disk (%1 MB free).")
                        .arg(disk.bytesAvailable() / (1024 * 1024));
        return false;
    }

    static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
            return 0;
        const QList<QByteArray> lines = QByteArray(data, qsizetype(size)).split('\n');
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            QString text = DecodeName(line);
            if (type == CURLINFO_HEADER_OUT) {
                // libcurl sends a QUIT of its own when it closes a connection, also after
                // ours was answered; that one goes nowhere and is left out of the trail.
                if (self->serverClosed)
                    continue;
                if (text.startsWith(QStringLiteral("PASS "), Qt::CaseInsensitive))
                    text = QStringLiteral("PASS ********");
                self->Trail(0, text);
                continue;
            }
            self->Trail(1, text);
            // The final line of a reply is "NNN text"; continuation lines use "NNN-".
            if (text.size() >= 3 && text[0].isDigit() && text[1].isDigit() && text[2].isDigit() &&
                (text.size() == 3 || text[3] == u' ')) {
                self->lastCode = text.left(3).toInt();
                self->lastReply = text.mid(4).trimmed();
                if (self->lastCode == 257)
                    self->pwdReply = text;
                if (self->lastCode == 221)
                    self->serverClosed = true;
                if (self->lastCode == 150 || self->lastCode == 125)
                    self->MarkStarted();
            }
        }
        return 0;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t n = size * count;
        if (self->kind == List) {
            self->listTotal += qint64(n);
            if (self->listTotal > MaxListing) {
                self->listError =
                    QStringLiteral("The listing is larger than %1 bytes.").arg(MaxListing);
                return 0;
            }
            self->listBuffer.append(data, qsizetype(n));
            return self->ListLines(false) ? n : 0;
        }
        if (self->kind != Get || !self->sink)
            return n;
        self->MarkStarted();
        if (!self->SpaceLeft(qint64(n)))
            return 0;
        // libcurl hands over at most 16 KB at a time; the file gets pieces of a megabyte.
        self->pendingOut.append(data, qsizetype(n));
        if (self->pendingOut.size() >= WritePiece && !self->WritePending())
            return 0;
        self->Progress(qint64(n));
        return n;
    }

    static constexpr qsizetype WritePiece = 1024 * 1024;

    // Writes the bytes held back to the download's file; false when that fails.
    bool WritePending() {
        if (pendingOut.isEmpty() || !sink)
            return true;
        const qint64 n = pendingOut.size();
        if (sink->write(pendingOut.constData(), n) != n) {
            sinkFailed = true;
            return false;
        }
        pendingOut.resize(0); // keeps the capacity for the next piece
        onDisk += n;
        StartWriteBack();
        return true;
    }

    // Starts writing what has arrived to the disk while the transfer goes on, so the
    // sync before the file is renamed into place has only the last piece left to wait for.
    void StartWriteBack() {
#ifdef Q_OS_LINUX
        constexpr qint64 piece = 8 * 1024 * 1024;
        if (onDisk - writtenBack < piece)
            return;
        ::sync_file_range(sink->handle(), writtenBack, onDisk - writtenBack, SYNC_FILE_RANGE_WRITE);
        writtenBack = onDisk;
#endif
    }

    static size_t OnRead(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (!self->source)
            return 0;
        self->MarkStarted();
        const qint64 got = self->source->read(data, qint64(size * count));
        if (got < 0)
            return CURL_READFUNC_ABORT;
        self->Progress(got);
        return size_t(got);
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Impl*>(user)->interrupted.load() ? 1 : 0;
    }

    QByteArray BaseUrl() const {
        QString host = owner->RemoteHost.trimmed();
        if (host.contains(u':') && !host.startsWith(u'['))
            host = u'[' + host + u']';
        return "ftp://" + host.toUtf8() + ':' + QByteArray::number(owner->RemotePort);
    }

    // Options common to every job; the handle keeps its connection between jobs.
    void Prepare(const QByteArray& url) {
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_USERNAME, owner->User.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, owner->Password.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Impl::OnDebug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Impl::OnRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        // Commands name full paths; the server's own current directory is set by CWD
        // commands of ours only, so a reconnect cannot leave us somewhere else.
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(curl, CURLOPT_FTPPORT, owner->Passive ? nullptr : "-");
        // A passive data connection goes to the control connection's host, never to
        // the address a server names in its 227 reply.
        curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        const long t = qMax(1, owner->Timeout);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, t);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, t);
        curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, t * 1000);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, t);
        curl_easy_setopt(curl, CURLOPT_MAXAGE_CONN, 86400L);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024); // fewer callbacks on fast links
        curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, forbidReuse ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, owner->TransferMode == tmASCII ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(-1));
        curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, 0L);
        lastCode = 0;
        lastReply.clear();
        serverClosed = false;
        pwdReply.clear();
        listBuffer.clear();
        listScanned = 0;
        listTotal = 0;
        listedLines.clear();
        sinceListPost.invalidate();
        listError.clear();
        diskError.clear();
        nextSpaceCheck = 0;
        pendingOut.resize(0);
        onDisk = writtenBack = 0;
        sinkFailed = false;
        bytes = bytesPosted = 0;
        sincePost.invalidate();
        started = false;
        errbuf[0] = 0;
        interrupted = false;
    }

    // Runs the transfer on the worker thread and waits in a local event loop until it is
    // done and every event it raised has been delivered. When the program ends during the
    // wait, the transfer is interrupted and waited for.
    CURLcode Perform() {
        CURLcode rc = CURLE_OK;
        TWait wait;
        QPointer<TWait> guard(&wait);
        worker.Start(
            [this, &rc] {
                rc = RunTransfer();
                if (rc == CURLE_OK && finishOnWorker)
                    finishOnWorker();
            },
            [o = owner, guard] {
                // Posted to the owner, behind every event the transfer raised.
                QMetaObject::invokeMethod(
                    o,
                    [guard] {
                        if (guard)
                            guard->Finish();
                    },
                    Qt::QueuedConnection);
            });
        emit owner->BusyChanged(true);
        if (wait.Run() != TWait::Done)
            Stop();
        worker.Wait();
        emit owner->BusyChanged(false);
        return rc;
    }

    // Makes the transfer in progress end with errInterrupted: the progress callback
    // aborts it, and the worker's wait is woken so that it runs at once.
    void Stop() {
        interrupted = true;
        curl_multi_wakeup(multi);
    }

    // Runs the handle's transfer to its end, on the worker thread.
    CURLcode RunTransfer() {
        if (curl_multi_add_handle(multi, curl) != CURLM_OK)
            return CURLE_OUT_OF_MEMORY;
        CURLMcode mc = CURLM_OK;
        int running = 1;
        int idle = 0; // rounds in a row that libcurl waited on no socket
        for (;;) {
            mc = curl_multi_perform(multi, &running);
            if (mc != CURLM_OK || !running)
                break;
            long timer = -1;
            curl_multi_timeout(multi, &timer);
            int wait = timer < 0 || timer > 1000 ? 1000 : int(timer);
            // After a passive-mode reply on a reused connection, libcurl at times waits
            // on no socket with the data connection still to open, and sleeps until its
            // next timer (a second or more). A transfer that waits on nothing has a step
            // to take now: it runs on at once, then with waits that grow, in case it
            // waits on a socket that an fd_set cannot hold.
            if (WaitsOnNoSocket()) {
                wait = std::min(wait, idle ? 1 << std::min(idle, 10) : 0);
                ++idle;
            } else {
                idle = 0;
            }
            FlushPosts();
            if (wait > 0 && (mc = curl_multi_poll(multi, nullptr, 0, wait, nullptr)) != CURLM_OK)
                break;
        }
        CURLcode rc = mc == CURLM_OK ? CURLE_OK : CURLE_OUT_OF_MEMORY;
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left))
            if (m->msg == CURLMSG_DONE && m->easy_handle == curl)
                rc = m->data.result;
        // The connection kept for the next job, if any: read while the handle still
        // belongs to the multi handle.
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK)
            socket = CURL_SOCKET_BAD;
        controlSocket = socket;
        curl_multi_remove_handle(multi, curl);
        FlushPosts();
        return rc;
    }

    bool WaitsOnNoSocket() const {
        fd_set readable, writable, failed;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        int maxFd = -1;
        return curl_multi_fdset(multi, &readable, &writable, &failed, &maxFd) == CURLM_OK &&
               maxFd < 0;
    }

    EipwFTP Failure(CURLcode rc) const {
        if (interrupted.load() && rc == CURLE_ABORTED_BY_CALLBACK)
            return EipwFTP(errInterrupted, QStringLiteral("Interrupted."));
        if (!listError.isEmpty())
            return EipwFTP(errListing, listError);
        if (!diskError.isEmpty())
            return EipwFTP(errDiskFull, diskError);
        if (sinkFailed)
            return EipwFTP(errLocalFile, QStringLiteral("Could not write the local file: ") +
                                             sink->errorString());
        const bool local = rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_COULDNT_CONNECT ||
                           rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_ABORTED_BY_CALLBACK ||
                           rc == CURLE_READ_ERROR || rc == CURLE_WRITE_ERROR;
        if (!local && lastCode >= 400)
            return EipwFTP(lastCode, lastReply);
        return EipwFTP(int(rc), Sentence(rc));
    }

    // What went wrong, as a sentence a user understands; libcurl's own text otherwise.
    QString Sentence(CURLcode rc) const {
        const QString where = owner->RemoteHost.trimmed() + u':' + QString::number(owner->RemotePort);
        switch (rc) {
        case CURLE_URL_MALFORMAT:
            return QStringLiteral("\"%1\" is not a valid host name or address.").arg(owner->RemoteHost.trimmed());
        case CURLE_COULDNT_RESOLVE_HOST:
            return QStringLiteral("The server \"%1\" was not found.").arg(owner->RemoteHost.trimmed());
        case CURLE_COULDNT_CONNECT:
            return QStringLiteral("Could not connect to %1: no FTP server answers there.").arg(where);
        case CURLE_OPERATION_TIMEDOUT:
            return QStringLiteral("The server at %1 did not answer in time.").arg(where);
        case CURLE_WEIRD_SERVER_REPLY:
            return QStringLiteral("The server at %1 does not speak FTP.").arg(where);
        case CURLE_LOGIN_DENIED:
            return QStringLiteral("The server refused the user name or the password.");
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_ACCEPT_TIMEOUT:
            return QStringLiteral("The server could not open the data connection back to this computer.");
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return QStringLiteral("The connection to %1 was lost.").arg(where);
        default:
            return errbuf[0] ? QString::fromUtf8(errbuf) : QString::fromUtf8(curl_easy_strerror(rc));
        }
    }

    // One complete job: options, then perform; throws on failure.
    void Run(const QByteArray& path, Kind k, const QStringList& quote = {}, bool nobody = true) {
        if (busy)
            throw EipwFTP(errBusy, QStringLiteral("Component is busy."));
        busy = true;
        handlesUsed = true;
        kind = k;
        Prepare(BaseUrl() + path);
        curl_slist* list = nullptr;
        for (const QString& q : quote)
            list = curl_slist_append(list, q.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_QUOTE, list);
        curl_easy_setopt(curl, CURLOPT_NOBODY, nobody ? 1L : 0L);
        if (k == Put) {
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(source->size()));
        }
        const CURLcode rc = Perform();
        curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(list);
        busy = false;
        if (k == List) {
            if (listError.isEmpty())
                ListLines(true); // a last line without its newline
            PostEntries(true);   // every entry parsed, also when the listing failed
        }
        if (!listError.isEmpty())
            throw EipwFTP(errListing, listError);
        if (rc != CURLE_OK)
            throw Failure(rc);
    }

    // CWD into the current directory first, so relative names act where the user looks.
    QStringList InCurrent(const QStringList& commands) const {
        QStringList all;
        if (!remotePath.isEmpty())
            all << QStringLiteral("CWD ") + remotePath;
        return all + commands;
    }

    void Transfer(Kind k);
};

TipwFTP::TipwFTP(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

TipwFTP::~TipwFTP() = default;

QString TipwFTP::RemotePath() const {
    return d->remotePath;
}
bool TipwFTP::Connected() const {
    return d->connected;
}
bool TipwFTP::Busy() const {
    return d->busy;
}

static void CheckName(const QString& s) {
    if (HasControl(s))
        throw EipwFTP(TipwFTP::errBadName, QStringLiteral("Invalid character in name or path."));
}

static void CheckConnected(const TipwFTP* ftp) {
    if (!ftp->Connected())
        throw EipwFTP(TipwFTP::errNotConnected, QStringLiteral("Not connected."));
}

void TipwFTP::SetRemotePath(const QString& path) {
    CheckName(path);
    if (!d->connected || path.isEmpty()) {
        d->remotePath = path;
        return;
    }
    d->Run("/", Impl::Command, {QStringLiteral("CWD ") + path, QStringLiteral("PWD")});
    const QString now = ParsePwdReply(d->pwdReply);
    d->remotePath = now.isEmpty() ? JoinPath(d->remotePath, path) : now;
}

void TipwFTP::Logon() {
    CheckName(RemoteHost);
    CheckName(User);
    CheckName(Password);
    if (d->busy)
        throw EipwFTP(errBusy, QStringLiteral("Component is busy."));
    if (RemoteHost.trimmed().isEmpty())
        throw EipwFTP(errNotConnected, QStringLiteral("No remote host given."));
    // Fresh handles: any earlier connection is closed and a new one logs on.
    d->RenewHandles();
    d->connected = false;
    const QString wanted = d->remotePath;
    d->remotePath.clear();
    d->Run("/", Impl::Command);
    char* entry = nullptr;
    curl_easy_getinfo(d->curl, CURLINFO_FTP_ENTRY_PATH, &entry);
    d->remotePath = entry ? QString::fromUtf8(entry) : QStringLiteral("/");
    d->connected = true;
    if (!wanted.isEmpty())
        SetRemotePath(wanted);
}

void TipwFTP::Logoff() {
    if (d->busy)
        throw EipwFTP(errBusy, QStringLiteral("Component is busy."));
    d->connected = false;
    // QUIT as a command of its own, so the trail shows it; then the connection is closed.
    d->forbidReuse = true;
    try {
        d->Run("/", Impl::Command, {QStringLiteral("QUIT")});
    } catch (...) {
        d->forbidReuse = false;
        d->RenewHandles(); // closes what may be left of the connection
        throw;
    }
    d->forbidReuse = false; // the connection is closed; the next log-on renews the handles
}

void TipwFTP::ListDirectoryLong() {
    CheckConnected(this);
    CheckName(RemoteFile);
    const QString dir = RemoteFile.isEmpty() ? d->remotePath : JoinPath(d->remotePath, RemoteFile);
    d->Run(UrlPath(dir.isEmpty() ? QStringLiteral("/") : dir, true), Impl::List, {}, false);
}

void TipwFTP::Impl::Transfer(Kind k) {
    CheckConnected(owner);
    CheckName(owner->RemoteFile);
    CheckName(owner->LocalFile);
    if (owner->RemoteFile.isEmpty() || owner->LocalFile.isEmpty())
        throw EipwFTP(errBadName, QStringLiteral("RemoteFile and LocalFile must be set."));
    if (busy)
        throw EipwFTP(errBusy, QStringLiteral("Component is busy."));
    const QString local = QDir::current().absoluteFilePath(owner->LocalFile);
    const QByteArray path = UrlPath(JoinPath(remotePath, owner->RemoteFile), false);
    if (k == Get) {
        if (!owner->Overwrite && QFileInfo::exists(local))
            throw EipwFTP(errLocalFile,
                          QStringLiteral("Local file already exists: ") + owner->LocalFile);
        localDir = QFileInfo(local).absolutePath();
        QSaveFile file(local);
        // Unbuffered: the engine gathers the pieces itself (WritePending).
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw EipwFTP(errLocalFile,
                          QStringLiteral("Could not create the local file: ") + file.errorString());
        sink = &file;
        pendingOut.reserve(WritePiece + CURL_MAX_WRITE_SIZE);
        committed = false;
        commitError.clear();
        finishOnWorker = [this, &file] {
            if (!WritePending())
                return;
            committed = file.commit();
            if (!committed)
                commitError = file.errorString();
        };
        try {
            Run(path, Get, {}, false);
            if (sinkFailed)
                throw Failure(CURLE_WRITE_ERROR);
        } catch (...) {
            finishOnWorker = nullptr;
            sink = nullptr;
            pendingOut = QByteArray();
            file.cancelWriting();
            if (started)
                emit owner->OnEndTransfer(1);
            throw;
        }
        finishOnWorker = nullptr;
        sink = nullptr;
        pendingOut = QByteArray();
        if (!committed)
            throw EipwFTP(errLocalFile,
                          QStringLiteral("Could not write the local file: ") + commitError);
    } else {
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw EipwFTP(errLocalFile,
                          QStringLiteral("Could not open the local file: ") + file.errorString());
        source = &file;
        try {
            Run(path, Put, {}, false);
        } catch (...) {
            source = nullptr;
            if (started)
                emit owner->OnEndTransfer(0);
            throw;
        }
        source = nullptr;
    }
    // The file is complete on disk before the end of the transfer is announced.
    const int dir = k == Put ? 0 : 1;
    if (!started)
        emit owner->OnStartTransfer(dir);
    if (bytesPosted != bytes || bytes == 0)
        emit owner->OnTransfer(dir, bytes, QByteArray());
    emit owner->OnEndTransfer(dir);
}

void TipwFTP::Download() {
    d->Transfer(Impl::Get);
}
void TipwFTP::Upload() {
    d->Transfer(Impl::Put);
}

void TipwFTP::DeleteFile(const QString& name) {
    CheckConnected(this);
    CheckName(name);
    d->Run("/", Impl::Command, d->InCurrent({QStringLiteral("DELE ") + name}));
}

void TipwFTP::MakeDirectory(const QString& name) {
    CheckConnected(this);
    CheckName(name);
    d->Run("/", Impl::Command, d->InCurrent({QStringLiteral("MKD ") + name}));
}

void TipwFTP::RemoveDirectory(const QString& name) {
    CheckConnected(this);
    CheckName(name);
    d->Run("/", Impl::Command, d->InCurrent({QStringLiteral("RMD ") + name}));
}

void TipwFTP::RenameFile(const QString& newName) {
    CheckConnected(this);
    CheckName(RemoteFile);
    CheckName(newName);
    d->Run("/", Impl::Command,
           d->InCurrent({QStringLiteral("RNFR ") + RemoteFile, QStringLiteral("RNTO ") + newName}));
}

void TipwFTP::Interrupt() {
    if (d->busy)
        d->Stop();
}
