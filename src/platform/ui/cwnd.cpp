// Window objects: attachment, message-map dispatch, reflection, PreTranslateMessage chains.
#include "platform/ui/cwnd.h"

#include "platform/ui/cmenu.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/winapp.h"
#include "platform/ui/window_internal.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

// One object for each handle: Attach refuses a second. The temporary wrappers made by FromHandle
// are listed here as well, until their window goes or a real object replaces them.
std::unordered_map<HWND, CWnd*> g_permanent;
// The object whose CreateEx is running on this thread. OnCreateHook takes it for the first window
// created and clears it, so windows created in the course of that creation do not attach to the
// same object.
thread_local CWnd* t_creating = nullptr;

// Offers a message to the objects from its own window upwards, ending with the first window that
// lacks WS_CHILD. True means the message must not be dispatched: an object took it, or a window on
// the way was destroyed.
bool PreTranslateChain(MSG* msg)
{
    bool tipFed = false;  // the innermost window with tooltips feeds the thread's tooltip
    for (HWND h = msg->hwnd; h;) {
        if (CWnd* w = CWnd::FromHandlePermanent(h)) {
            if (!tipFed) tipFed = w->FilterToolTipMessage(msg) != FALSE;
            // The tooltip filter may have led to the window's destruction, and w may have gone
            // with it, so this comes before the next call on w.
            if (!IsWindow(h)) return true;
            if (w->PreTranslateMessage(msg)) return true;
        }
        if (!IsWindow(h)) return true;  // the window went away while pre-translating
        if (!(GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) break;
        h = GetParent(h);
    }
    return false;
}

// Runs while CreateWindowExW is still at work, so the object already receives the messages that
// follow the hook during creation. Attach goes first; SubclassWindow then finds the handle already
// its own.
void OnCreateHook(HWND hwnd)
{
    if (CWnd* w = t_creating) {
        t_creating = nullptr;
        w->Attach(hwnd);
        w->SubclassWindow(hwnd);
    }
}

void EnsureHooks()
{
    static bool done = false;
    if (!done) {
        done = true;
        plat::ui::detail::SetPreTranslateHook(&PreTranslateChain);
        plat::ui::detail::SetCreateHook(&OnCreateHook);
    }
}

// Searches the map of the most derived class first and then its bases, so a derived entry wins
// over an inherited one; within a map the first match wins. A null thunk ends the entries. Code
// and id count only when commandLike is set: an entry for ids 100 to 110 with code 0xFFFF matches
// id 105 with any code.
const MsgMapEntry* FindEntry(const MsgMap* map, UINT message, UINT code, UINT id, bool commandLike)
{
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const MsgMapEntry* e = map->entries; e && e->thunk; ++e) {
            if (e->message != message) continue;
            if (!commandLike) return e;
            if ((e->code == code || e->code == 0xFFFF) && id >= e->id && id <= e->lastId) return e;
        }
        if (!map->base) break;
    }
    return nullptr;
}

}  // namespace

namespace {
// The application's main window, the UI thread's: an object, or a bare handle.
CWnd* g_mainWnd = nullptr;
// The two are alternatives: setting one clears the other.
HWND g_mainWindow = nullptr;
}  // namespace

namespace {
// Objects deleted while one of their messages is handled (a window destroyed from its own handler
// whose object deletes itself at WM_NCDESTROY, as the wrappers FromHandle makes do): the handling
// that called them touches nothing of them afterwards. Kept while any dispatch runs.
int g_dispatchDepth = 0;
// Holds addresses for comparison only; the objects behind them are gone. The outermost dispatch
// empties it, so an address reused later is not mistaken for a deleted object.
std::unordered_set<const CWnd*> g_deletedInDispatch;
}  // namespace

LRESULT CallWndProcOfObject(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers nest: if a WM_PAINT handler sends its own window another message, m_current
    // describes that one meanwhile and must be WM_PAINT again afterwards for Default to work.
    const MSG saved = wnd->m_current;
    wnd->m_current = MSG{hwnd, message, wParam, lParam, 0, {0, 0}};
    ++g_dispatchDepth;
    const LRESULT r = wnd->WindowProc(message, wParam, lParam);
    // Looks up the pointer without following it, since wnd may already be freed.
    const bool deleted = g_deletedInDispatch.count(wnd) != 0;
    if (--g_dispatchDepth == 0) g_deletedInDispatch.clear();
    if (deleted || message == WM_NCDESTROY) {
        // OnNcDestroy may have deleted the object: touch nothing of it afterwards.
        return r;
    }
    wnd->m_current = saved;
    return r;
}

