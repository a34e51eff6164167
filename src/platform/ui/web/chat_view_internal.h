// Inside the chat view (and for its tests): the shared profile, the isolated-world script, and
// what tests reach behind the window.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

#include <QString>

#include <string>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace plat::ui::web::detail {

// The one profile of every chat view, made (and guarded) on first use.
QWebEngineProfile* ChatViewProfile();
// Asks the process-wide request filter (chat_view.h); counts a refusal.
bool ChatViewRequestAllowed(const std::u16string& url);

// The isolated-world script of a chat document: the web channel's client, the link and menu
// listeners, the marquee pause and the log operations.
QString ChatViewScript();

// The engine's view behind a chat view; null for other windows.
QWebEngineView* ChatViewOf(HWND view);
// The widget that takes the view's mouse and key input (null until the view shows a document).
QWidget* ChatViewInputWidget(HWND view);
long long ChatViewRendererPid(HWND view);
// The address the engine shows (the base of the document).
std::u16string ChatViewLocation(HWND view);
// Page script on or off for this view only (off in every chat view; tests switch it on to show
// that nothing would run anyway).
BOOL ChatViewSetPageScript(HWND view, BOOL enabled);
// Runs `script` in the isolated world and waits for its value as text (bounded real time, the
// layer's loop running meanwhile). FALSE when the view goes, the time runs out or no value came.
BOOL ChatViewRunScriptSync(HWND view, const char16_t* script, std::u16string* result, DWORD timeoutMs = 10000);

}  // namespace plat::ui::web::detail
