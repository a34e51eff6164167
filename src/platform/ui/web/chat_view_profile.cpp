// The chat views' profile: one for all of them (one cache, one network context, and the
// engine's chance to keep their pages in one renderer), off the record, with the guards of every
// profile of the program's pages and a request filter of its own.
#include "platform/ui/web/chat_view.h"
#include "platform/ui/web/chat_view_internal.h"
#include "platform/ui/web/web_internal.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <atomic>
#include <mutex>

namespace plat::ui::web {
namespace {

std::mutex g_filterLock;
std::function<bool(const std::u16string&)>& Filter()
{
    static std::function<bool(const std::u16string&)> filter;
    return filter;
}
std::atomic<long long> g_blocked{0};

std::u16string ToU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

class ChatRequestInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        // The document itself: the views give it as data, never from an address.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
            info.requestUrl().scheme() == QLatin1String("data"))
            return;
        if (!detail::ChatViewRequestAllowed(ToU16(info.requestUrl().toString(QUrl::FullyEncoded)))) info.block(true);
    }
};

}  // namespace

void ChatViewSetRequestFilter(std::function<bool(const std::u16string& url)> filter)
{
    std::lock_guard<std::mutex> lock(g_filterLock);
    Filter() = std::move(filter);
}

long long ChatViewBlockedRequests() { return g_blocked.load(); }

namespace detail {

bool ChatViewRequestAllowed(const std::u16string& url)
{
    std::function<bool(const std::u16string&)> filter;
    {
        std::lock_guard<std::mutex> lock(g_filterLock);
        filter = Filter();
    }
    if (filter && filter(url)) return true;
    ++g_blocked;
    return false;
}

QWebEngineProfile* ChatViewProfile()
{
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile(QCoreApplication::instance());  // no storage name: off the record
        GuardProfile(p);
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineSettings* s = p->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        p->setUrlRequestInterceptor(new ChatRequestInterceptor(p));
        // The isolated-world script of every chat document, held once for all views and run at
        // each document's creation. Where the engine misses it (pages re-joining a shared
        // renderer after the old one ended), a view's first batch sets the world up.
        QWebEngineScript script;
        script.setName(QStringLiteral("orma-chat-view"));
        script.setSourceCode(ChatViewScript());
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(kIsolatedWorld);
        script.setRunsOnSubFrames(false);
        p->scripts()->insert(script);
        return p;
    }();
    return profile;
}

}  // namespace detail
}  // namespace plat::ui::web
