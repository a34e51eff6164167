// The window object base of the program's windows: a C++ object attached to a window handle,
// with message maps whose handlers are named On... and take the message's parameters, message
// reflection to the control that sent a notification, PreTranslateMessage chains, subclassing of
// existing child windows, and modal runs.
//
// A class declares DECLARE_MESSAGE_MAP() and defines its map with BEGIN_MESSAGE_MAP(Class, Base)
// ... END_MESSAGE_MAP(); the first matching entry, searched from the most derived class down,
// handles a message; unhandled messages go to the window's default procedure.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cursor.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/winuser.h"

#include <string>

class CWnd;

// ---- small value types -----------------------------------------------------------------------
struct CPoint : POINT {
    CPoint() : POINT{0, 0} { }
    CPoint(int x0, int y0) : POINT{x0, y0} { }
    explicit CPoint(LPARAM lp) : POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)} { }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

struct CSize : SIZE {
    CSize() : SIZE{0, 0} { }
    CSize(int cx0, int cy0) : SIZE{cx0, cy0} { }
};

struct CRect : RECT {
    CRect() : RECT{0, 0, 0, 0} { }
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} { }
    CRect(const RECT& r) : RECT(r) { }  // NOLINT: converting, as the framework's
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void DeflateRect(int dx, int dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }
    void InflateRect(int dx, int dy) { DeflateRect(-dx, -dy); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// ---- device context wrappers -------------------------------------------------------------------
class CDC {
public:
    CDC() = default;
    explicit CDC(HDC dc) : m_hDC(dc) { }
    virtual ~CDC() = default;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    HGDIOBJ SelectObject(HGDIOBJ obj);
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    void FillSolidRect(const RECT* r, COLORREF c) { ::FillSolidRect(m_hDC, r, c); }
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop);
    int DrawText(const std::u16string& text, RECT* r, UINT format)
    {
        return ::DrawTextW(m_hDC, text.c_str(), static_cast<int>(text.size()), r, format);
    }
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int level) { return ::RestoreDC(m_hDC, level); }

    HDC m_hDC = nullptr;
};

// BeginPaint/EndPaint for the lifetime of the object.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND hwnd_;
};

// GetDC/ReleaseDC for the lifetime of the object.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND hwnd_;
};

// ---- message maps -------------------------------------------------------------------------------
// One map entry: the message (or WM_COMMAND / WM_NOTIFY with a code and an id range) and the
// thunk that unpacks the parameters and calls the handler.
struct MsgMapEntry {
    UINT message;
    UINT code;
    UINT id;
    UINT lastId;
    LRESULT (*thunk)(CWnd* wnd, WPARAM wParam, LPARAM lParam);
};
struct MsgMap {
    const MsgMap* (*base)();
    const MsgMapEntry* entries;
};
// Reflected messages arrive at the control as this base plus the parent's message.
constexpr UINT WM_REFLECT_BASE = 0xBC00;
// The map entries of ON_NOTIFY_EX_RANGE (no message has this number).
constexpr UINT kNotifyExEntry = 0x8000004Eu;

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const MsgMap* GetThisMessageMap();                                                                          \
    const MsgMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const MsgMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                      \
    const MsgMap* theClass::GetThisMessageMap()                                                                        \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const MsgMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, 0, nullptr                                                                                            \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const MsgMap map = {&TheBaseClass::GetThisMessageMap, &entries[0]};                                         \
    return &map;                                                                                                       \
    }

#define ORMA_THUNK(body)                                                                                               \
    [](CWnd* w_, WPARAM wParam_, LPARAM lParam_) -> LRESULT {                                                          \
        auto* self_ = static_cast<ThisClass*>(w_);                                                                     \
        (void)self_;                                                                                                   \
        (void)wParam_;                                                                                                 \
        (void)lParam_;                                                                                                 \
        body                                                                                                           \
    }

// Any message: LRESULT OnX(WPARAM, LPARAM).
#define ON_MESSAGE(msg, fn)                                                                                            \
    {                                                                                                                  \
        static_cast<UINT>(msg), 0, 0, 0, ORMA_THUNK(return self_->fn(wParam_, lParam_);)                               \
    }                                                                                                                  \
    ,
#define ON_COMMAND(id, fn)                                                                                             \
    {                                                                                                                  \
        WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), ORMA_THUNK(self_->fn(); return 0;)                \
    }                                                                                                                  \
    ,
