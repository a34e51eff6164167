// The system tooltip control (class "tooltips_class32"): a small topmost popup with a tool's
// text, shown near the pointer when it has rested on a tool. A program creates one with
// CreateWindowExW(.., TOOLTIPS_CLASSW, .., WS_POPUP, .., owner, ..) without registering the
// class; the tooltip makes itself topmost and never takes the activation.
//
// Tools: a window (TTF_IDISHWND: uId is the window's handle, the whole window is the tool) or a
// rectangle of a window's client area (hwnd, uId, rect). The text is the tool's own, or, for
// LPSTR_TEXTCALLBACKW, asked of the tool's window each time it shows: WM_NOTIFY with
// TTN_GETDISPINFOW (an NMTTDISPINFOW: answer in lpszText or szText).
//
// The tooltip sees the pointer only through the messages relayed to it (TTM_RELAYEVENT with the
// MSG the tool's window got): a move onto a tool starts the initial delay (TTDT_INITIAL,
// 500 ms), after which the tip shows 20 pixels below the pointer; it goes after the automatic
// pop time (TTDT_AUTOPOP, 5000 ms), on a button press relayed, or when the pointer leaves the
// tool (looked at every kTooltipLeaveCheckMs), and it comes again only after the pointer left the
// tool. Moving from one tool to another while a tip shows waits the reshow time (TTDT_RESHOW,
// 100 ms). Every time is a window timer, so it follows the process clock. TTM_ACTIVATE FALSE
// hides the tip and ignores relayed messages until TTM_ACTIVATE TRUE.
//
// The tip: COLOR_INFOBK background, COLOR_INFOTEXT text, a one-pixel frame, the window's font;
// one line unless TTM_SETMAXTIPWIDTH gave a width, at which the text wraps (and "\r\n" breaks).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/winuser.h"

#define TOOLTIPS_CLASSW u"tooltips_class32"
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<char16_t*>(static_cast<std::intptr_t>(-1)))

constexpr DWORD TTS_ALWAYSTIP = 0x01;  // shows for inactive windows too (the layer always does)
constexpr DWORD TTS_NOPREFIX = 0x02;

constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;  // accepted; relaying stays the caller's work

struct TOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;     // the window the tool belongs to (gets TTN_GETDISPINFOW)
    UINT_PTR uId;  // the tool's id, or the tool window with TTF_IDISHWND
    RECT rect;     // client coordinates of hwnd; unused with TTF_IDISHWND
    HINSTANCE hinst;
    char16_t* lpszText;  // the text, or LPSTR_TEXTCALLBACKW
    LPARAM lParam;
    void* lpReserved;
};

// TTN_GETDISPINFOW's record.
struct NMTTDISPINFOW {
    NMHDR hdr;  // hwndFrom the tooltip, idFrom the tool's uId, code TTN_GETDISPINFOW
    char16_t* lpszText;
    char16_t szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};

// TTN_GETDISPINFOA's record: the text in the thread's code page.
struct NMTTDISPINFOA {
    NMHDR hdr;
    char* lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};

constexpr UINT TTM_ACTIVATE = WM_USER + 1;      // wParam TRUE / FALSE
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;  // wParam TTDT_..., lParam ms (-1: the default)
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;    // lParam MSG*
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;    // wParam TTDT_...; result ms
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;  // lParam pixels (-1: no wrapping); result the old
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTM_ADDTOOLW = WM_USER + 50;        // lParam TOOLINFOW*; TRUE when added
constexpr UINT TTM_DELTOOLW = WM_USER + 51;        // lParam TOOLINFOW* (hwnd, uId)
constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;    // lParam TOOLINFOW* (hwnd, uId, rect)
constexpr UINT TTM_GETTOOLINFOW = WM_USER + 53;    // lParam TOOLINFOW* (hwnd, uId; lpszText: buffer)
constexpr UINT TTM_GETTEXTW = WM_USER + 56;        // lParam TOOLINFOW* (hwnd, uId, lpszText buffer)
constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;  // lParam TOOLINFOW* (hwnd, uId, lpszText)

constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;

constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10;
constexpr UINT TTN_NEEDTEXTW = TTN_GETDISPINFOW;
// The narrow form: the tooltip never sends it; defined for handlers written for both forms.
constexpr UINT TTN_GETDISPINFOA = TTN_FIRST - 0;
constexpr UINT TTN_NEEDTEXTA = TTN_GETDISPINFOA;
constexpr UINT TTN_SHOW = TTN_FIRST - 1;
constexpr UINT TTN_POP = TTN_FIRST - 2;

namespace plat::ui {
constexpr UINT kTooltipLeaveCheckMs = 100;
}  // namespace plat::ui
