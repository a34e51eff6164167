// Icons in the notification area (the system tray) of the desktop.
//
// An icon is known by its window and id. Adding one succeeds whether or not a tray is there: the
// icon shows in the tray as soon as one appears, and until then it is simply not seen. While it
// shows, a click on it reaches the window as the icon's callback message, posted with wParam =
// the icon's id and lParam = the mouse message: a click as the button's down then up message
// (WM_LBUTTONDOWN, WM_LBUTTONUP; the right button WM_RBUTTONDOWN, WM_RBUTTONUP; the middle one
// WM_MBUTTONDOWN, WM_MBUTTONUP), the second click of a double click as WM_LBUTTONDBLCLK then
// WM_LBUTTONUP. GetCursorPos then gives where the pointer was.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/cursor.h"

#include <string>

constexpr DWORD NIM_ADD = 0x00000000;
constexpr DWORD NIM_MODIFY = 0x00000001;
constexpr DWORD NIM_DELETE = 0x00000002;

constexpr UINT NIF_MESSAGE = 0x00000001;  // uCallbackMessage is valid
constexpr UINT NIF_ICON = 0x00000002;     // hIcon is valid
constexpr UINT NIF_TIP = 0x00000004;      // szTip is valid

// The icon's record: the fields the program uses (balloon notices are not offered). cbSize must
// cover them all (a larger value, as a record with more fields would give, is fine).
struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    char16_t szTip[128];  // zero-terminated; read up to 127 characters
};

// NIM_ADD fails for an icon that exists (same window and id); NIM_MODIFY changes what uFlags
// names of an existing icon; NIM_DELETE takes it out. TRUE on success.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);

namespace plat::ui {

// Test and tool entries.
enum class TrayClick { Left, Right, Middle, Double };
// The icon's place on the screen while it shows in a tray; false otherwise.
bool TrayIconGeometry(HWND hwnd, UINT id, RECT* out);
// Acts as a click of the member on the icon (without moving the pointer); false when there is
// no such icon.
bool InjectTrayClick(HWND hwnd, UINT id, TrayClick click);
// The icon's tip; empty when there is no such icon.
std::u16string TrayIconTip(HWND hwnd, UINT id);
// Icons added and not deleted.
int TrayIconCount();
// Calls of Shell_NotifyIconW so far, whatever their result.
long ShellNotifyIconCalls();

}  // namespace plat::ui