#define ON_CONTROL(code, id, fn)                                                                                       \
    {                                                                                                                  \
        WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                             \
            ORMA_THUNK(self_->fn(); return 0;)                                                                         \
    }                                                                                                                  \
    ,
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_COMMAND_RANGE(id, last, fn)                                                                                 \
    {                                                                                                                  \
        WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(last),                                                 \
            ORMA_THUNK(self_->fn(static_cast<UINT>(LOWORD(wParam_))); return 0;)                                       \
    }                                                                                                                  \
    ,
// void OnX(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, fn)                                                                                        \
    {                                                                                                                  \
        WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                              \
            ORMA_THUNK(LRESULT r_ = 0; self_->fn(reinterpret_cast<NMHDR*>(lParam_), &r_); return r_;)                  \
    }                                                                                                                  \
    ,
// BOOL OnX(UINT id, NMHDR*, LRESULT*) for the notifications of ids id..lastId (a tooltip's tool
// ids use all 32 bits); an answer of FALSE leaves the notification unhandled, for the next entry
// or the window's default processing.
#define ON_NOTIFY_EX_RANGE(code, id, lastId, fn)                                                                       \
    {                                                                                                                  \
        kNotifyExEntry, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(lastId),                     \
            ORMA_THUNK(auto* nm_ = reinterpret_cast<NMHDR*>(lParam_);                                                  \
                       return self_->fn(static_cast<UINT>(nm_->idFrom), nm_, reinterpret_cast<LRESULT*>(wParam_));)    \
    }                                                                                                                  \
    ,
#define ON_NOTIFY_REFLECT(code, fn)                                                                                    \
    {                                                                                                                  \
        WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0xFFFF,                                               \
            ORMA_THUNK(LRESULT r_ = 0; self_->fn(reinterpret_cast<NMHDR*>(lParam_), &r_); return r_;)                  \
    }                                                                                                                  \
    ,
#define ON_CONTROL_REFLECT(code, fn)                                                                                   \
    {                                                                                                                  \
        WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0xFFFF, ORMA_THUNK(self_->fn(); return 0;)           \
    }                                                                                                                  \
    ,
// HBRUSH CtlColor(CDC*, UINT ctlColorMessage)
#define ON_WM_CTLCOLOR_REFLECT()                                                                                       \
    {                                                                                                                  \
        WM_REFLECT_BASE + WM_CTLCOLOREDIT, 0xFFFF, 0, 0,                                                               \
            ORMA_THUNK(CDC dc_(reinterpret_cast<HDC>(wParam_));                                                        \
                       return reinterpret_cast<LRESULT>(self_->CtlColor(&dc_, static_cast<UINT>(lParam_)));)           \
    }                                                                                                                  \
    ,

#define ON_WM_CREATE()                                                                                                 \
    {                                                                                                                  \
        WM_CREATE, 0, 0, 0, ORMA_THUNK(return self_->OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam_));)             \
    }                                                                                                                  \
    ,
#define ON_WM_DESTROY()                                                                                                \
    {                                                                                                                  \
        WM_DESTROY, 0, 0, 0, ORMA_THUNK(self_->OnDestroy(); return 0;)                                                 \
    }                                                                                                                  \
    ,
#define ON_WM_NCDESTROY()                                                                                              \
    {                                                                                                                  \
        WM_NCDESTROY, 0, 0, 0, ORMA_THUNK(self_->OnNcDestroy(); return 0;)                                             \
    }                                                                                                                  \
    ,
#define ON_WM_CLOSE()                                                                                                  \
    {                                                                                                                  \
        WM_CLOSE, 0, 0, 0, ORMA_THUNK(self_->OnClose(); return 0;)                                                     \
    }                                                                                                                  \
    ,
#define ON_WM_SIZE()                                                                                                   \
    {                                                                                                                  \
        WM_SIZE, 0, 0, 0,                                                                                              \
            ORMA_THUNK(self_->OnSize(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)); return 0;)         \
    }                                                                                                                  \
    ,
#define ON_WM_MOVE()                                                                                                   \
    {                                                                                                                  \
        WM_MOVE, 0, 0, 0, ORMA_THUNK(self_->OnMove(GET_X_LPARAM(lParam_), GET_Y_LPARAM(lParam_)); return 0;)           \
    }                                                                                                                  \
    ,
#define ON_WM_PAINT()                                                                                                  \
    {                                                                                                                  \
        WM_PAINT, 0, 0, 0, ORMA_THUNK(self_->OnPaint(); return 0;)                                                     \
    }                                                                                                                  \
    ,
