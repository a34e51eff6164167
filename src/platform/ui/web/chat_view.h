// The chat view window (class "OrmaChatView"): a web view that holds one chat log, for content
// that other members wrote. Create it with CreateWindowExW as a child (after PrepareWebEngine,
// web_engine.h), give it its document with ChatViewSetDocument and write to it with the log
// operations below.
//
// What keeps the content harmless (the lines arrive sanitized; this is the layer under that):
// - one shared profile for every chat view, off the record; page script, plugins and window
//   opening off; drops, the engine's context menu, reload and history keys (F5, Ctrl+R,
//   Alt+Left/Right) do nothing; the program's link schemes load nothing;
// - a request filter (ChatViewSetRequestFilter) lets through only what it answers true for, the
//   initial document aside, and counts what it blocks;
// - every navigation after the initial document is cancelled; a link's raw href (read by a
//   listener in the isolated script world, never through the engine's URL parsing) goes to the
//   parent instead; each "vcx:" link reports at most once;
// - marquees pause under the pointer;
// - all DOM work runs in the isolated world, which the page's own script cannot reach.
//
// What the parent hears, as WM_NOTIFY with the view's control id, always sent from a message the
// view posts to itself (never from inside the engine, so the parent may open menus and modal
// loops):
// - CVN_DOCUMENTCOMPLETE (NMCHATVIEWDOC) when the document of ChatViewSetDocument has loaded
//   (ok FALSE when it failed);
// - CVN_LINKCLICKED (NMCHATVIEWLINK) for an activated link or a navigation the page started;
// - CVN_CONTEXTMENU (NMCHATVIEWMENU) for a right click: the link under it, if any;
// - CVN_RENDERERGONE when the page's renderer process ended: the document is gone, the
//   operations queued and under way failed; a new ChatViewSetDocument starts a new renderer.
//
// Log operations run in order, one FIFO per view, each after the ones queued before it; those
// queued before the first document, or after a ChatViewSetDocument, wait for that document. Each
// may take a callback, called with ok (the operation ran in the document) and its value, later,
// from a message the view posts to itself. Consecutive operations travel to the page together.
//
// Which thread calls: the UI thread, for everything here.
#pragma once

#include "platform/ui/winuser.h"

#include <functional>
#include <string>

inline constexpr char16_t kChatViewClass[] = u"OrmaChatView";

constexpr UINT CVN_FIRST = 0U - 3100U;
constexpr UINT CVN_DOCUMENTCOMPLETE = CVN_FIRST;
constexpr UINT CVN_LINKCLICKED = CVN_FIRST - 1;
constexpr UINT CVN_CONTEXTMENU = CVN_FIRST - 2;
constexpr UINT CVN_RENDERERGONE = CVN_FIRST - 3;

// Where a reported link comes from.
constexpr DWORD CVL_LINK = 1;  // the member activated a link
constexpr DWORD CVL_PAGE = 2;  // a navigation the page started (cancelled like every other)

struct NMCHATVIEWDOC {
    NMHDR hdr;
    BOOL ok;
};

struct NMCHATVIEWLINK {
    NMHDR hdr;
    const char16_t* href;  // as written in the page (zero-terminated, no NUL inside)
    DWORD origin;          // CVL_...
    BOOL inMemberLine;     // the link lies in a line appended with CVA_MEMBER (or its origin is unknown)
};

struct NMCHATVIEWMENU {
    NMHDR hdr;
    const char16_t* href;  // the link under the pointer as written; empty when none
    const char16_t* text;  // that link's text
    POINT point;           // in the view's client coordinates
};

// ChatViewAppendLine flags.
constexpr DWORD CVA_MEMBER = 0x1;  // the line was built from what a member sent

namespace plat::ui::web {

// The view's callbacks: ok, and the operation's value (see each operation).
using ChatViewCallback = std::function<void(BOOL ok, long long value)>;

// The document: `html` as it is (the program's own), with `baseFolder` (a local folder) as the
// base of relative addresses. Queued like the operations; operations queued after it wait for
// it. The callback comes with the document's completion (value 0).
BOOL ChatViewSetDocument(HWND view, const std::u16string& html, const std::u16string& baseFolder,
                         ChatViewCallback done = {});

// Appends <DIV style="WIDTH: 100%; WORD-WRAP: break-word" align="left"> with `html` parsed
// inside it (the line cannot leave its DIV) at the end of the body. Value: the DIVs in the body.
BOOL ChatViewAppendLine(HWND view, const std::u16string& html, DWORD flags = 0, ChatViewCallback done = {});
// Appends `html` at the end of the body as it is (no DIV). Value: the DIVs in the body.
BOOL ChatViewAppendHtml(HWND view, const std::u16string& html, ChatViewCallback done = {});
// When the body holds at least `atLeast` DIVs, removes the `count` first ones. Value: the DIVs
// left.
BOOL ChatViewTrimLines(HWND view, int atLeast, int count, ChatViewCallback done = {});
// Value: the DIVs in the body.
BOOL ChatViewCountLines(HWND view, ChatViewCallback done);
// Removes every DIV of the body. Value: 0.
BOOL ChatViewClearLines(HWND view, ChatViewCallback done = {});
// Scrolls the document to `top`. Value: the scroll position reached. Of the scrolls that travel to
// the page together only the last runs (each scroll lays the document out); the others give 0.
BOOL ChatViewScrollTo(HWND view, int top, ChatViewCallback done = {});
// Value: 1 when the selection is a range of text, else 0.
BOOL ChatViewSelectionIsText(HWND view, ChatViewCallback done);
// Copies the selection to the clipboard. Value: 0.
BOOL ChatViewCopy(HWND view, ChatViewCallback done = {});
// Calls back when every operation queued before it has run (value 0; ok as for any operation).
BOOL ChatViewFlush(HWND view, ChatViewCallback done);
// Operations queued or under way.
int ChatViewPendingOperations(HWND view);

// The filter of every chat view's requests, process-wide: an absolute URL as the engine asks it,
// true to let it through. Without a filter every request is blocked.
void ChatViewSetRequestFilter(std::function<bool(const std::u16string& url)> filter);
// Requests blocked since the program started.
long long ChatViewBlockedRequests();

}  // namespace plat::ui::web
