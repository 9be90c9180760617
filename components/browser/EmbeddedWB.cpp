/*
 * Wraps QWebEngineView as a browser control that reports navigation through its own signals and
 * tracks its state in a few flags. pending marks a navigation that was asked for but not yet
 * started, and loading covers the time from loadStarted to loadFinished. Busy is either of these,
 * and WaitUntilComplete and EvaluateJavaScript spin TWait until it ends or an answer arrives.
 * MakeContentView moves the view onto a private profile with the content scheme handler and
 * request filter, after which SetContent serves pages from memory. File-level state holds the
 * profile shared by new views, the program-ending flag and the renderer environment choice.
 */
#include "components/browser/EmbeddedWB.h"

#include "components/browser/ContentView.h"
#include "components/browser/WebPage.h"
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QQuickWindow>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <utility>

namespace {
// The pointer becomes null when the profile is destroyed, so new views then fall back to the
// default profile.
QPointer<QWebEngineProfile> sharedProfile;
bool programEnding = false;
bool glIntegrationSet = false; // by ChooseRenderer, until RendererChosen
// The engine takes new schemes only before its first profile exists.
const bool contentSchemeRegistered = (TContentSchemeHandler::Register(), true);

// Schemes the engine loads itself; only for these does a navigation surely report its end.
bool EngineLoads(const QUrl& url) {
    // A navigation to any other scheme may never start a load, so startLoad does not set pending
    // for it and Busy cannot stay true.
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("file"), QStringLiteral("about"),
                                        QStringLiteral("data"), QStringLiteral("qrc")};
    return schemes.contains(url.scheme().toLower());
}

QString JsString(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + QString(c);
        else if (c.unicode() < 0x20 || c == QChar(0x2028) || c == QChar(0x2029))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}
} // namespace

QUrl AddressToUrl(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    // Only an existing absolute path becomes a file address directly. Other text goes to
    // fromUserInput, which gives a bare host name a scheme.
    if (QDir::isAbsolutePath(text) && QFileInfo::exists(text))
        return QUrl::fromLocalFile(text);
    return QUrl::fromUserInput(text);
}

TEmbeddedWB::TEmbeddedWB(QWidget* parent) : QWebEngineView(parent) {
    // Naming the flag only silences the unused-variable warning; the registration itself runs
    // during static initialization.
    Q_UNUSED(contentSchemeRegistered);
    // A shared profile set later applies only to views built afterwards.
    attachPage(sharedProfile ? sharedProfile.data() : QWebEngineProfile::defaultProfile());
    connect(this, &QWebEngineView::loadStarted, this, &TEmbeddedWB::onLoadStarted);
    connect(this, &QWebEngineView::loadProgress, this, &TEmbeddedWB::onLoadProgress);
    connect(this, &QWebEngineView::loadFinished, this, &TEmbeddedWB::onLoadFinished);
    connect(this, &QWebEngineView::titleChanged, this, &TEmbeddedWB::onTitleChanged);
    connect(this, &QWebEngineView::urlChanged, this, &TEmbeddedWB::onUrlChanged);
}

void TEmbeddedWB::attachPage(QWebEngineProfile* profile) {
    webPage = new TWebPage(profile, this);
    QWebEngineSettings* s = webPage->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // A local page reads no other local file (the engine would allow it).
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // Loading a page does not take keyboard focus from the rest of the window.
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    setPage(webPage);
    connect(webPage, &QWebEnginePage::linkHovered, this, [this](const QString& url) { emit StatusTextChange(url); });
    connect(webPage, &QWebEnginePage::windowCloseRequested, this, &TEmbeddedWB::onWindowCloseRequested);
    // Every view on the shared profile hears every download, and onDownloadRequested keeps only
    // this page's.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &TEmbeddedWB::onDownloadRequested);
}

void TEmbeddedWB::onDownloadRequested(QWebEngineDownloadRequest* download) {
    // Saving a page is asked for by the program itself and answered by whoever asked.
    if (!download || download->page() != page() || download->isSavePageDownload())
        return;
    // The navigation that became this download ends here: nothing more loads.
    const bool wasBusy = Busy();
    pending = false;
    loading = false;
    emit FileDownload(download);
    // A FileDownload handler may accept the download. If it is still only requested afterwards, it
    // is cancelled.
    if (download->state() == QWebEngineDownloadRequest::DownloadRequested)
        download->cancel();
    if (wasBusy) {
        emit DownloadComplete();
        emit PropertyChange(QStringLiteral("Busy"));
    }
}