#define ON_WM_ERASEBKGND()                                                                                             \
    {                                                                                                                  \
        WM_ERASEBKGND, 0, 0, 0, ORMA_THUNK(CDC dc_(reinterpret_cast<HDC>(wParam_)); return self_->OnEraseBkgnd(&dc_);) \
    }                                                                                                                  \
    ,
#define ON_WM_TIMER()                                                                                                  \
    {                                                                                                                  \
        WM_TIMER, 0, 0, 0, ORMA_THUNK(self_->OnTimer(static_cast<UINT_PTR>(wParam_)); return 0;)                       \
    }                                                                                                                  \
    ,
#define ON_WM_SHOWWINDOW()                                                                                             \
    {                                                                                                                  \
        WM_SHOWWINDOW, 0, 0, 0,                                                                                        \
            ORMA_THUNK(self_->OnShowWindow(static_cast<BOOL>(wParam_), static_cast<UINT>(lParam_)); return 0;)         \
    }                                                                                                                  \
    ,
#define ON_WM_ACTIVATE()                                                                                               \
    {                                                                                                                  \
        WM_ACTIVATE, 0, 0, 0,                                                                                          \
            ORMA_THUNK(self_->OnActivate(LOWORD(wParam_), CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)),           \
                                         HIWORD(wParam_));                                                             \
                       return 0;)                                                                                      \
    }                                                                                                                  \
    ,
#define ON_WM_ENABLE()                                                                                                 \
    {                                                                                                                  \
        WM_ENABLE, 0, 0, 0, ORMA_THUNK(self_->OnEnable(static_cast<BOOL>(wParam_)); return 0;)                         \
    }                                                                                                                  \
    ,
#define ON_WM_SETFOCUS()                                                                                               \
    {                                                                                                                  \
        WM_SETFOCUS, 0, 0, 0,                                                                                          \
            ORMA_THUNK(self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_))); return 0;)                \
    }                                                                                                                  \
    ,
#define ON_WM_KILLFOCUS()                                                                                              \
    {                                                                                                                  \
        WM_KILLFOCUS, 0, 0, 0,                                                                                         \
            ORMA_THUNK(self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_))); return 0;)               \
    }                                                                                                                  \
    ,
#define ON_WM_KEYDOWN()                                                                                                \
    {                                                                                                                  \
        WM_KEYDOWN, 0, 0, 0,                                                                                           \
            ORMA_THUNK(self_->OnKeyDown(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)); return 0;)      \
    }                                                                                                                  \
    ,
#define ON_WM_KEYUP()                                                                                                  \
    {                                                                                                                  \
        WM_KEYUP, 0, 0, 0,                                                                                             \
            ORMA_THUNK(self_->OnKeyUp(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)); return 0;)        \
    }                                                                                                                  \
    ,
#define ON_WM_CHAR()                                                                                                   \
    {                                                                                                                  \
        WM_CHAR, 0, 0, 0,                                                                                              \
            ORMA_THUNK(self_->OnChar(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)); return 0;)         \
    }                                                                                                                  \
    ,
#define ORMA_MOUSE(msg, fn)                                                                                            \
    {                                                                                                                  \
        msg, 0, 0, 0, ORMA_THUNK(self_->fn(static_cast<UINT>(wParam_), CPoint(lParam_)); return 0;)                    \
    }                                                                                                                  \
    ,
#define ON_WM_MOUSEMOVE() ORMA_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() ORMA_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() ORMA_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() ORMA_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() ORMA_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() ORMA_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEHOVER() ORMA_MOUSE(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE()                                                                                             \
    {                                                                                                                  \
        WM_MOUSELEAVE, 0, 0, 0, ORMA_THUNK(self_->OnMouseLeave(); return 0;)                                           \
    }                                                                                                                  \
    ,
#define ON_WM_MOUSEWHEEL()                                                                                             \
    {                                                                                                                  \
        WM_MOUSEWHEEL, 0, 0, 0,                                                                                        \
            ORMA_THUNK(return self_->OnMouseWheel(GET_KEYSTATE_WPARAM(wParam_), GET_WHEEL_DELTA_WPARAM(wParam_),       \
                                                  CPoint(lParam_));)                                                   \
    }                                                                                                                  \
    ,
#define ON_WM_SETCURSOR()                                                                                              \
    {                                                                                                                  \
        WM_SETCURSOR, 0, 0, 0,                                                                                         \
            ORMA_THUNK(return self_->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_)), LOWORD(lParam_),   \
                                                 HIWORD(lParam_));)                                                    \
    }                                                                                                                  \
    ,
