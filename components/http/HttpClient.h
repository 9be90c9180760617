#pragma once
// THttpClient: one HTTP(S) request at a time over libcurl, run on the owner's thread by
// its event loop (socket notifiers and a timer), so nothing blocks and no thread is
// started. Each received response header line is delivered as HeaderData while the
// request runs (every response of a redirect chain, status lines included); RequestDone
// follows once, through the event queue, when the request has ended for any reason.
//
// Progress reports the body bytes received so far, also from the event loop.
//
// Run() starts a request and waits for its end in a local event loop; the wait also
// ends when the program quits, and the request is then aborted.
//
// A body can go to a file instead of memory (SaveTo): it is written to "<SaveTo>.part"
// and renamed over SaveTo only once the request has completed whole with a 2xx status
// (and CheckFile, when given, accepts it); in every other case the ".part" file is removed.
#include "platform/Errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The client was asked to do something it cannot (a second request while one runs).
class EHttpClient : public Exception {
public:
    using Exception::Exception;
};

struct THttpRequest {
    QString Url;               // http or https; without a scheme, http is assumed
    bool Head = false;         // HEAD instead of GET
    bool Http10 = false;       // speak HTTP/1.0
    int MaxRedirects = 0;      // redirects followed, over http and https only; 0: none
    int TimeoutMs = 60000;     // for the whole exchange, redirects included; 0 or less: 60 s
    QByteArray UserAgent;      // empty: libcurl's
    QList<QByteArray> Headers; // further request header lines, "Name: value"
    QString User;              // with Password: basic authorisation
    QString Password;
    qsizetype MaxBody = 16 << 20;     // a longer body ends the request with TooLarge
    bool StopAtFirstBodyByte = false; // the request ends, complete, once the body starts
    bool AcceptCompressed = false;    // ask for compressed bodies and unpack them
    bool NoProxy = false;             // ignore proxies named in the environment
    int StallTimeoutMs = 0;           // no body byte for this long (or no connection): time-out; 0: none
    QDateTime IfModifiedSince;        // valid: fetch only when the server's copy is newer (else 304)
    QString SaveTo;                   // not empty: the body goes to this file (see above), bounded by MaxBody
    // With SaveTo: looks at the whole ".part" file before it is renamed; returns "" to
    // accept it, otherwise the reason (Result().FileError), and the file is removed.
    std::function<QString(const QString& partFile)> CheckFile;
};

struct THttpResult {
    int CurlCode = 0;      // 0: the exchange completed (whatever the status)
    QString CurlError;     // why it did not
    bool TooLarge = false; // the body passed MaxBody
    bool CutShort = false; // the connection ended before the announced body was whole
    bool Aborted = false;  // Abort() or program end
    long Status = 0;       // status code of the last response, 0 when none came
    QString Reason;        // its reason phrase
    QByteArray ContentType;
    QByteArray Body;          // empty with SaveTo
    qint64 BodyBytes = 0;     // body bytes received (in Body or the file)
    bool NotModified = false; // IfModifiedSince was given and the server's copy is not newer
    bool Saved = false;       // with SaveTo: the whole body is stored under SaveTo
    QString FileError;        // with SaveTo: why it is not (the file, or CheckFile's reason)
};

class THttpClient : public QObject {
    Q_OBJECT
public:
    // Bounds on what a server may send in headers, over all responses of one request.
    static constexpr qsizetype MaxHeaderBytes = 256 * 1024;
    static constexpr int MaxHeaderLines = 1000;

    explicit THttpClient(QObject* parent = nullptr);
    ~THttpClient() override; // a running request is aborted; no signal follows

    // Starts a request; throws EHttpClient while another one runs.
    void Start(const THttpRequest& request);
    // Ends the running request at once; RequestDone follows with Result().Aborted.
    void Abort();
    // True from Start until RequestDone has been delivered.
    bool Busy() const;
    // The outcome of the last request (complete once RequestDone has come).
    const THttpResult& Result() const;

    // Starts a request and waits for its end; handlers keep running meanwhile.
    THttpResult Run(const THttpRequest& request);

signals:
    void HeaderData(const QString& line);
    // Body bytes received so far and the announced total (0 while unknown).
    void Progress(qint64 received, qint64 total);
    void RequestDone();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
