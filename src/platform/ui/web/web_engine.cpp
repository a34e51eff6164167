// Preparing the engine before the application exists, and the guards every profile of the
// program's pages gets.
#include "platform/ui/web/web_engine.h"

#include "platform/base/text.h"
#include "platform/ui/web/web_internal.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSet>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <cstdlib>
#include <cstring>
#include <string>

namespace plat::ui::web {
namespace detail {
void RegisterBrowserClass();   // web_browser.cpp
void RegisterChatViewClass();  // chat_view.cpp
}  // namespace detail

namespace {

constexpr const char* kProgramSchemes[] = {"ormaid", "vcx",     "ormap",     "tolvcb", "tolhide",
                                           "tolgrp", "tolgame", "flashgame", "ahttp"};

// The program's schemes reach this only when a page asks for one as a resource (a picture, a
// frame); nothing is ever there.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// The engine reads its command line flags from the environment when it starts. A switch that the
// environment already gives (with any value) is left as it stands. The flags are the program's
// own: the programs it starts for the member get his (platform/base/environment.h).
void AddEngineFlag(const char* flag)
{
    std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
    const std::string name(flag, std::strcspn(flag, "="));
    for (std::size_t at = flags.find(name); at != std::string::npos; at = flags.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || flags[at - 1] == ' ') && (end == flags.size() || flags[end] == ' ' || flags[end] == '='))
            return;
    }
    if (!flags.empty()) flags += ' ';
    flags += flag;
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace

void PrepareWebEngine()
{
    static bool done = false;
    if (done) return;
    done = true;
    // Everything the program shows is drawn in software (the engine without a GPU process,
    // Quick's software renderer), yet on X the shared context the engine asks for below would
    // still be made, loading the system's software OpenGL driver and its shader compiler: about
    // 50 MB resident for nothing drawn. Without the X plugin's OpenGL part no context is made;
    // the plugin and the engine say so in lines of their own, which go to the debugger output
    // (platform/ui/qt_messages.h). A value the environment gives stands; the programs started
    // for the member get his environment, without this one (platform/base/environment.h).
    setenv("QT_XCB_GL_INTEGRATION", "none", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    AddEngineFlag("--disable-gpu");
    // Pages reuse a renderer process of their own profile instead of starting one each (never
    // one of another profile: the chat views keep to theirs). Starting a renderer is most of
    // what a new page costs, and a room window holds about eight chat views; the price is that
    // the pages of one profile live and die together, which the views survive (a view whose
    // renderer ended sets its document up again).
    AddEngineFlag("--renderer-process-limit=1");
    for (const char* name : kProgramSchemes) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    detail::RegisterBrowserClass();
    detail::RegisterChatViewClass();
}

bool IsProgramScheme(std::u16string_view scheme)
{
    const std::u16string lower = plat::ToLowerAscii(scheme);
    for (const char* name : kProgramSchemes) {
        if (lower == plat::Utf8ToUtf16(name)) return true;
    }
    return false;
}

std::u16string SchemeOf(std::u16string_view address)
{
    std::size_t i = 0;
    while (i < address.size() && address[i] <= u' ') ++i;  // the URL parser's leading blanks
    const std::size_t start = i;
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (i >= address.size() || !letter(address[i])) return {};
    while (i < address.size() && (letter(address[i]) || (address[i] >= u'0' && address[i] <= u'9') ||
                                  address[i] == u'+' || address[i] == u'-' || address[i] == u'.'))
        ++i;
    if (i >= address.size() || address[i] != u':' || i - start < 2) return {};
    return plat::ToLowerAscii(address.substr(start, i - start));
}

namespace detail {

QString ProgramSchemePattern()
{
    QStringList names;
    for (const char* name : kProgramSchemes) names << QString::fromLatin1(name);
    return names.join(QLatin1Char('|'));
}

void GuardProfile(QWebEngineProfile* profile)
{
    static QSet<QWebEngineProfile*> guarded;
    if (!profile || guarded.contains(profile)) return;
    guarded.insert(profile);
    auto* handler = new RefusingSchemeHandler(profile);
    for (const char* name : kProgramSchemes) profile->installUrlSchemeHandler(QByteArray(name), handler);
    profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // A page never writes to the disk.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    QObject::connect(profile, &QObject::destroyed, [profile] { guarded.remove(profile); });
}

QWebEngineProfile* BrowserProfile()
{
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    GuardProfile(profile);
    return profile;
}

}  // namespace detail
}  // namespace plat::ui::web
