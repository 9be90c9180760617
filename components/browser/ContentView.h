#pragma once
// The pieces behind a browser control that shows outside content (a mail body): an
// in-memory set of resources served under the scheme "quillmoor-content", and a request
// filter that lets nothing else load. See TEmbeddedWB::MakeContentView.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

struct TContentResource {
    QByteArray MimeType; // "text/html; charset=utf-8", "image/png", ...
    QByteArray Data;
};

// Serves the resources of the page shown now, by the path of their address; anything
// else is answered "not found". Addresses carry a fresh host for every page, so a
// resource of an earlier page is never taken from a cache.
class TContentSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    static QByteArray Scheme();
    // Registers the scheme with the engine; must run before the first profile exists.
    static void Register();

    // Replaces the resources; returns the host of their addresses.
    QString SetResources(QHash<QString, TContentResource> resources);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QHash<QString, TContentResource> resources;
    QString host;
    int generation = 0;
};

// Blocks every request that is not for the content scheme: nothing remote, no local file.
class TContentRequestFilter : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
