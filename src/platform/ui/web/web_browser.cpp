// The browser window: a QWebEngineView made by the window class's widget factory, its page (the
// navigation decisions), the web channel object the isolated world reports to, and the window
// procedure that turns what the engine reported into the parent's notifications.
//
// The rule everything here keeps: the engine's callbacks (acceptNavigationRequest, the web
// channel, loadingChanged, newWindowRequested, script results) only decide what the engine may do
// at once and post a record to the browser window. The parent hears of it when the window's
// procedure handles that message, outside the engine: stopping, hiding or destroying a view from
// inside the engine's callbacks crashes it, and parents open windows and run modal loops.
#include "platform/ui/web/web_browser.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/web_engine.h"
#include "platform/ui/web/quiet_page_internal.h"
#include "platform/ui/web/web_internal.h"
#include "platform/ui/window_internal.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <array>
#include <memory>

namespace plat::ui::web::detail {
namespace {

using plat::ui::detail::WindowHost;

// Messages the browser posts to itself (records owned by the message).
constexpr UINT kMsgOffer = WM_APP + 0x3E0;
constexpr UINT kMsgDocumentComplete = WM_APP + 0x3E1;
constexpr UINT kMsgScriptResult = WM_APP + 0x3E2;

const QString kScriptName = QStringLiteral("orma-isolated-world");

// The key message of an embedded page being pre-translated: a dialog manager on the way that
// dispatches it to the browser (which wants all keys) lets it through to the page.
struct KeyGate {
    HWND browser = nullptr;
    bool delivered = false;
};
KeyGate* g_keyGate = nullptr;

// A navigation to offer to the parent.
struct Offer {
    DWORD origin = WEBNAV_PROGRAM;
    std::u16string text;
    QUrl url;                  // what to load when it is not cancelled (program and new-window offers)
    QString linkId;            // a link waiting in its frame for the answer
    bool replacesTop = false;  // following the link replaces the top document
    bool underWay = false;     // a page-started navigation the engine already follows
    quint64 serial = 0;        // ... and which one
    bool approved = false;     // load without asking (the second step of an answered link)
};

struct DocumentComplete {
    std::u16string url;
    bool errorPage = false;
};

struct ScriptResult {
    ScriptCallback done;
    std::u16string text;
};

std::u16string ToU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}
QString ToQ(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// A text from the page goes to C strings of the receivers: no zero inside.
std::u16string Sanitised(std::u16string text)
{
    for (char16_t& c : text) {
        if (c == 0) c = 0xFFFD;
    }
    return text;
}

std::u16string ScriptValueText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return {};
    case QMetaType::QString: return ToU16(v.toString());
    case QMetaType::Bool: return v.toBool() ? u"true" : u"false";
    case QMetaType::Double: return ToU16(QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
        return ToU16(QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact)));
    default: return ToU16(v.toString());
    }
}

class BrowserView;

// What the isolated world reports to (registered in that world only; the page's own script
// cannot reach it).
class Bridge : public QObject {
    Q_OBJECT
public:
    explicit Bridge(BrowserView* view) : m_view(view) { }
    // kind: "link" (a link activated), "window" (a link asked for a new window), "page" (the
    // page's own navigation to one of the program's schemes, cancelled in the page).
    Q_INVOKABLE void navigate(const QString& kind, const QString& id, const QString& text, bool replacesTop);

private:
    BrowserView* m_view;
};

class BrowserPage : public QuietPage {
public:
    BrowserPage(QWebEngineProfile* profile, BrowserView* view);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    BrowserView* m_view;
};