#define ON_WM_CAPTURECHANGED()                                                                                         \
    {                                                                                                                  \
        WM_CAPTURECHANGED, 0, 0, 0,                                                                                    \
            ORMA_THUNK(self_->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam_))); return 0;)          \
    }                                                                                                                  \
    ,
#define ON_WM_WINDOWPOSCHANGING()                                                                                      \
    {                                                                                                                  \
        WM_WINDOWPOSCHANGING, 0, 0, 0,                                                                                 \
            ORMA_THUNK(self_->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam_)); return 0;)                   \
    }                                                                                                                  \
    ,
#define ON_WM_WINDOWPOSCHANGED()                                                                                       \
    {                                                                                                                  \
        WM_WINDOWPOSCHANGED, 0, 0, 0,                                                                                  \
            ORMA_THUNK(self_->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam_)); return 0;)                    \
    }                                                                                                                  \
    ,
#define ON_WM_GETMINMAXINFO()                                                                                          \
    {                                                                                                                  \
        WM_GETMINMAXINFO, 0, 0, 0,                                                                                     \
            ORMA_THUNK(self_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam_)); return 0;)                      \
    }                                                                                                                  \
    ,
#define ON_WM_SYSCOMMAND()                                                                                             \
    {                                                                                                                  \
        WM_SYSCOMMAND, 0, 0, 0, ORMA_THUNK(self_->OnSysCommand(static_cast<UINT>(wParam_), lParam_); return 0;)        \
    }                                                                                                                  \
    ,
#define ON_WM_NCHITTEST()                                                                                              \
    {                                                                                                                  \
        WM_NCHITTEST, 0, 0, 0, ORMA_THUNK(return self_->OnNcHitTest(CPoint(lParam_));)                                 \
    }                                                                                                                  \
    ,

// The class of windows created without a class name: double clicks, the arrow cursor, no
// background brush (the window paints itself).
inline constexpr char16_t kFrameworkWindowClass[] = u"AfxWnd";