void TEmbeddedWB::MakeContentView() {
    // Once the view has switched, later calls do nothing.
    if (contentHandler)
        return;
    auto* profile = new QWebEngineProfile(this); // off the record: nothing kept, nothing shared
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    contentHandler = new TContentSchemeHandler(profile);
    profile->installUrlSchemeHandler(TContentSchemeHandler::Scheme(), contentHandler);
    profile->setUrlRequestInterceptor(new TContentRequestFilter(profile));
    // QPointer because setPage may already have deleted the old page. Blocking its signals keeps
    // its teardown from sending load or title events.
    QPointer<TWebPage> old = webPage;
    old->blockSignals(true);
    attachPage(profile);
    delete old.data(); // the view may have released it already

    // attachPage enabled windows from scripts; these settings turn that and most other page
    // abilities off for content.
    QWebEngineSettings* s = webPage->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // A link meant for a new window is reported like any other followed link.
    connect(webPage, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        reportLinkLater(request.requestedUrl());
    });
}

namespace {
const QByteArray contentPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src quillmoor-content: data:; "
    "style-src 'unsafe-inline' quillmoor-content:; font-src quillmoor-content: data:; media-src quillmoor-content:; "
    "form-action 'none'; base-uri 'none'\">";

// Without its meta elements, a page cannot ask to be refreshed or sent elsewhere, nor set a
// policy of its own. Repeated, so removing one cannot join the pieces of another.
QByteArray withoutMetaElements(QByteArray html) {
    // The lookahead spares tags such as <metadata>, and the optional ">" also removes an
    // unterminated tag at the end. Removal repeats until nothing changes: in "<me<meta x>ta ...>",
    // the first pass removes "<meta x>", and the second removes the "<meta ...>" that this joins.
    static const QRegularExpression meta(QStringLiteral("<meta(?![a-z0-9_-])[^>]*>?"), QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(html);
    qsizetype before;
    do {
        before = text.size();
        text.remove(meta);
    } while (text.size() != before);
    return text.toUtf8();
}

QByteArray withContentPolicy(const QByteArray& source) {
    const QByteArray html = withoutMetaElements(source);
    // After a leading document type, so the page keeps its rendering mode.
    qsizetype at = 0;
    // Leading whitespace and a UTF-8 byte order mark are skipped before looking for a document
    // type.
    while (at < html.size() && (html[at] == ' ' || html[at] == '\t' || html[at] == '\r' || html[at] == '\n'))
        ++at;
    if (html.mid(at, 3) == "\xEF\xBB\xBF")
        at += 3;
    if (html.mid(at, 9).toLower() == "<!doctype") {
        const qsizetype end = html.indexOf('>', at);
        if (end >= 0)
            return html.left(end + 1) + contentPolicy + html.mid(end + 1);
    }
    // Without a document type, the policy goes right after the skipped whitespace and byte order
    // mark.
    return html.left(at) + contentPolicy + html.mid(at);
}
} // namespace

void TEmbeddedWB::SetContent(const QString& name, QHash<QString, TContentResource> resources) {
    // Only a view prepared by MakeContentView can show content; otherwise the call is ignored.
    if (!contentHandler)
        return;
    auto page = resources.find(name);
    // Only the named resource, and only when it is HTML, gets the policy; other resources are
    // served as given.
    if (page != resources.end() && page->MimeType.startsWith("text/html"))
        page->Data = withContentPolicy(page->Data);
    const QString host = contentHandler->SetResources(std::move(resources));
    QUrl url;
    url.setScheme(QString::fromLatin1(TContentSchemeHandler::Scheme()));
    url.setHost(host);
    url.setPath(QLatin1Char('/') + name);
    // Busy stays true until the engine reports this load's end.
    pending = true;
    load(url);
}

bool TEmbeddedWB::acceptContentNavigation(const QUrl& url, bool linkClicked, bool isMainFrame) {
    const bool ours = url.scheme().toLatin1() == TContentSchemeHandler::Scheme();
    // Content addresses always pass. about:blank passes unless a link asks for it, and everything
    // else is refused.
    if (ours || (url == QUrl(QStringLiteral("about:blank")) && !linkClicked))
        return true;
    if (linkClicked && isMainFrame)
        reportLinkLater(url);
    // A refused main-frame navigation starts no load, so pending is cleared to end Busy.
    if (isMainFrame)
        pending = false;
    return false;
}

// The engine asks about a followed link and waits for the answer before it goes on with
// any page. A handler of LinkClicked may open a tab and wait for its page, so the link is
// reported once the answer has been given, never from inside the question.
void TEmbeddedWB::reportLinkLater(const QUrl& url) {
    // Queued, so the handler runs from the event loop after the navigation question has been
    // answered.
    QMetaObject::invokeMethod(this, [this, url] { emit LinkClicked(url); }, Qt::QueuedConnection);
}

TEmbeddedWB::~TEmbeddedWB() {
    // The page must go before the view it belongs to; nobody hears of its last changes.
    blockSignals(true);
    // The page's signals are blocked and it is detached with setPage(nullptr) before deletion.
    webPage->blockSignals(true);
    setPage(nullptr);
    delete webPage;
}

void TEmbeddedWB::ChooseRenderer(int argc, char** argv) {
    // A scene graph backend chosen through the environment takes precedence.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    bool gpuDisabled = false;
    for (int i = 1; i < argc; ++i)
        gpuDisabled = gpuDisabled || qstrcmp(argv[i], "--disable-gpu") == 0;
    const QList<QByteArray> flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    gpuDisabled = gpuDisabled || flags.contains(QByteArrayLiteral("--disable-gpu"));
    if (!gpuDisabled)
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        // The flag records that this code set the variable, so RendererChosen removes only that,
        // never a value the user set.
        qputenv("QT_XCB_GL_INTEGRATION", "none"); // read when the X connection is made
        glIntegrationSet = true;
    }
}