class BrowserView : public QWebEngineView, public WindowHost {
public:
    explicit BrowserView(QWidget* parent) : QWebEngineView(parent)
    {
        m_page = new BrowserPage(BrowserProfile(), this);
        setPage(m_page);
        m_page->setBackgroundColor(Qt::white);
        m_page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        m_page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        m_page->settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        m_page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        m_channel = new QWebChannel(m_page);
        m_bridge = new Bridge(this);
        m_bridge->setParent(m_channel);
        m_channel->registerObject(QStringLiteral("ormaBrowser"), m_bridge);
        m_page->setWebChannel(m_channel, kIsolatedWorld);
        InstallScript();
        if (parent) parent->installEventFilter(this);

        connect(m_page, &QWebEnginePage::loadingChanged, this, &BrowserView::OnLoading);
        connect(m_page, &QWebEnginePage::newWindowRequested, this, &BrowserView::OnNewWindow);
        connect(m_page, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    m_page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        connect(m_page, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(m_page, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(m_page, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        connect(m_page, &QWebEnginePage::quotaRequested, this,
                [](QWebEngineQuotaRequest request) { request.reject(); });
    }

    BrowserPage* Page() const { return m_page; }

    // ---- settings ----
    void SetScrollBars(bool shown)
    {
        m_options.scrollBars = shown;
        InstallScript();
        m_page->runJavaScript(ApplyOptionsStatement(m_options), kIsolatedWorld);
    }
    void SetAcceptDropsEverywhere(bool accept)
    {
        m_acceptDrops = accept;
        setAcceptDrops(accept);
        m_page->settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, accept);
        for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(accept);
    }

    // ---- navigation state (read and written by the page's decisions and the procedure) ----
    // Links answered "go" whose navigation of the top document has not arrived yet.
    int approvedLinks = 0;
    // Counts the page-started navigations of the main frame the engine was let to follow.
    quint64 navigationSerial = 0;

    void Post(Offer* offer)
    {
        // No window, or one that is gone: the message layer frees the offer.
        plat::PostOwnedMessage(hwnd, kMsgOffer, 0, offer);
    }

    void OfferLink(const QString& kind, const QString& id, const QString& text, bool replacesTop)
    {
        auto* offer = new Offer;
        offer->origin = kind == QLatin1String("link")     ? WEBNAV_LINK
                        : kind == QLatin1String("window") ? WEBNAV_NEWWINDOW
                                                          : WEBNAV_PAGE;
        offer->text = Sanitised(ToU16(text));
        if (offer->origin != WEBNAV_PAGE) offer->linkId = id;
        offer->replacesTop = replacesTop;
        Post(offer);
    }

    // Answers a link waiting in its frame.
    void AnswerLink(const QString& id, bool follow)
    {
        const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact));
        m_page->runJavaScript(QStringLiteral("window.__ormaFrame && window.__ormaFrame.answer(%1[0], %2);")
                                  .arg(quoted, follow ? QStringLiteral("true") : QStringLiteral("false")),
                              kIsolatedWorld);
    }

protected:
    void childEvent(QChildEvent* e) override
    {
        QWebEngineView::childEvent(e);
        // The engine makes the widget that takes input (and drops) when it first shows a page.
        if ((e->added() || e->polished()) && e->child()->isWidgetType()) {
            auto* child = static_cast<QWidget*>(e->child());
            if (!m_acceptDrops) child->setAcceptDrops(false);
            // Its keys go past the windows that hold the browser first, as every key of the layer.
            child->removeEventFilter(this);
            child->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return QWebEngineView::eventFilter(watched, e);
        auto* key = static_cast<QKeyEvent*>(e);
        if (watched == parentWidget()) {
            // The engine hands a key the page left unused to the view's parent, the window that
            // holds the browser: that key has been pre-translated already and is not the
            // window's own.
            return WasFiltered(key);
        }
        if (watched->isWidgetType() && !m_resendingKey && hwnd) {
            NoteFiltered(key);
            return FilterKey(static_cast<QWidget*>(watched), key);
        }
        return QWebEngineView::eventFilter(watched, e);
    }

private:
    struct KeySeen {
        QEvent::Type type;
        int key;
        quint64 timestamp;
    };
    void NoteFiltered(const QKeyEvent* e)
    {
        m_keysSeen[m_nextKeySeen] = KeySeen{e->type(), e->key(), e->timestamp()};
        m_nextKeySeen = (m_nextKeySeen + 1) % m_keysSeen.size();
    }
    bool WasFiltered(const QKeyEvent* e) const
    {
        return std::any_of(m_keysSeen.begin(), m_keysSeen.end(), [&](const KeySeen& k) {
            return k.type == e->type() && k.key == e->key() && k.timestamp == e->timestamp();
        });
    }

    // The key's messages go through pre-translation: a swallowed WM_KEYDOWN or WM_KEYUP keeps the
    // key from the page, a swallowed WM_CHAR takes its text from the key (the engine still makes
    // the characters of Enter, Tab, Backspace and Escape from the key itself). True when the page
    // must not see the event as it is.
    bool FilterKey(QWidget* input, QKeyEvent* e)
    {
        const HWND self = hwnd;
        std::vector<MSG> messages = plat::ui::detail::KeyMessagesOfEvent(self, e, e->type() == QEvent::KeyPress);
        if (messages.empty()) return false;
        QPointer<QWidget> alive(input);
        bool dropText = false;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            KeyGate gate{self, false};
            KeyGate* outer = g_keyGate;
            g_keyGate = &gate;
            const bool eaten = plat::ui::detail::PreTranslateKeyMessage(&messages[i]);
            g_keyGate = outer;
            // The owner may have closed the window meanwhile.
            if (!alive || !IsWindow(self)) return true;
            if (!eaten || gate.delivered) continue;
            if (i == 0) return true;
            dropText = true;
        }
        if (!dropText) return false;
        QKeyEvent bare(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                       e->nativeModifiers(), QString(), e->isAutoRepeat(), static_cast<quint16>(e->count()));
        QPointer<QWebEngineView> view(this);
        m_resendingKey = true;
        QCoreApplication::sendEvent(input, &bare);
        if (view) m_resendingKey = false;
        return true;
    }

    void InstallScript()
    {
        QWebEngineScriptCollection& scripts = m_page->scripts();
        for (const QWebEngineScript& old : scripts.find(kScriptName)) scripts.remove(old);
        QWebEngineScript script;
        script.setName(kScriptName);
        script.setSourceCode(IsolatedWorldScript(m_options));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(kIsolatedWorld);
        script.setRunsOnSubFrames(true);
        scripts.insert(script);
    }

    void OnLoading(const QWebEngineLoadingInfo& info)
    {
        // A refused or stopped navigation ends as "stopped"; a page (or the engine's error page
        // in its place) as succeeded or failed.
        if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus &&
            info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
            return;
        // The listener where the engine did not run it at the document's creation (a page that
        // re-joins a renderer shared with other pages after the old one ended can miss its
        // scripts; the script keeps to what it finds in place), and its channel, should the
        // transport have come late to the document.
        m_page->runJavaScript(QStringLiteral("if (!window.__ormaFrame) {\n") + IsolatedWorldScript(m_options) +
                                  QStringLiteral("\n}\nwindow.__ormaFrame && window.__ormaFrame.connect()"),
                              kIsolatedWorld);
        auto* record = new DocumentComplete;
        record->url = ToU16(info.url().toString(QUrl::FullyEncoded));
        record->errorPage = info.isErrorPage() || info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
        plat::PostOwnedMessage(hwnd, kMsgDocumentComplete, 0, record);
    }

    void OnNewWindow(QWebEngineNewWindowRequest& request)
    {
        // No window is made: the address becomes a navigation of this browser.
        const QUrl url = request.requestedUrl();
        auto* offer = new Offer;
        offer->origin = WEBNAV_NEWWINDOW;
        offer->url = url;
        offer->text = Sanitised(ToU16(url.toString(QUrl::FullyEncoded)));
        if (approvedLinks > 0) {
            // The second step of a link the parent already let through (target "_blank").
            --approvedLinks;
            offer->approved = true;
        }
        if (offer->text.empty()) {
            delete offer;
            return;
        }
        Post(offer);
    }

    BrowserPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    Bridge* m_bridge = nullptr;
    PageOptions m_options;
    bool m_acceptDrops = true;
    bool m_resendingKey = false;
    // The last keys pre-translated, to know them when the engine hands them on unused.
    std::array<KeySeen, 16> m_keysSeen{};
    std::size_t m_nextKeySeen = 0;
};

void Bridge::navigate(const QString& kind, const QString& id, const QString& text, bool replacesTop)
{
    m_view->OfferLink(kind, id, text, replacesTop);
}

BrowserPage::BrowserPage(QWebEngineProfile* profile, BrowserView* view) : QuietPage(profile, view), m_view(view) { }

// What a browser loads of its own accord or for a page: http, https, about; file only where the
// page itself is local (a page from the network never opens local files).
bool Loadable(const QString& scheme, const QUrl& current, bool forPage)
{
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("about"))
        return true;
    if (scheme == QLatin1String("file")) return !forPage || current.isLocalFile() || current.isEmpty();
    return false;
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const QString scheme = url.scheme().toLower();
    if (IsProgramScheme(ToU16(scheme))) {
        // The page's own navigation to one of the program's links that got past the isolated
        // world (a server's redirect, a history entry): the engine's URL of it may be mangled,
        // but it is all there is.
        const std::u16string text = Sanitised(ToU16(url.toString(QUrl::FullyEncoded)));
        if (!text.empty()) {
            auto* offer = new Offer;
            offer->origin = WEBNAV_PAGE;
            offer->text = text;
            m_view->Post(offer);
        }
        return false;
    }
    if (!isMainFrame) {
        return Loadable(scheme, this->url(), true) || scheme == QLatin1String("data") ||
               scheme == QLatin1String("blob");
    }
    switch (type) {
    case NavigationTypeTyped:  // this browser's own load
    case NavigationTypeReload:
    case NavigationTypeBackForward: return true;
    case NavigationTypeLinkClicked:
        if (m_view->approvedLinks > 0) {
            --m_view->approvedLinks;
            return Loadable(scheme, this->url(), true);
        }
        break;
    default: break;
    }
    if (!Loadable(scheme, this->url(), true)) return false;
    auto* offer = new Offer;
    offer->origin = type == NavigationTypeLinkClicked ? WEBNAV_LINK : WEBNAV_PAGE;
    offer->text = Sanitised(ToU16(url.toString(QUrl::FullyEncoded)));
    offer->underWay = true;
    offer->serial = ++m_view->navigationSerial;
    m_view->Post(offer);
    return true;
}

