// The browser child window (class "OrmaWebBrowser"): a window of the layer that shows one web
// page. Create it with CreateWindowExW as a child (after PrepareWebEngine, web_engine.h) and drive
// it with the calls below.
//
// What the parent hears, as WM_NOTIFY with the window's control id:
// - WBN_BEFORENAVIGATE (NMWEBNAVIGATE) before the browser follows a navigation: a link the user
//   activated (mouse or keyboard), a navigation the page starts itself (script, form, refresh,
//   redirect), a request for a new window (it becomes a navigation of this browser), and the
//   program's own BrowserNavigate. The address is text as the page wrote it: for links, the
//   href attribute as written (a relative link resolved against the page), read by a listener
//   that runs in every frame in an isolated script world, so the engine's URL parsing (which
//   would turn "ormaid://12" into a host 0.0.0.12) never touches it. Setting *cancel to TRUE
//   stops the navigation. When not cancelled the browser loads what a browser can load (http,
//   https, about; file only from a local page or the program's own call); anything else (the
//   program's link schemes in particular) goes nowhere.
//   Links, the program's call and new windows are offered before anything loads. A navigation the
//   page starts by itself to http, https or file is already under way when it is offered, and a
//   cancel stops it (as far as it has not finished); one to the program's link schemes never
//   starts.
// - WBN_DOCUMENTCOMPLETE (NMWEBDOCUMENT) when the main document finished loading, an error page
//   included; a navigation that was refused or stopped completes nothing.
// Both are sent from a message the browser posts to itself, never from inside the engine, so the
// parent may run modal loops, show message boxes or destroy the browser while handling them.
//
// Pages cannot open windows, dialogs, downloads, file choosers or anything on the desktop.
//
// Keys typed into the page pass the windows that hold the browser first, as the layer's own keys
// do: WM_KEYDOWN with its WM_CHARs, or WM_KEYUP, addressed to the browser window, go through
// their PreTranslateMessage chain. A swallowed WM_KEYDOWN or WM_KEYUP keeps the key from the page.
// The browser wants all keys (WM_GETDLGCODE), so a dialog manager on the way leaves them to it.
//
// Which thread calls: the UI thread, for everything here.
#pragma once

#include "platform/ui/web/variant.h"
#include "platform/ui/winuser.h"

#include <functional>
#include <string>

inline constexpr char16_t kWebBrowserClass[] = u"OrmaWebBrowser";

constexpr UINT WBN_FIRST = 0U - 3000U;
constexpr UINT WBN_BEFORENAVIGATE = WBN_FIRST;
constexpr UINT WBN_DOCUMENTCOMPLETE = WBN_FIRST - 1;

// Where a navigation comes from.
constexpr DWORD WEBNAV_PROGRAM = 0;    // BrowserNavigate
constexpr DWORD WEBNAV_LINK = 1;       // the user activated a link
constexpr DWORD WEBNAV_PAGE = 2;       // the page itself (script, form, refresh, redirect)
constexpr DWORD WEBNAV_NEWWINDOW = 3;  // a new window the page asked for

struct NMWEBNAVIGATE {
    NMHDR hdr;
    VARIANT* url;  // VT_BSTR: the address
    BOOL* cancel;  // preset to FALSE
    DWORD origin;  // WEBNAV_...
};

struct NMWEBDOCUMENT {
    NMHDR hdr;
    VARIANT* url;    // VT_BSTR: the document's address
    BOOL errorPage;  // the engine's error page stands in for the document
};

namespace plat::ui::web {

// Navigates to an address: http, https, about and file URLs, or a program path ("C:\x" style
// or "\skins\ui\loading.htm" relative to the program folder, or an absolute path), which becomes
// a file URL. The navigation is offered to the parent first (WEBNAV_PROGRAM) and starts when it
// is not cancelled. FALSE for a window that is not a browser, a null or empty address, or an
// address a browser cannot load.
BOOL BrowserNavigate(HWND browser, const char16_t* address);
BOOL BrowserRefresh(HWND browser);
BOOL BrowserStop(HWND browser);
// The address of the document shown (empty before the first one).
std::u16string BrowserLocation(HWND browser);
BOOL BrowserIsLoading(HWND browser);

// Settings, each in force from the call on (also for the document shown):
// whether things dropped on the view are taken (and a dropped file or link opened); on at first.
BOOL BrowserSetAcceptDrops(HWND browser, BOOL accept);
// the colour shown where the page paints nothing (white at first).
BOOL BrowserSetBackgroundColor(HWND browser, COLORREF color);
// the engine's own context menu on a right click (on at first). The page still gets its
// "contextmenu" event either way.
BOOL BrowserSetContextMenu(HWND browser, BOOL enabled);
// scroll bars of the main document: off hides them and stops the document from scrolling (on at
// first).
BOOL BrowserSetScrollBars(HWND browser, BOOL shown);
// the page's own script (inline scripts, "on..." attributes, "javascript:" links, script files),
// on at first. Off is the mode for content written by other members. The browser's own listener
// and the DOM calls below run in their isolated world either way.
BOOL BrowserSetPageScript(HWND browser, BOOL enabled);
// The view draws no border of its own, so there is none to switch off.

// DOM calls: `script` runs in the browser's isolated script world (it sees the page's document
// but none of the page's script objects) in the main frame. Its value (of the last expression)
// comes back as text: a string as it is, a number or boolean in its JavaScript spelling, an
// array or object as JSON, undefined and null (and a script that threw) as an empty text.
//
// The callback runs later, from a message the browser posts to itself, with ok = TRUE; it is
// not called when the browser is destroyed or its page goes away first.
using ScriptCallback = std::function<void(BOOL ok, const std::u16string& result)>;
BOOL BrowserRunScript(HWND browser, const char16_t* script, ScriptCallback done);
// The same, waiting for the value: the layer's loop runs meanwhile (Qt events, posted messages
// and timers are handled, so the caller must expect other windows' messages to run), for at most
// `timeoutMs` of real time. FALSE when the browser goes away, the time runs out or the page gave
// no answer.
BOOL BrowserRunScriptSync(HWND browser, const char16_t* script, std::u16string* result, DWORD timeoutMs = 5000);

}  // namespace plat::ui::web
