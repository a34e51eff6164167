// The framework's thin classes over the standard controls: CButton, CStatic, CEdit, CComboBox
// and CToolTipCtrl. Each is a CWnd whose Create makes the control's window (a child, WS_CHILD
// added) and whose members send the control's messages (controls/*.h say what they do). A
// derived class keeps the control's behaviour and replaces what it handles itself; what it passes
// on (Default()) reaches the control's own procedure.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

#include <string>

// Gives typed members to the messages of the standard controls. A call packs its arguments into
// WPARAM and LPARAM, sends the message to the object's own window and casts the result back, so
// the classes declare no data of their own and the control holds the state. The window must
// therefore exist before the other members are of use: Create comes first. Each class also brings
// in CWnd's Create, which its own overload would otherwise hide.
class CButton : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(const char16_t* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    // 0 is unchecked, 1 checked and 2 the indeterminate state of a three-state button.
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    // Changes only the pushed look; it does not click the button.
    void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, pushed ? TRUE : FALSE); }
    // Button styles sit in the low word, below the general window styles: 0x50010003 gives 0x0003.
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
};

class CStatic : public CWnd {
public:
    using CWnd::Create;
    // The default id is -1 in 16 bits, the usual value for a label that is never looked up.
    BOOL Create(const char16_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
};

class CEdit : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Start in the low word, end in the high word: 3 to 7 comes back as 0x00070003. Positions
    // above 65535 do not fit; the overload with two ints returns them whole.
    DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
    void GetSel(int& start, int& end) const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    // Takes the packed form that GetSel() returns. Its halves are unsigned, so an end of -1 (to
    // the end of the text) needs the int overload.
    void SetSel(DWORD selection, BOOL noScroll = FALSE) { SetSel(LOWORD(selection), HIWORD(selection), noScroll); }
    // With an empty selection the text is inserted at the caret. Unless canUndo is set, the
    // replacement cannot be undone.
    void ReplaceSel(const char16_t* text, BOOL canUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
    }
    void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
    // 0 asks for the control's own maximum, not for an empty field.
    void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    void SetMargins(UINT left, UINT right)
    {
        // Both flags are set, so both margins change together: left 4 and right 6 travel as
        // 0x00060004.
        SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(left, right));
    }
    DWORD GetMargins() const { return static_cast<DWORD>(SendMessage(EM_GETMARGINS)); }
    void SetRect(const RECT* rect) { SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    void GetRect(RECT* rect) const { SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    // 0 turns masking off and shows the text itself.
    void SetPasswordChar(char16_t ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
    char16_t GetPasswordChar() const { return static_cast<char16_t>(SendMessage(EM_GETPASSWORDCHAR)); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
};

class CComboBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // CB_ERR (-1) when nothing is selected.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // -1 clears the selection and also returns CB_ERR, so that result is not a failure in this
    // case.
    int SetCurSel(int select) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(select))); }
    DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
    BOOL SetEditSel(int start, int end)
    {
        // An end of -1 becomes 0xFFFF in the high word and selects to the end of the text: (0, -1)
        // is sent as 0xFFFF0000.
        return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)));
    }
    BOOL LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
    DWORD_PTR GetItemData(int index) const
    {
        // CB_ERR signals a bad index, so a stored value of -1 cannot be told from a failure.
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    // No buffer size is passed: the caller must provide GetLBTextLen(index) + 1 characters. The
    // string overload does this itself.
    int GetLBText(int index, char16_t* buffer) const
    {
        return static_cast<int>(
            SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
    }
    void GetLBText(int index, std::u16string& text) const;
    // Counts characters without the terminator; a bad index gives CB_ERR.
    int GetLBTextLen(int index) const
    {
        return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
    }
    // Index -1 means the selection field instead of a list item.
    int SetItemHeight(int index, UINT height)
    {
        return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
    }
    int GetItemHeight(int index) const
    {
        return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
    }
    // Matches the beginning of an item, ignoring case. The search starts after `start` and wraps
    // round, so -1 searches from the top.
    int FindString(int start, const char16_t* text) const
    {
        return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    // Same search order as FindString, but the whole item must match.
    int FindStringExact(int start, const char16_t* text) const
    {
        return static_cast<int>(
            SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    // Searches like FindString and also selects the item found; without a match the selection
    // stays as it was.
    int SelectString(int start, const char16_t* text)
    {
        return static_cast<int>(
            SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    // Returns the item's index, which in a sorted list need not be the last one.
    int AddString(const char16_t* text)
    {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    // Does not sort, even with CBS_SORT; index -1 appends.
    int InsertString(int index, const char16_t* text)
    {
        return static_cast<int>(
            SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    // Returns the number of items left; the items after the deleted one move down by one index.
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
    // The rectangle is in screen coordinates.
    void GetDroppedControlRect(RECT* rect) const
    {
        SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rect));
    }
    int SetExtendedUI(BOOL extended = TRUE) { return static_cast<int>(SendMessage(CB_SETEXTENDEDUI, extended)); }
    BOOL GetExtendedUI() const { return static_cast<BOOL>(SendMessage(CB_GETEXTENDEDUI)); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(CB_GETTOPINDEX)); }
    // Returns 0 on success, not the previous index.
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(CB_SETTOPINDEX, static_cast<WPARAM>(index))); }
};

class CToolTipCtrl : public CWnd {
public:
    using CWnd::Create;
    // A topmost tooltip popup owned by `parent`'s window.
    BOOL Create(CWnd* parent, DWORD style = 0);

    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
    // With id 0 the whole window is the tool (TTF_IDISHWND); with an id, the rectangle (the
    // whole client area without one) of the window's client area.
    BOOL AddTool(CWnd* wnd, const char16_t* text = LPSTR_TEXTCALLBACKW, const RECT* toolRect = nullptr,
                 UINT_PTR toolId = 0);
    // Needs the window and id that AddTool was given, since together they identify the tool.
    void DelTool(CWnd* wnd, UINT_PTR toolId = 0);
    // ToolFor does not set TTF_SUBCLASS, so the tooltip has to be shown the mouse messages of its
    // tools through this call.
    void RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    void UpdateTipText(const char16_t* text, CWnd* wnd, UINT_PTR toolId = 0);
    void SetToolRect(CWnd* wnd, UINT_PTR toolId, const RECT* rect);
    // Setting a width also lets the tip break into several lines; -1 removes the limit. Returns
    // the previous width.
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    int GetMaxTipWidth() const { return static_cast<int>(SendMessage(TTM_GETMAXTIPWIDTH)); }
    // The initial delay; the others follow from it (auto-pop 10 times, reshow a fifth).
    void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(delay)); }
    // `which` is one of the TTDT_ values and `time` is in milliseconds; here a single delay can be
    // set by itself.
    void SetDelayTime(DWORD which, int time) { SendMessage(TTM_SETDELAYTIME, which, time); }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    void Pop() { SendMessage(TTM_POP); }

private:
    // Fills in only the size, flags, window and id; text and rectangle are added by the callers
    // that need them.
    TOOLINFOW ToolFor(CWnd* wnd, UINT_PTR toolId) const;
};
