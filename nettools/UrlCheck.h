#pragma once
// TUrlCheck: does an address answer an HTTP request with status 200? A HEAD request
// (HTTP/1.0, at most 5 redirects over http/https, 30 s) is sent; a server that refuses
// HEAD (405, 501) is asked again with GET, which stops at the first body byte. Each
// received header line, and at the end the status code or the reason of a failure, is
// handed out as a Line while the check waits in a local event loop.
#include <QObject>
#include <QString>

class THttpClient;

namespace nettools {

class TUrlCheck : public QObject {
    Q_OBJECT
public:
    explicit TUrlCheck(QObject* parent = nullptr);

    THttpClient* HttpCli1;
    int TimeoutMs = 30000;     // for each request of a check
    bool FRequestDone = false; // the last request has ended

    // True while CheckUrlStatus waits.
    bool Running() const { return running; }

    // Runs the check; true exactly when the final status code is 200. A call made while
    // a check waits returns false at once and does nothing.
    bool CheckUrlStatus(const QString& address);

    // Ends a waiting check (it then returns false).
    void Abort();

signals:
    void Line(const QString& text);

private:
    void HttpCli1HeaderData(const QString& line);
    void HttpCli1RequestDone();

    bool running = false;
};

} // namespace nettools