BrowserView* BrowserOf(HWND hwnd) { return dynamic_cast<BrowserView*>(plat::ui::detail::WidgetOf(hwnd)); }

// The parent's answer to a navigation, then what follows from it.
void DeliverOffer(HWND hwnd, const Offer& offer)
{
    BrowserView* view = BrowserOf(hwnd);
    if (!view) return;
    BOOL cancel = FALSE;
    if (!offer.approved) {
        std::u16string text = offer.text;
        VARIANT url = MakeTextVariant(text);
        NMWEBNAVIGATE nm{};
        nm.hdr.hwndFrom = hwnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
        nm.hdr.code = WBN_BEFORENAVIGATE;
        nm.url = &url;
        nm.cancel = &cancel;
        nm.origin = offer.origin;
        if (HWND parent = GetParent(hwnd))
            SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
        view = BrowserOf(hwnd);  // the parent may have destroyed the browser meanwhile
        if (!view) return;
    }
    BrowserPage* page = view->Page();
    if (!offer.linkId.isEmpty()) {
        // A link waiting in its frame: follow it there (its target and frame as the page made
        // them), or forget it.
        const bool follow = !cancel && Loadable(ToQ(SchemeOf(offer.text)), page->url(), true);
        if (follow && offer.replacesTop) ++view->approvedLinks;
        view->AnswerLink(offer.linkId, follow);
        return;
    }
    if (offer.underWay) {
        if (cancel && offer.serial == view->navigationSerial && page->isLoading())
            page->triggerAction(QWebEnginePage::Stop);
        return;
    }
    if (cancel || offer.url.isEmpty()) return;
    if (!Loadable(offer.url.scheme().toLower(), page->url(), offer.origin != WEBNAV_PROGRAM)) return;
    // What the page was loading, and a reload or redirect it has scheduled, end first: a page
    // that navigates itself over and over must not race the navigation decided here (the
    // program's, or a page's new window that becomes this browser's).
    page->triggerAction(QWebEnginePage::Stop);
    page->load(offer.url);
}

