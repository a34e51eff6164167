// The framework's classes over the standard controls (see framework_controls.h).
#include "platform/ui/framework_controls.h"

// Creates the control windows and holds the members that need more than one plain message. The
// Create functions hand a window class name to CWnd, which makes the window. The tooltip members
// share ToolFor, which builds the identity of a tool; adding, changing and deleting must pass the
// same window and id to reach the same tool.
BOOL CButton::Create(const char16_t* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(u"Button", caption, style, rect, parent, id);
}

BOOL CStatic::Create(const char16_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(u"Static", text, style, rect, parent, id);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(u"Edit", nullptr, style, rect, parent, id);
}

void CEdit::GetSel(int& start, int& end) const
{
    DWORD s = 0;
    DWORD e = 0;
    // The control writes both ends through the pointers, so positions are not limited to the 16
    // bits of the packed result.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    // Selecting does not by itself bring the caret into view.
    if (!noScroll) SendMessage(EM_SCROLLCARET);
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(u"ComboBox", nullptr, style, rect, parent, id);
}

void CComboBox::GetLBText(int index, std::u16string& text) const
{
    const int n = GetLBTextLen(index);
    if (n < 0) {
        text.clear();
        return;
    }
    // Room for the terminator that the control writes; the resize below drops it again and leaves
    // an empty string if the read fails.
    text.assign(static_cast<std::size_t>(n) + 1, u'\0');
    const int got = GetLBText(index, text.data());
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // Created with no size and as a popup, so the parent given here acts as its owner.
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, 0, 0, 0, 0,
                    parent ? parent->m_hWnd : nullptr, 0);
}

TOOLINFOW CToolTipCtrl::ToolFor(CWnd* wnd, UINT_PTR toolId) const
{
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    const HWND h = wnd ? wnd->m_hWnd : nullptr;
    // Id 0 makes the window handle itself the id, with the parent as the tool's window, or the
    // window itself if it has no parent.
    if (toolId == 0) {
        ti.uFlags = TTF_IDISHWND;
        ti.hwnd = ::GetParent(h) ? ::GetParent(h) : h;
        ti.uId = reinterpret_cast<UINT_PTR>(h);
    } else {
        ti.hwnd = h;
        ti.uId = toolId;
    }
    return ti;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const char16_t* text, const RECT* toolRect, UINT_PTR toolId)
{
    if (!wnd) return FALSE;
    TOOLINFOW ti = ToolFor(wnd, toolId);
    // A whole-window tool needs no rectangle.
    if (toolId != 0) {
        if (toolRect)
            ti.rect = *toolRect;
        else
            ::GetClientRect(wnd->m_hWnd, &ti.rect);
    }
    // The cast only fits the structure's field type; `text` may also be the LPSTR_TEXTCALLBACKW
    // marker, which is not a readable string.
    ti.lpszText = const_cast<char16_t*>(text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFOW ti = ToolFor(wnd, toolId);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(const char16_t* text, CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFOW ti = ToolFor(wnd, toolId);
    ti.lpszText = const_cast<char16_t*>(text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR toolId, const RECT* rect)
{
    if (!rect) return;
    TOOLINFOW ti = ToolFor(wnd, toolId);
    ti.rect = *rect;
    SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
}