// ---- CDC ---------------------------------------------------------------------------------------

HGDIOBJ CDC::SelectObject(HGDIOBJ obj)
{
    if (!obj) return nullptr;
    // Bitmaps go through the global SelectObject, other objects through SelectDcObject. The null
    // test above must stay first because the type is read from the object.
    if (plat::ObjectOf(obj)->Type() == plat::GdiObjectType::Bitmap) return ::SelectObject(m_hDC, obj);
    return plat::SelectDcObject(m_hDC, plat::ObjectOf(obj));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
{
    // RECT holds edges, not sizes: x 10 with cx 5 gives right 15.
    RECT r{x, y, x + cx, y + cy};
    ::FillSolidRect(m_hDC, &r, c);
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop)
{
    return plat::BitBltRop(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
}

// The DC lives exactly as long as this object. The handle is copied, so the destructor can end the
// painting even if wnd has been detached or deleted by then; CClientDC does the same.
CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd->m_hWnd) { m_hDC = ::BeginPaint(hwnd_, &m_ps); }
CPaintDC::~CPaintDC() { ::EndPaint(hwnd_, &m_ps); }
CClientDC::CClientDC(CWnd* wnd) : hwnd_(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(hwnd_); }
CClientDC::~CClientDC() { ::ReleaseDC(hwnd_, m_hDC); }

// ---- CWnd --------------------------------------------------------------------------------------

CWnd::CWnd() { EnsureHooks(); }

// An object that still owns a live window takes the window down with it. To keep a window, detach
// it first, which clears m_hWnd.
CWnd::~CWnd()
{
    if (g_dispatchDepth > 0) g_deletedInDispatch.insert(this);
    if (m_hWnd && IsWindow(m_hWnd) && g_permanent.count(m_hWnd) && g_permanent[m_hWnd] == this) {
        // A window must not outlive its object's message handling.
        HWND h = m_hWnd;
        // The former procedure goes back before DestroyWindow, so the messages of destruction do
        // not reach an object whose derived parts are already gone.
        if (m_superProc) SubclassWindowProc(h, m_superProc);
        g_permanent.erase(h);
        m_hWnd = nullptr;
        ::DestroyWindow(h);
    } else if (m_hWnd) {
        g_permanent.erase(m_hWnd);
    }
}

// The end of each chain that leads here: no base, and a single entry whose null thunk stops
// FindEntry.
const MsgMap* CWnd::GetThisMessageMap()
{
    static const MsgMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MsgMap map = {nullptr, &entries[0]};
    return &map;
}

const MsgMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// A pure lookup that creates nothing, so dispatch code can ask about any handle without side
// effects.
CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    auto it = g_permanent.find(hwnd);
    return it == g_permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    // A wrapper object that belongs to the window and goes with it.
    auto* temp = new CWnd;
    // The mark makes PostNcDestroy delete the wrapper and lets SubclassDlgItem replace it. The
    // caller must not delete it or keep it past the window's life.
    temp->m_temporary = true;
    temp->Attach(hwnd);
    // The wrapper has to see WM_NCDESTROY to be deleted, so it is subclassed and not merely
    // attached.
    temp->SubclassWindow(hwnd);
    return temp;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* param)
{
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, id, param);
}

BOOL CWnd::CreateEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, UINT id, void* param)
{
    EnsureHooks();
    // An object holds one window at a time.
    if (m_hWnd) return FALSE;
    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    // The id travels in the menu field, as Windows does it for child windows.
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id));
    cs.hwndParent = parent;
    cs.cy = cy;
    cs.cx = cx;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // An override may change any field or refuse. From here on the values come from cs, which is
    // why className is read back.
    if (!PreCreateWindow(cs)) return FALSE;
    className = cs.lpszClass;
    // No class named: the framework's own window class, as its windows have always had.
    if (!className) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = &DefWindowProcW;
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = kFrameworkWindowClass;
            // Stays false when registration fails, so the next creation tries again.
            registered = AfxRegisterClass(&wc) != FALSE;
        }
        className = kFrameworkWindowClass;
    }
    t_creating = this;
    HWND h = ::CreateWindowExW(cs.dwExStyle, className, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                               cs.cy, cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
    // Needed when creation fails before the hook runs: otherwise the thread's next window would
    // attach to this object.
    t_creating = nullptr;
    return h ? TRUE : FALSE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }

// Adds WS_CHILD whatever the caller passed; CreateEx is the way to a top-level window.
BOOL CWnd::Create(const char16_t* className, const char16_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// Refuses a null handle, an object that already has a window and a handle that already has an
// object, which keeps the table one to one.
BOOL CWnd::Attach(HWND hwnd)
{
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
    m_hWnd = hwnd;
    g_permanent[hwnd] = this;
    return TRUE;
}

// Breaks the link between object and handle but leaves the window procedure alone. A subclassed
// window needs its procedure restored first, as UnsubclassWindow and SubclassDlgItem do.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) g_permanent.erase(h);
    if (g_mainWnd == this) g_mainWnd = nullptr;  // as the framework forgets a destroyed main window
    m_hWnd = nullptr;
    return h;
}

void CWnd::AttachProc(HWND hwnd)
{
    // The lambda holds a bare this, so the object must not go away while the procedure is
    // installed. The previous procedure is kept because DefWindowProc passes unhandled messages on
    // to it.
    m_superProc = SubclassWindowProc(
        hwnd, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return CallWndProcOfObject(this, h, m, w, l); });
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!IsWindow(hwnd)) return FALSE;
    if (!m_hWnd && !Attach(hwnd)) return FALSE;
    // An object attached to another window is turned away; one already attached to hwnd goes on to
    // the subclassing.
    if (m_hWnd != hwnd) return FALSE;
    AttachProc(hwnd);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND child = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    if (!child) return FALSE;
    if (CWnd* temp = FromHandlePermanent(child); temp && temp->m_temporary) {
        // A temporary wrapper gives way to the real object.
        SubclassWindowProc(child, temp->m_superProc);
        // Clears m_hWnd, without which the wrapper's destructor would destroy the control.
        temp->Detach();
        delete temp;
    }
    return SubclassWindow(child);
}

// The reverse of SubclassWindow: the window lives on with its former procedure, and the caller
// gets the handle.
HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd) return nullptr;
    SubclassWindowProc(m_hWnd, m_superProc);
    m_superProc = nullptr;
    return Detach();
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_superProc) return m_superProc(m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Repeats the message being handled with its original parameters, taken from m_current. It is
// therefore meaningful only inside a handler.
LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

// FALSE from OnWndMsg means nobody handled the message, and the former procedure then supplies the
// result.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

// Routes by kind: commands and notifications have their own searches, colour requests go to the
// control first, and the rest is looked up by message number alone.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *result = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        if (lParam && OnNotify(wParam, lParam, &r)) {
            *result = r;
            return TRUE;
        }
        return FALSE;
    }
    if (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC && lParam) {
        // The control that asks for its colours may answer itself (reflection).
        if (CWnd* child = FromHandlePermanent(reinterpret_cast<HWND>(lParam)); child && child != this) {
            if (child->OnChildNotify(message, wParam, lParam, &r)) {
                *result = r;
                return TRUE;
            }
        }
    }
    // Without a map entry OnNcDestroy still has to run, since it unlinks the object. The object
    // may be deleted by the time the call returns, so only the caller's result is written after
    // it.
    if (message == WM_NCDESTROY) {
        const MsgMapEntry* e = FindEntry(GetMessageMap(), message, 0, 0, false);
        if (e)
            e->thunk(this, wParam, lParam);
        else
            OnNcDestroy();
        *result = 0;
        return TRUE;
    }
    const MsgMapEntry* e = FindEntry(GetMessageMap(), message, 0, 0, false);
    if (!e) {
        // A menu's owner-drawn items go to the menu's object unless the window handles them.
        if ((message == WM_MEASUREITEM || message == WM_DRAWITEM) && CMenu::HandleOwnerDraw(message, lParam)) {
            *result = TRUE;
            return TRUE;
        }
        return FALSE;
    }
    *result = e->thunk(this, wParam, lParam);
    return TRUE;
}