void TEmbeddedWB::RendererChosen() {
    // exchange clears the flag, so a second call does nothing.
    if (std::exchange(glIntegrationSet, false))
        qunsetenv("QT_XCB_GL_INTEGRATION");
}

void TEmbeddedWB::SetSharedProfile(QWebEngineProfile* profile) { sharedProfile = profile; }
QWebEngineProfile* TEmbeddedWB::SharedProfile() {
    return sharedProfile ? sharedProfile.data() : QWebEngineProfile::defaultProfile();
}
void TEmbeddedWB::SetProgramEnding(bool ending) { programEnding = ending; }
bool TEmbeddedWB::ProgramEnding() { return programEnding || TWait::ProgramEnding(); }

void TEmbeddedWB::startLoad(const QUrl& url, bool replace) {
    if (!url.isValid())
        return;
    if (EngineLoads(url))
        pending = true;
    const QString scheme = page()->url().scheme();
    // location.replace is tried only after a successful load of an http, https or file page, or
    // about:blank. The target must be http or https, or a local file when the current page is one.
    // In any other case a plain load adds a history entry.
    const bool pageScripts = everLoaded && lastLoadOk &&
                             (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                              scheme == QLatin1String("file") || page()->url() == QUrl(QStringLiteral("about:blank")));
    const bool webTarget = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
                           (url.isLocalFile() && scheme == QLatin1String("file"));
    if (replace && pageScripts && webTarget) {
        // location.replace puts the new page in place of the current history entry.
        QPointer<TEmbeddedWB> self(this);
        const QUrl target = url;
        page()->runJavaScript(QStringLiteral("(function(){try{location.replace(%1);return true;}catch(e){return false;}})()")
                                  .arg(JsString(QString::fromUtf8(url.toEncoded()))),
                              [self, target](const QVariant& ok) {
                                  // If the script fails or throws, a plain load follows. self
                                  // guards against the view being destroyed before the answer
                                  // arrives.
                                  if (self && !ok.toBool())
                                      self->load(target);
                              });
    } else {
        load(url);
    }
}

void TEmbeddedWB::Navigate(const QString& url) { startLoad(AddressToUrl(url), false); }

void TEmbeddedWB::Go(const QString& url) {
    startLoad(AddressToUrl(url), true);
    WaitUntilComplete();
}

