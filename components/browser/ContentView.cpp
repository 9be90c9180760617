/*
 * Serves a page and its resources from memory under one custom scheme, and blocks every other
 * request. SetResources replaces the set and starts a new host name. requestStarted answers only
 * GET requests for that host, looking up the decoded path without its leading slash. The filter
 * blocks every request whose scheme differs.
 */
#include "components/browser/ContentView.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

QByteArray TContentSchemeHandler::Scheme() { return QByteArrayLiteral("quillmoor-content"); }

void TContentSchemeHandler::Register() {
    // A scheme already known by this name is not registered again, so repeated calls do nothing.
    if (QWebEngineUrlScheme::schemeByName(Scheme()).name() == Scheme())
        return;
    QWebEngineUrlScheme scheme(Scheme());
    // Host syntax: relative addresses (an inline picture's name) resolve against the page.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // No flags: not local (so it reaches no file), not secure, no service workers.
    scheme.setFlags({});
    QWebEngineUrlScheme::registerScheme(scheme);
}

QString TContentSchemeHandler::SetResources(QHash<QString, TContentResource> next) {
    resources = std::move(next);
    // Each call makes a new host: the first page is "page1", the next "page2", and requests for
    // older hosts are denied.
    host = QStringLiteral("page%1").arg(++generation);
    return host;
}

void TContentSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || url.host() != host) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Lookup uses the decoded path, so "/a%20b.png" finds the key "a b.png".
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    const auto found = resources.constFind(path);
    if (found == resources.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer is parented to the job, so it lives as long as the reply needs it.
    auto* buffer = new QBuffer(job);
    buffer->setData(found->Data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(found->MimeType, buffer);
}

void TContentRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (info.requestUrl().scheme().toLatin1() != TContentSchemeHandler::Scheme())
        info.block(true);
}
