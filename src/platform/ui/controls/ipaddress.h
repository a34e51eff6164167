// The system IP address control (class "SysIPAddress32", WC_IPADDRESSW): four number fields with
// dots between them. A program creates one with CreateWindowExW(.., WC_IPADDRESSW, ..) without
// registering the class.
//
// What it does:
// - The fields are four child "Edit" windows (ES_CENTER | ES_AUTOHSCROLL, no frame, at most three
//   characters), made in the control's WM_CREATE in field order, so the first child and each next
//   sibling are fields 0 to 3; their ids are 1 to 4. A program may subclass them (a skinned edit
//   does); what their procedures pass on keeps the behaviour below.
// - In a field only digits are typed; a third digit, or '.' in a field that has digits, moves to
//   the next field with its text selected. Left at the start of a field goes to the previous one,
//   Right at its end to the next one, Backspace in an empty field to the end of the previous one.
// - Leaving a field (the focus moves elsewhere) keeps its number inside the field's range (0..255
//   unless IPM_SETRANGE narrowed it) and tells the parent WM_NOTIFY IPN_FIELDCHANGED with the field
//   and its value (-1: blank); the parent may answer with another value in iValue, which the field
//   takes (kept inside the range).
// - The parent gets WM_COMMAND EN_CHANGE (the control's id and handle) when the user changes a
//   field's text, and once for IPM_SETADDRESS, IPM_CLEARADDRESS or WM_SETTEXT that change it.
// - The fields' colour requests (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC, lParam the field) reach the
//   control, which passes them to its parent; a window object over the control sees them first and
//   reflects them to a field's object.
// - WM_GETTEXT answers "a.b.c.d" (a blank field empty between its dots); WM_SETTEXT takes that
//   form. The focus given to the control goes to its first field; a click beside the fields to
//   the nearest one.
// - Every window of the class has a two-pixel frame (WS_EX_CLIENTEDGE is added while it is made).
//   WM_PAINT fills the client area with the brush the parent answers to WM_CTLCOLOREDIT (the window
//   colour without one) and draws the dots in the text colour it left.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/winuser.h"

#define WC_IPADDRESSW u"SysIPAddress32"

// ---- messages ------------------------------------------------------------------------------
constexpr UINT IPM_CLEARADDRESS = WM_USER + 100;
constexpr UINT IPM_SETADDRESS = WM_USER + 101;  // lParam MAKEIPADDRESS(...)
// lParam DWORD*: the address (blank fields 0); result the number of fields that are not blank.
constexpr UINT IPM_GETADDRESS = WM_USER + 102;
// wParam the field (0..3), lParam MAKEIPRANGE(low, high); FALSE for a bad field or low > high.
constexpr UINT IPM_SETRANGE = WM_USER + 103;
// wParam the field (0..3) to focus, its text selected; above 3, the first blank field (the first
// field when none is blank).
constexpr UINT IPM_SETFOCUS = WM_USER + 104;
constexpr UINT IPM_ISBLANK = WM_USER + 105;  // TRUE when every field is blank

constexpr DWORD MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4)
{
    return (static_cast<DWORD>(b1) << 24) | (static_cast<DWORD>(b2) << 16) | (static_cast<DWORD>(b3) << 8) | b4;
}
constexpr LPARAM MAKEIPRANGE(BYTE low, BYTE high) { return static_cast<LPARAM>((static_cast<WORD>(high) << 8) | low); }
constexpr BYTE FIRST_IPADDRESS(DWORD a) { return static_cast<BYTE>((a >> 24) & 0xFF); }
constexpr BYTE SECOND_IPADDRESS(DWORD a) { return static_cast<BYTE>((a >> 16) & 0xFF); }
constexpr BYTE THIRD_IPADDRESS(DWORD a) { return static_cast<BYTE>((a >> 8) & 0xFF); }
constexpr BYTE FOURTH_IPADDRESS(DWORD a) { return static_cast<BYTE>(a & 0xFF); }

// ---- notifications ---------------------------------------------------------------------------
constexpr UINT IPN_FIRST = static_cast<UINT>(-860);
constexpr UINT IPN_FIELDCHANGED = IPN_FIRST - 0;

struct NMIPADDRESS {
    NMHDR hdr;
    int iField;  // 0..3
    int iValue;  // the field's number, -1 when blank; the parent may change it
};