bool TEmbeddedWB::WaitUntilComplete() {
    QPointer<TEmbeddedWB> self(this);
    // Returns false at once when the program is ending. Otherwise it returns true only if the view
    // survived and the program is still running.
    if (ProgramEnding())
        return false;
    // The wait also ends when the view is destroyed or SetProgramEnding(true) is called.
    TWait::Until([&] { return !self || !self->Busy() || programEnding; });
    return self && !ProgramEnding();
}

// committed is set once any non-empty address has been shown and is never cleared.
bool TEmbeddedWB::DocumentLoaded() const { return committed && !page()->url().isEmpty(); }

// The view's focus is the document's: no script call, whose late answer would take the
// keyboard back from a box the user has moved to meanwhile.
void TEmbeddedWB::FocusDocument() { setFocus(Qt::OtherFocusReason); }

void TEmbeddedWB::GoBack() {
    if (history()->canGoBack()) {
        pending = true;
        back();
    }
}

void TEmbeddedWB::GoForward() {
    if (history()->canGoForward()) {
        pending = true;
        forward();
    }
}

void TEmbeddedWB::GoHome() {
    // A blank or whitespace-only home page opens about:blank.
    Navigate(HomePage.trimmed().isEmpty() ? QStringLiteral("about:blank") : HomePage);
}

void TEmbeddedWB::Stop() {
    pending = false;
    stop();
}

void TEmbeddedWB::Refresh() {
    if (!DocumentLoaded())
        return;
    pending = true;
    reload();
}

void TEmbeddedWB::Refresh2(int level) {
    if (!DocumentLoaded())
        return;
    pending = true;
    // Level 3 bypasses the cache; every other level is a plain reload.
    if (level == 3)
        page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    else
        reload();
}

QString TEmbeddedWB::LocationURL() const {
    const QUrl u = page()->url();
    return u.isEmpty() ? QString() : u.toString();
}

QString TEmbeddedWB::LocationName() const {
    const QString t = DocumentTitle();
    return t.isEmpty() ? LocationURL() : t;
}

bool TEmbeddedWB::Busy() const { return pending || loading; }

int TEmbeddedWB::ReadyState() const {
    if (Busy())
        return READYSTATE_LOADING;
    // Before any load has finished, the state is uninitialized even though the view exists.
    return everLoaded ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
}

QString TEmbeddedWB::DocumentTitle() const {
    const QString t = page()->title();
    const QUrl u = page()->url();
    if (t.isEmpty() || u.isEmpty())
        return t;
    // For a page without a title the engine reports its address, with or without scheme.
    QString noScheme = u.toString(QUrl::RemoveScheme);
    if (noScheme.startsWith(QLatin1String("//")))
        noScheme = noScheme.mid(2);
    const QStringList forms = {u.toString(), u.toDisplayString(), noScheme,
                               u.toString(QUrl::RemoveScheme | QUrl::StripTrailingSlash).mid(2),
                               QUrl::fromPercentEncoding(noScheme.toUtf8()), u.fileName()};
    // An empty result lets LocationName fall back to the address.
    return forms.contains(t) ? QString() : t;
}

QVariant TEmbeddedWB::EvaluateJavaScript(const QString& script, quint32 world) {
    QPointer<TEmbeddedWB> self(this);
    // Shared pointers keep the flag and result alive for a callback that arrives after return. If
    // the wait ends early, the result is an empty QVariant.
    auto done = std::make_shared<bool>(false);
    auto result = std::make_shared<QVariant>();
    page()->runJavaScript(script, world, [done, result](const QVariant& v) {
        *result = v;
        *done = true;
    });
    if (!*done && !ProgramEnding())
        TWait::Until([&] { return !self || *done || programEnding; });
    return *result;
}

QString TEmbeddedWB::BodyInnerHTML() {
    return EvaluateJavaScript(QStringLiteral("document.body ? document.body.innerHTML : ''")).toString();
}

void TEmbeddedWB::SetBodyInnerHTML(const QString& html) {
    EvaluateJavaScript(QStringLiteral("if (document.body) document.body.innerHTML = %1; true").arg(JsString(html)));
}

