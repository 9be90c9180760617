/*
 * Wraps THttpClient for a yes-or-no status check. CheckUrlStatus builds one request, runs it
 * synchronously through Run while header lines are re-emitted as Line, and may repeat it once with
 * GET. FRequestDone is set by the client's RequestDone signal and is cleared before each Run. The
 * running flag keeps the nested wait from starting a second check.
 */
#include "nettools/UrlCheck.h"

#include "components/http/HttpClient.h"

#include <QPointer>

namespace nettools {

TUrlCheck::TUrlCheck(QObject* parent) : QObject(parent), HttpCli1(new THttpClient(this)) {
    connect(HttpCli1, &THttpClient::HeaderData, this, &TUrlCheck::HttpCli1HeaderData);
    connect(HttpCli1, &THttpClient::RequestDone, this, &TUrlCheck::HttpCli1RequestDone);
}

void TUrlCheck::HttpCli1HeaderData(const QString& line) {
    emit Line(line);
}

void TUrlCheck::HttpCli1RequestDone() {
    FRequestDone = true;
}

void TUrlCheck::Abort() {
    HttpCli1->Abort();
}

bool TUrlCheck::CheckUrlStatus(const QString& address) {
    // A client busy with some other request also gets a false at once.
    if (running || HttpCli1->Busy())
        return false;
    running = true;
    THttpRequest rq;
    rq.Url = address.trimmed();
    rq.Head = true;
    rq.Http10 = true;
    rq.MaxRedirects = 5;
    rq.TimeoutMs = TimeoutMs;
    rq.UserAgent = "Mozilla/3.0 (compatible)";
    rq.Headers << "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
    rq.NoProxy = true;
    rq.MaxBody = 0;
    FRequestDone = false;
    // Run waits in an event loop during which this object can be deleted; self tells whether
    // members may still be touched.
    QPointer<TUrlCheck> self(this);
    THttpResult r = HttpCli1->Run(rq);
    if (!self)
        return false; // gone with its window during the wait
    // Only a finished exchange (CurlCode 0) answered with 405 or 501 is retried. The reused rq
    // keeps URL, timeout, redirects and headers.
    if (r.CurlCode == 0 && (r.Status == 405 || r.Status == 501)) {
        // The server will not answer HEAD: ask with GET and stop once the body starts.
        rq.Head = false;
        rq.StopAtFirstBodyByte = true;
        FRequestDone = false;
        r = HttpCli1->Run(rq);
        if (!self)
            return false;
    }
    running = false;
    // An abort or a request that never reported done returns false without any Line.
    if (r.Aborted || !FRequestDone)
        return false;
    if (r.CurlCode != 0) {
        emit Line(r.CurlError);
        return false;
    }
    emit Line(QStringLiteral("StatusCode = ") + QString::number(r.Status));
    // Only 200 counts: 204 or 404 still show their code but return false.
    return r.Status == 200;
}

} // namespace nettools