void DeliverDocumentComplete(HWND hwnd, const DocumentComplete& record)
{
    std::u16string text = record.url;
    VARIANT url = MakeTextVariant(text);
    NMWEBDOCUMENT nm{};
    nm.hdr.hwndFrom = hwnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.hdr.code = WBN_DOCUMENTCOMPLETE;
    nm.url = &url;
    nm.errorPage = record.errorPage ? TRUE : FALSE;
    if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

LRESULT BrowserProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;  // the view paints every pixel
    // The page takes every key itself; one that a dialog manager dispatches here while the page's
    // key is pre-translated goes on to the page.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        if (g_keyGate && g_keyGate->browser == hwnd) g_keyGate->delivered = true;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (wp && dc) plat::ui::detail::PaintWidgetInto(dc, BrowserOf(hwnd));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case kMsgOffer: {
        std::unique_ptr<Offer> offer(reinterpret_cast<Offer*>(lp));
        DeliverOffer(hwnd, *offer);
        return 0;
    }
    case kMsgDocumentComplete: {
        std::unique_ptr<DocumentComplete> record(reinterpret_cast<DocumentComplete*>(lp));
        DeliverDocumentComplete(hwnd, *record);
        return 0;
    }
    case kMsgScriptResult: {
        std::unique_ptr<ScriptResult> record(reinterpret_cast<ScriptResult*>(lp));
        if (record->done) record->done(TRUE, record->text);
        return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// The address the engine loads for a program's Navigate: URLs of the kinds a browser loads, or a
// program path as a file URL. Empty when there is none.
QUrl AddressUrl(const std::u16string& address)
{
    const std::u16string scheme = SchemeOf(address);
    if (scheme.empty()) {
        const std::string path = plat::ResolvePath(std::u16string_view(address));
        return path.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(path));
    }
    const QUrl url(ToQ(address));
    if (!url.isValid() || !Loadable(ToQ(scheme), QUrl(), false)) return {};
    return url;
}

}  // namespace

