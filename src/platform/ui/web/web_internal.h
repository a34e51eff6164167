// Inside the browser layer (and for its tests and the chat view's profile): the Qt objects behind
// a browser window, the profile guards and the isolated-world script.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

#include <QString>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace plat::ui::web::detail {

// The program's link schemes as a regular expression alternative ("ormaid|vcx|...").
QString ProgramSchemePattern();

// The isolated world of the browser's own scripts (the listener, the page options, DOM calls).
constexpr int kIsolatedWorld = 1;  // QWebEngineScript::ApplicationWorld

// What the isolated-world script sets up in the top document besides its listeners.
struct PageOptions {
    bool scrollBars = true;
};
// The script injected at document creation into every frame: the web channel's client, the link
// listener, the guard against page-started navigations to the program's schemes, the options.
QString IsolatedWorldScript(const PageOptions& options);
// The web channel's client script (for the isolated worlds that report to the program).
QString WebChannelClient();
// A statement for the isolated world that applies changed options to the document shown.
QString ApplyOptionsStatement(const PageOptions& options);

// Makes a profile safe for the program's pages: the program's schemes answer nothing, no unknown
// scheme reaches the desktop, downloads are refused. Idempotent per profile.
void GuardProfile(QWebEngineProfile* profile);
// The profile of the browser windows (the engine's default, off the record), guarded.
QWebEngineProfile* BrowserProfile();

// The engine's view behind a browser window; null for other windows.
QWebEngineView* ViewOf(HWND browser);
// The widget that takes the view's mouse and key input (where tests send QTest events); null
// until the view has shown a page.
QWidget* InputWidgetOf(HWND browser);
// The process id of the page's renderer (0 when none runs).
long long RendererPid(HWND browser);

}  // namespace plat::ui::web::detail
