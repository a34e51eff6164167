// The window object of a rich edit control ("RichEdit50W", controls/richedit.h): creation and the
// messages the program's windows send it, as members.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

class CRichEditCtrl : public CWnd {
public:
    using CWnd::Create;
    // A child rich edit of `parent` with the given styles (WS_CHILD is added).
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateEx(0, MSFTEDIT_CLASS, u"", style | WS_CHILD, rect, parent, id);
    }

    void GetSel(long& start, long& end) const
    {
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = static_cast<long>(s);
        end = static_cast<long>(e);
    }
    void SetSel(long start, long end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end)); }
    void ReplaceSel(const char16_t* text, BOOL canUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
    }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    void LimitText(long limit = 0) { SendMessage(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(limit)); }
    COLORREF SetBackgroundColor(BOOL systemColour, COLORREF colour)
    {
        return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, static_cast<WPARAM>(systemColour), colour));
    }
    DWORD SetEventMask(DWORD mask) { return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, mask)); }
};
