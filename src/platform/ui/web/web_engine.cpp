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
#include <string>

namespace plat::ui::web {
namespace detail {
void RegisterBrowserClass();   // web_browser.cpp
void RegisterChatViewClass();  // chat_view.cpp
}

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

// The engine reads its command line flags from the environment when it starts.
void AddEngineFlag(const char* flag)
{
    std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
    if (flags.find(flag) != std::string::npos) return;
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
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    AddEngineFlag("--disable-gpu");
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
