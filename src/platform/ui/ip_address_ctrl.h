// The window object of an IP address control ("SysIPAddress32", controls/ipaddress.h): creation
// and the messages the program's windows send it, as members.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

class CIPAddressCtrl : public CWnd {
public:
    using CWnd::Create;
    // A child IP address control of `parent` with the given styles (WS_CHILD is added).
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateEx(0, WC_IPADDRESSW, u"", style | WS_CHILD, rect, parent, id);
    }

    BOOL IsBlank() const { return static_cast<BOOL>(SendMessage(IPM_ISBLANK)); }
    void ClearAddress() { SendMessage(IPM_CLEARADDRESS); }
    // Each returns the number of fields that are not blank (blank fields give 0).
    int GetAddress(BYTE& b1, BYTE& b2, BYTE& b3, BYTE& b4) const
    {
        DWORD a = 0;
        const int filled = GetAddress(a);
        b1 = FIRST_IPADDRESS(a);
        b2 = SECOND_IPADDRESS(a);
        b3 = THIRD_IPADDRESS(a);
        b4 = FOURTH_IPADDRESS(a);
        return filled;
    }
    int GetAddress(DWORD& address) const
    {
        return static_cast<int>(SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)));
    }
    void SetAddress(DWORD address) { SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(address)); }
    void SetAddress(BYTE b1, BYTE b2, BYTE b3, BYTE b4) { SetAddress(MAKEIPADDRESS(b1, b2, b3, b4)); }
    void SetFieldFocus(WORD field) { SendMessage(IPM_SETFOCUS, field); }
    BOOL SetFieldRange(int field, BYTE low, BYTE high)
    {
        return static_cast<BOOL>(SendMessage(IPM_SETRANGE, static_cast<WPARAM>(field), MAKEIPRANGE(low, high)));
    }
    // The field edits, 0 to 3 (null when the window has none), for a subclass that takes them over.
    HWND GetFieldWindow(int field) const
    {
        HWND h = m_hWnd ? ::GetWindow(m_hWnd, GW_CHILD) : nullptr;
        for (int i = 0; h && i < field; ++i) h = ::GetWindow(h, GW_HWNDNEXT);
        return field >= 0 ? h : nullptr;
    }
};