void RegisterBrowserClass()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &BrowserProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWebBrowserClass;
    plat::ui::detail::RegisterClassWithWidget(&wc, [](const plat::ui::detail::WidgetRequest& req) -> QWidget* {
        auto* view = new BrowserView(req.parent);
        // The engine's view comes out of its construction as not hidden; the window shows it
        // when its style says so.
        view->hide();
        return view;
    });
}

QWebEngineView* ViewOf(HWND browser) { return BrowserOf(browser); }

QWidget* InputWidgetOf(HWND browser)
{
    BrowserView* view = BrowserOf(browser);
    return view ? view->focusProxy() : nullptr;
}

long long RendererPid(HWND browser)
{
    BrowserView* view = BrowserOf(browser);
    return view ? view->page()->renderProcessPid() : 0;
}

}  // namespace plat::ui::web::detail

namespace plat::ui::web {

using detail::BrowserOf;

BOOL BrowserNavigate(HWND browser, const char16_t* address)
{
    detail::BrowserView* view = BrowserOf(browser);
    if (!view || !address || !*address) return FALSE;
    const std::u16string text(address);
    const QUrl url = detail::AddressUrl(text);
    if (url.isEmpty()) return FALSE;
    auto* offer = new detail::Offer;
    offer->origin = WEBNAV_PROGRAM;
    offer->text = text;
    offer->url = url;
    view->Post(offer);
    return TRUE;
}

namespace {
// Runs `change` on the browser's view; FALSE for a window that is not a browser.
template <typename Change>
BOOL WithView(HWND browser, Change&& change)
{
    detail::BrowserView* view = BrowserOf(browser);
    if (!view) return FALSE;
    change(*view);
    return TRUE;
}
}  // namespace

BOOL BrowserRefresh(HWND browser)
{
    return WithView(browser, [](detail::BrowserView& v) { v.Page()->triggerAction(QWebEnginePage::Reload); });
}

BOOL BrowserStop(HWND browser)
{
    return WithView(browser, [](detail::BrowserView& v) { v.Page()->triggerAction(QWebEnginePage::Stop); });
}

std::u16string BrowserLocation(HWND browser)
{
    detail::BrowserView* view = BrowserOf(browser);
    return view ? detail::ToU16(view->Page()->url().toString(QUrl::FullyEncoded)) : std::u16string();
}

BOOL BrowserIsLoading(HWND browser)
{
    detail::BrowserView* view = BrowserOf(browser);
    return view && view->Page()->isLoading() ? TRUE : FALSE;
}

BOOL BrowserSetAcceptDrops(HWND browser, BOOL accept)
{
    return WithView(browser, [&](detail::BrowserView& v) { v.SetAcceptDropsEverywhere(accept != FALSE); });
}

BOOL BrowserSetBackgroundColor(HWND browser, COLORREF color)
{
    return WithView(browser, [&](detail::BrowserView& v) {
        v.Page()->setBackgroundColor(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    });
}

BOOL BrowserSetContextMenu(HWND browser, BOOL enabled)
{
    return WithView(browser, [&](detail::BrowserView& v) {
        v.setContextMenuPolicy(enabled ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    });
}

BOOL BrowserSetScrollBars(HWND browser, BOOL shown)
{
    return WithView(browser, [&](detail::BrowserView& v) { v.SetScrollBars(shown != FALSE); });
}

BOOL BrowserSetPageScript(HWND browser, BOOL enabled)
{
    return WithView(browser, [&](detail::BrowserView& v) {
        v.Page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled != FALSE);
    });
}

BOOL BrowserRunScript(HWND browser, const char16_t* script, ScriptCallback done)
{
    detail::BrowserView* view = BrowserOf(browser);
    if (!view || !script) return FALSE;
    QPointer<detail::BrowserView> guard(view);
    view->Page()->runJavaScript(detail::ToQ(script), detail::kIsolatedWorld,
                                [guard, done = std::move(done)](const QVariant& value) {
                                    if (!guard || !guard->hwnd) return;
                                    auto* record = new detail::ScriptResult{done, detail::ScriptValueText(value)};
                                    plat::PostOwnedMessage(guard->hwnd, detail::kMsgScriptResult, 0, record);
                                });
    return TRUE;
}

BOOL BrowserRunScriptSync(HWND browser, const char16_t* script, std::u16string* result, DWORD timeoutMs)
{
    detail::BrowserView* view = BrowserOf(browser);
    if (!view || !script) return FALSE;
    struct State {
        bool answered = false;
        std::u16string text;
    };
    auto state = std::make_shared<State>();
    view->Page()->runJavaScript(detail::ToQ(script), detail::kIsolatedWorld, [state](const QVariant& value) {
        state->answered = true;
        state->text = detail::ScriptValueText(value);
    });
    const int bound = static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF));
    plat::ui::PumpUntil([&] { return state->answered || !IsWindow(browser); }, bound);
    if (!state->answered || !IsWindow(browser)) return FALSE;
    if (result) *result = state->text;
    return TRUE;
}

}  // namespace plat::ui::web

#include "web_browser.moc"