// ---- the window object ----------------------------------------------------------------------------
class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object attached to a window, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // The attached object, else a temporary object that lives until the window is destroyed.
    static CWnd* FromHandle(HWND hwnd);

    // A null class name gives the framework's own window class (kFrameworkWindowClass).
    virtual BOOL CreateEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style,
                          const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
    BOOL CreateEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                  int cx, int cy, HWND parent, UINT id, void* param = nullptr);
    virtual BOOL Create(const char16_t* className, const char16_t* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    // Called by CreateEx before the window exists with what it is about to create; a class changes
    // the struct (styles, place, class name) and the window is made from the changed struct.
    // FALSE: nothing is created and CreateEx fails. The base changes nothing.
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    virtual BOOL DestroyWindow();
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Subclassing: the object takes over an existing window's messages; its previous procedure
    // becomes this object's default processing.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled.
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification the parent got from this control; TRUE when handled here (reflection).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void PostNcDestroy();

    // Tooltips by hit test. While they are enabled, every mouse message for the window or one of
    // its children asks OnToolHitTest which tool the pointer is on, and the UI thread's one
    // tooltip (a "tooltips_class32" popup owned by the window's top-level window) follows it: a
    // tool with a new id or a new rectangle is a new tool, whose tip shows after the initial
    // delay; no tool hides the tip. A tool whose text is LPSTR_TEXTCALLBACKW asks its window
    // (TTN_NEEDTEXTW, an NMTTDISPINFOW) each time its tip shows. Returns the previous setting.
    BOOL EnableToolTips(BOOL enable = TRUE);
    // The tool at a point of the client area: fills `info` (hwnd: the window the tool belongs to,
    // this one when left null; uId; rect in that window's client coordinates; lpszText: the text,
    // or LPSTR_TEXTCALLBACKW, the same when left null) and returns the tool's id, or -1 where
    // there is none. The base has no tools.
    virtual LONG_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const;
    // Feeds a message of the pre-translation chain to the thread's tooltip when this window's
    // tooltips are enabled (TRUE then: the windows further up the chain are not asked).
    BOOL FilterToolTipMessage(MSG* msg);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr)
    {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
    void MoveWindow(const RECT* r, BOOL repaint = TRUE)
    {
        MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
    }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
    void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
    void ClientToScreen(POINT* p) const { ::ClientToScreen(m_hWnd, p); }
    void ScreenToClient(POINT* p) const { ::ScreenToClient(m_hWnd, p); }
    void ClientToScreen(RECT* r) const;
    void ScreenToClient(RECT* r) const;
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    void SetWindowText(const char16_t* text) { ::SetWindowTextW(m_hWnd, text); }
    std::u16string GetWindowText() const;
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    // Checks the child button `checkId` and unchecks every other child button whose id lies in
    // firstId..lastId (ids without a child are passed over; `checkId` outside the range checks
    // nothing).
    void CheckRadioButton(int firstId, int lastId, int checkId);
    // The id of the first checked child button in firstId..lastId, 0 when none is checked.
    int GetCheckedRadioButton(int firstId, int lastId) const;
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    void CenterWindow(CWnd* alternateOwner = nullptr);
    int MessageBox(const char16_t* text, const char16_t* caption = nullptr, UINT type = MB_OK)
    {
        return ::MessageBoxW(m_hWnd, text, caption ? caption : plat::ui::ApplicationName().c_str(), type);
    }

    // The owner a modal window of `parent` gets: the top-level ancestor of `parent`, else the
    // application's main window (AfxGetMainWnd); null when there is neither. `topLevel`, when
    // given, receives the last window up that owner's chain of owners (the owner itself when it
    // has none).
    static HWND GetSafeOwner_(HWND parent, HWND* topLevel);
    static CWnd* GetSafeOwner(CWnd* parent = nullptr, HWND* topLevel = nullptr);

    // A modal run of this window (the caller disables its owner, as dialogs do).
    virtual int RunModalLoop(DWORD flags = 0);
    virtual void EndModalLoop(int result);
    virtual BOOL ContinueModal();

    // Default handlers: each does the default processing of its message.
    int OnCreate(CREATESTRUCTW*) { return static_cast<int>(Default()); }
    void OnDestroy() { Default(); }
    void OnNcDestroy();
    void OnClose() { Default(); }
    void OnSize(UINT, int, int) { Default(); }
    void OnMove(int, int) { Default(); }
    void OnPaint() { Default(); }
    BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
    void OnTimer(UINT_PTR) { Default(); }
    void OnShowWindow(BOOL, UINT) { Default(); }
    void OnActivate(UINT, CWnd*, BOOL) { Default(); }
    void OnEnable(BOOL) { Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }
    void OnKeyDown(UINT, UINT, UINT) { Default(); }
    void OnKeyUp(UINT, UINT, UINT) { Default(); }
    void OnChar(UINT, UINT, UINT) { Default(); }
    void OnMouseMove(UINT, CPoint) { Default(); }
    void OnLButtonDown(UINT, CPoint) { Default(); }
    void OnLButtonUp(UINT, CPoint) { Default(); }
    void OnLButtonDblClk(UINT, CPoint) { Default(); }
    void OnRButtonDown(UINT, CPoint) { Default(); }
    void OnRButtonUp(UINT, CPoint) { Default(); }
    void OnMouseHover(UINT, CPoint) { Default(); }
    void OnMouseLeave() { Default(); }
    BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
    BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
    void OnCaptureChanged(CWnd*) { Default(); }
    void OnWindowPosChanging(WINDOWPOS*) { Default(); }
    void OnWindowPosChanged(WINDOWPOS*) { Default(); }
    void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    void OnSysCommand(UINT, LPARAM) { Default(); }
    LRESULT OnNcHitTest(CPoint) { return Default(); }

protected:
    static const MsgMap* GetThisMessageMap();
    virtual const MsgMap* GetMessageMap() const;

    WNDPROC m_superProc;  // the procedure this object's default processing calls

private:
    friend LRESULT CallWndProcOfObject(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void AttachProc(HWND hwnd);
    MSG m_current{};
    bool m_temporary = false;
    bool m_toolTips = false;
};

// The application's main window: the application object's m_pMainWnd while it has a window
// (winapp.h), else the login window or the main frame as start-up names them. Panes and controls made
// later take its font, and popups without a parent are owned by it. Null until start-up names it,
// and again once that window is destroyed. SetMainWindow names a window that has no framework
// object of its own.
CWnd* AfxGetMainWnd();
namespace plat::ui {
void SetMainWnd(CWnd* wnd);
void SetMainWindow(HWND hwnd);
}  // namespace plat::ui

// The framework's class registration: a class of that name that exists already counts as
// registered (GetClassInfoW first), so a window class may be registered by every Create. TRUE
// when the class exists afterwards.
BOOL AfxRegisterClass(WNDCLASSW* wc);