// The low word is the id and the high word the code: 0x00010064 is id 100 with code 1. A control
// with an object is asked first, and the parent's own map is searched if it declines.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control) {
        if (CWnd* child = FromHandlePermanent(control); child && child != this) {
            LRESULT r = 0;
            if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
        }
    }
    if (const MsgMapEntry* e = FindEntry(GetMessageMap(), WM_COMMAND, code, id, true)) {
        e->thunk(this, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (CWnd* child = FromHandlePermanent(nm->hwndFrom); child && child != this) {
        if (child->OnChildNotify(WM_NOTIFY, nm->idFrom, lParam, result)) return TRUE;
    }
    // These entries report in two parts: the result through the address passed as wParam, and
    // whether they handled it as the return value. A zero return lets the plain WM_NOTIFY entries
    // have their turn.
    if (const MsgMapEntry* e =
            FindEntry(GetMessageMap(), kNotifyExEntry, nm->code, static_cast<UINT>(nm->idFrom), true)) {
        LRESULT r = 0;
        if (e->thunk(this, reinterpret_cast<WPARAM>(&r), lParam)) {
            *result = r;
            return TRUE;
        }
    }
    if (const MsgMapEntry* e = FindEntry(GetMessageMap(), WM_NOTIFY, nm->code, static_cast<UINT>(nm->idFrom), true)) {
        *result = e->thunk(this, nm->idFrom, lParam);
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

// Looks in the control's own map under WM_REFLECT_BASE plus the message. The search uses id 0,
// because the control is the sender itself, so a reflected entry's id range must include 0.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    UINT code = 0;
    UINT reflected = WM_REFLECT_BASE + message;
    if (message == WM_COMMAND) {
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        code = reinterpret_cast<NMHDR*>(lParam)->code;
    } else if (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC) {
        // All colour requests reach one reflected handler, told which request it is.
        reflected = WM_REFLECT_BASE + WM_CTLCOLOREDIT;
        code = 0xFFFF;
        if (const MsgMapEntry* e = FindEntry(GetMessageMap(), reflected, 0xFFFF, 0, true)) {
            *result = e->thunk(this, wParam, static_cast<LPARAM>(message));
            // A zero result, that is no brush, counts as unhandled, and the parent's own handler
            // is asked next.
            return *result != 0;
        }
        return FALSE;
    } else {
        return FALSE;
    }
    if (const MsgMapEntry* e = FindEntry(GetMessageMap(), reflected, code, 0, true)) {
        *result = e->thunk(this, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::PostNcDestroy()
{
    if (m_temporary) delete this;
}

// Default comes first because it needs m_hWnd and m_superProc, both cleared below. PostNcDestroy
// must stay last: it may delete the object.
void CWnd::OnNcDestroy()
{
    Default();
    HWND h = m_hWnd;
    if (h) g_permanent.erase(h);
    if (g_mainWnd == this) g_mainWnd = nullptr;  // as the framework forgets a destroyed main window
    m_hWnd = nullptr;
    m_superProc = nullptr;
    // The application's main window going ends the message loop.
    plat::ui::OnWindowObjectGone(this);
    PostNcDestroy();
}

void CWnd::ClientToScreen(RECT* r) const
{
    POINT a{r->left, r->top};
    POINT b{r->right, r->bottom};
    ::ClientToScreen(m_hWnd, &a);
    ::ClientToScreen(m_hWnd, &b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(RECT* r) const
{
    POINT a{r->left, r->top};
    POINT b{r->right, r->bottom};
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

std::u16string CWnd::GetWindowText() const
{
    const int n = ::GetWindowTextLengthW(m_hWnd);
    // One unit more than the length, for the terminating zero; the resize then cuts the string to
    // what was really copied.
    std::u16string s(static_cast<std::size_t>(n) + 1, u'\0');
    const int got = ::GetWindowTextW(m_hWnd, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(std::max(0, got)));
    return s;
}

// Bits are removed before others are added, so a bit named in both ends up set: old 6, remove 2,
// add 8 gives 12. FALSE means that nothing changed. SetWindowPos runs only when flags are given,
// and moves or sizes nothing.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    const DWORD old = GetStyle();
    const DWORD next = (old & ~remove) | add;
    if (next == old) return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(next));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    const DWORD old = GetExStyle();
    const DWORD next = (old & ~remove) | add;
    if (next == old) return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(next));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Ids without a control are skipped, and a checkId outside the range clears the whole group.
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    for (int id = firstId; id <= lastId; ++id) {
        if (HWND button = ::GetDlgItem(m_hWnd, id))
            ::SendMessageW(button, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// Gives the first checked id, or 0 when none is checked.
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const
{
    for (int id = firstId; id <= lastId; ++id) {
        HWND button = ::GetDlgItem(m_hWnd, id);
        if (button && ::SendMessageW(button, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED)) return id;
    }
    return 0;
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    RECT mine;
    GetWindowRect(&mine);
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    RECT area;
    // A window that is not a child is centred over its owner's screen rectangle. A child uses the
    // client area instead, because SetWindowPos takes its position in the parent's client
    // coordinates. Without an owner the work area serves.
    if (owner && IsWindow(owner) && !(GetStyle() & WS_CHILD)) {
        ::GetWindowRect(owner, &area);
    } else if (GetStyle() & WS_CHILD) {
        ::GetClientRect(owner, &area);
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    const int w = mine.right - mine.left;
    const int h = mine.bottom - mine.top;
    // For an area from 100 to 900 and a width of 300: 100 + (800 - 300) / 2 = 350. A window wider
    // than the area starts left of it.
    const int x = area.left + ((area.right - area.left) - w) / 2;
    const int y = area.top + ((area.bottom - area.top) - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::RunModalLoop(DWORD flags) { return static_cast<int>(plat::ui::RunWindowModal(m_hWnd, nullptr, flags)); }
void CWnd::EndModalLoop(int result) { plat::ui::EndWindowModal(m_hWnd, result); }
BOOL CWnd::ContinueModal() { return plat::ui::IsWindowModal(m_hWnd); }

// ---- the main window, the safe owner, class registration -----------------------------------

CWnd* AfxGetMainWnd()
{
    // The application's own main window wins if it still exists, then the object set by
    // SetMainWnd. A bare handle comes last, as it may need a wrapper made for it.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd)) return app->m_pMainWnd;
    if (g_mainWnd) return g_mainWnd;
    return g_mainWindow && IsWindow(g_mainWindow) ? CWnd::FromHandle(g_mainWindow) : nullptr;
}

namespace plat::ui {
void SetMainWnd(CWnd* wnd)
{
    g_mainWnd = wnd;
    g_mainWindow = nullptr;
}
void SetMainWindow(HWND hwnd)
{
    g_mainWindow = hwnd;
    g_mainWnd = nullptr;
}
}  // namespace plat::ui

// Starts from parent if it is a live window, otherwise from the main window, and returns null when
// there is neither. The result is the direct owner for a popup; topLevel receives the far end of
// the owner chain.
HWND CWnd::GetSafeOwner_(HWND parent, HWND* topLevel)
{
    HWND from = parent && IsWindow(parent) ? parent : nullptr;
    if (!from) {
        if (CWnd* main = AfxGetMainWnd()) from = main->m_hWnd;
    }
    // A popup cannot be owned by a child window: its top-level ancestor owns it.
    const HWND owner = from ? GetAncestorTopLevel(from) : nullptr;
    HWND root = owner;
    // Climbs from owner to owner; the limit of 64 steps ends the loop even if the chain were
    // circular.
    for (int depth = 0; root && GetWindow(root, GW_OWNER) && depth < 64; ++depth) root = GetWindow(root, GW_OWNER);
    if (topLevel) *topLevel = root;
    return owner;
}

CWnd* CWnd::GetSafeOwner(CWnd* parent, HWND* topLevel)
{
    return FromHandle(GetSafeOwner_(parent ? parent->m_hWnd : nullptr, topLevel));
}

BOOL AfxRegisterClass(WNDCLASSW* wc)
{
    if (!wc || !wc->lpszClassName) return FALSE;
    WNDCLASSW existing{};
    // A name that is already registered counts as success, so callers may repeat the call; the
    // existing class stays as it is.
    if (GetClassInfoW(wc->hInstance, wc->lpszClassName, &existing)) return TRUE;
    return RegisterClassW(wc) != 0 ? TRUE : FALSE;
}