TEmbeddedWB* TEmbeddedWB::requestNewWindow() {
    TEmbeddedWB* target = nullptr;
    bool cancel = false;
    // Handlers may fill target or set cancel; cancel wins, and a target left null opens no view.
    emit NewWindow2(target, cancel);
    return cancel ? nullptr : target;
}

bool TEmbeddedWB::beforeNavigate(const QUrl& url, bool isMainFrame) {
    bool cancel = false;
    emit BeforeNavigate2(url, isMainFrame, cancel);
    // A cancelled main-frame navigation clears pending because no load follows. An allowed one
    // records its address for the status text in onLoadStarted.
    if (cancel && isMainFrame)
        pending = false;
    else if (isMainFrame)
        opening = url;
    return !cancel;
}

void TEmbeddedWB::reportScriptError(int line, const QString& message, const QString& source) {
    bool continueScript = true;
    bool showDialog = false;
    // The flags the handlers may change are not read afterwards.
    emit ScriptError(line, 0, 0, message, source, continueScript, showDialog);
}

void TEmbeddedWB::onLoadStarted() {
    // pending passes to loading, so Busy stays true without a gap.
    pending = false;
    loading = true;
    certificateFailed = false;
    titleSinceStart = false;
    emit DownloadBegin();
    emit PropertyChange(QStringLiteral("Busy"));
    // The engine's requested address is still the shown page's when the page itself
    // started the load (a link, a form, location.replace).
    const QUrl target = opening.isValid() ? std::exchange(opening, QUrl()) : page()->requestedUrl();
    emit StatusTextChange(QStringLiteral("Opening page %1...").arg(target.toString()));
}

void TEmbeddedWB::onLoadProgress(int progress) {
    // Progress is reported only between the start and the end of a load.
    if (loading)
        emit ProgressChange(progress, 100);
}

void TEmbeddedWB::onLoadFinished(bool ok) {
    pending = false;
    loading = false;
    everLoaded = true;
    committed = committed || !page()->url().isEmpty();
    lastLoadOk = ok;
    updateCommandStates(false);
    emit DownloadComplete();
    emit PropertyChange(QStringLiteral("Busy"));
    const QUrl u = page()->url();
    // The lock shows 128 bits only for a successful https load with no certificate failure since
    // it started; every other case is unsecure.
    securityLevel = (ok && !certificateFailed && u.scheme() == QLatin1String("https")) ? secureLockIcon128Bit
                                                                                      : secureLockIconUnsecure;
    emit SetSecureLockIcon(securityLevel);
    // Every finished page reports its title, also when it equals the one before.
    if (!titleSinceStart) {
        lastTitle = DocumentTitle();
        emit TitleChange(lastTitle);
    }
    emit DocumentComplete(true, u);
}

void TEmbeddedWB::onTitleChanged(const QString&) {
    const QString t = DocumentTitle();
    // Repeated titles are suppressed only after a first load has finished; before that every
    // change is reported.
    if (t == lastTitle && everLoaded)
        return;
    lastTitle = t;
    titleSinceStart = true;
    emit TitleChange(t);
}

void TEmbeddedWB::onUrlChanged(const QUrl& url) {
    if (!url.isEmpty())
        committed = true;
    updateCommandStates(false);
    emit NavigateComplete2(url);
    // An untitled page reports no title change of its own.
    const QString t = DocumentTitle();
    // Compared with the last reported title, so an address change that leaves the title the same
    // sends nothing.
    if (t != lastTitle) {
        lastTitle = t;
        titleSinceStart = true;
        emit TitleChange(t);
    }
}

// A page may not close its browser: the tab stays and shows an empty page.
void TEmbeddedWB::onWindowCloseRequested() { Navigate(QStringLiteral("about:blank")); }

void TEmbeddedWB::updateCommandStates(bool force) {
    const int back = history()->canGoBack() ? 1 : 0;
    const int forward = history()->canGoForward() ? 1 : 0;
    // Each command's event fires only when its state changes, unless force is true.
    if (force || forward != lastForward) {
        lastForward = forward;
        emit CommandStateChange(CSC_NAVIGATEFORWARD, forward);
    }
    if (force || back != lastBack) {
        lastBack = back;
        emit CommandStateChange(CSC_NAVIGATEBACK, back);
    }
}
