// The window object of a hot key control ("msctls_hotkey32", controls/hotkey.h): creation and
// the messages the program's windows send it, as members.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

#include <string>

class CHotKeyCtrl : public CWnd {
public:
    using CWnd::Create;
    // A child hot key control of `parent` with the given styles (WS_CHILD is added).
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateEx(0, HOTKEY_CLASSW, u"", style | WS_CHILD, rect, parent, id);
    }

    // `modifiers`: HOTKEYF_ flags.
    void SetHotKey(WORD virtualKey, WORD modifiers)
    {
        SendMessage(HKM_SETHOTKEY, MAKEWORD(static_cast<BYTE>(virtualKey), static_cast<BYTE>(modifiers)));
    }
    // MAKEWORD(virtual key, modifiers).
    DWORD GetHotKey() const { return static_cast<DWORD>(SendMessage(HKM_GETHOTKEY)); }
    void GetHotKey(WORD& virtualKey, WORD& modifiers) const
    {
        const DWORD k = GetHotKey();
        virtualKey = LOBYTE(LOWORD(k));
        modifiers = HIBYTE(LOWORD(k));
    }
    // `invalid`: HKCOMB_ combinations; `modifiers`: what an invalid one takes instead.
    void SetRules(WORD invalid, WORD modifiers) { SendMessage(HKM_SETRULES, invalid, MAKELPARAM(modifiers, 0)); }
    // What the control shows ("Ctrl + Alt + A").
    std::u16string GetHotKeyName() const { return GetWindowText(); }
};
