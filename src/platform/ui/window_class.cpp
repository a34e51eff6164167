// Window classes and the life of a window: registration (the program's classes and the standard
// controls), CreateWindowExW with the widget behind the handle, the creation and destruction
// sequences, window procedures and subclassing.
#include "platform/ui/window_internal.h"

#include "platform/base/sync.h"
#include "platform/base/text.h"
#include "platform/ui/controls/system_classes.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/ui_loop.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <map>
#include <memory>

using plat::ui::detail::Window;
using plat::ui::detail::WindowClass;
using plat::ui::detail::WindowWidget;

namespace {

using ClassMap = std::map<std::u16string, std::shared_ptr<WindowClass>>;  // lower-case names
ClassMap g_classes;                                                       // the program's own
ClassMap g_systemClasses;                                                 // the standard controls
// Goes up in CreateWindowExW once the widget exists and down in Cleanup, so a window whose
// creation the procedure refuses is counted for a short while too.
int g_liveWindows = 0;
plat::ui::detail::CreateHook g_createHook = nullptr;
std::vector<HWND> g_topLevels;  // creation order

// Folds ASCII letters only, so class names that differ in the case of other letters stay distinct.
// Null gives an empty name, which neither registration function accepts, so looking it up finds no
// class.
std::u16string Lower(const char16_t* s) { return s ? plat::ToLowerAscii(std::u16string_view(s)) : std::u16string(); }

Window* W(HWND h) { return plat::ui::detail::Find(h); }

// Copies what the caller's WNDCLASSW holds into a record that windows share. The name keeps the
// case it was registered with; only the map keys are folded.
std::shared_ptr<WindowClass> MakeClass(const WNDCLASSW* wc, plat::ui::detail::WidgetFactory factory)
{
    auto c = std::make_shared<WindowClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    c->icon = wc->hIcon;
    c->makeWidget = std::move(factory);
    return c;
}

// The widget behind a new window: the class's own, or the layer's.
QWidget* MakeWidget(const WindowClass& cls, QWidget* parent, Qt::WindowFlags flags, DWORD style, DWORD exStyle)
{
    if (!cls.makeWidget) return new WindowWidget(parent, flags);
    QWidget* made = cls.makeWidget(plat::ui::detail::WidgetRequest{parent, flags, style, exStyle});
    if (made && !plat::ui::detail::HostOf(made)) {
        delete made;  // a widget the layer cannot find its window from
        return nullptr;
    }
    return made;
}

// Last step of a window's life, run by LayerProc after the window's own procedure has returned
// from WM_NCDESTROY. It takes the handle out of every list that CreateWindowExW's sequence put it
// in and then frees the record, so `w` must not be used after the call.
void Cleanup(Window* w)
{
    HWND h = w->hwnd;
    if (Window* parent = W(w->parent)) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), h), c.end());
    }
    plat::ui::detail::ForgetInputOf(h);
    g_topLevels.erase(std::remove(g_topLevels.begin(), g_topLevels.end(), h), g_topLevels.end());
    if (w->shape) {
        DeleteObject(w->shape);
        w->shape = nullptr;
    }
    // The QPointer is null if Qt has already deleted the widget. Otherwise the host's handle is
    // cleared first, so a Qt event arriving before the deferred deletion finds no window.
    // deleteLater keeps the widget alive for any of its event handlers still on the stack.
    if (w->widget) {
        if (auto* host = plat::ui::detail::HostOf(w->widget)) host->hwnd = nullptr;
        w->widget->hide();
        w->widget->deleteLater();
    }
    --g_liveWindows;
    delete w;
}

// Every message of a layer window passes through here before its own procedure. The layer's
// bookkeeping wraps that call: creation and WM_DESTROY work comes before it, freeing the record
// after it.
LRESULT LayerProc(Window* w, HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_CREATE && w->pendingCreate) {
        // The message layer's own creation call: the Windows sequence starts here.
        CREATESTRUCTW* cs = w->pendingCreate;
        // Cleared at once, so that only the first WM_CREATE runs this sequence; a later one goes
        // straight to the window's procedure.
        w->pendingCreate = nullptr;
        // Find rejects a record whose hwnd does not match, so this must be set before the hook and
        // the procedure run, or their calls on the new handle would find nothing.
        w->hwnd = h;
        if (auto* host = plat::ui::detail::HostOf(w->widget)) host->hwnd = h;
        // The parent field also holds the owner of a top-level window, so an owned window is
        // entered both in its owner's children and in g_topLevels. Code that walks children tells
        // the two apart with IsChild.
        if (Window* parent = W(w->parent)) parent->children.push_back(h);
        if (!w->IsChild()) g_topLevels.push_back(h);
        if (g_createHook) g_createHook(h);
        if (!w->proc(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(cs))) {
            // A refused WM_NCCREATE is reported as a refused WM_CREATE, which makes
            // CreateWindowExW return null.
            return -1;
        }
        return w->proc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(cs));
    }
    if (m == WM_DESTROY) {
        w->destroying = true;
        plat::ui::detail::EndModalOfDestroyedWindow(h);
        if (plat::ui::detail::Input().capture == h) {
            // Cleared before the message goes out, so a WM_CAPTURECHANGED handler already sees
            // that the window no longer has the capture.
            plat::ui::detail::Input().capture = nullptr;
            SendMessageW(h, WM_CAPTURECHANGED, 0, 0);
        }
        if (w->IsChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && IsWindow(w->parent)) {
            SendMessageW(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<int>(w->id)),
                         reinterpret_cast<LPARAM>(h));
        }
    }
    if (m == WM_PAINT && wp) {
        // Painting into a caller's context: BeginPaint hands out that context while this runs.
        const HDC previous = w->printDc;
        const int previousSave = w->printSave;
        w->printDc = reinterpret_cast<HDC>(wp);
        const LRESULT r = w->proc ? w->proc(h, m, wp, lp) : DefWindowProcW(h, m, wp, lp);
        // The paint handler may have destroyed the window, which frees `w`; the record is looked
        // up again instead of being used directly.
        if (Window* again = plat::ui::detail::Find(h)) {
            again->printDc = previous;
            again->printSave = previousSave;
        }
        return r;
    }
    // The procedure is read from the record for each message, so a subclassing takes effect from
    // the next one. It may also destroy the window, so after this call `w` is touched only for
    // WM_NCDESTROY.
    const LRESULT r = w->proc ? w->proc(h, m, wp, lp) : DefWindowProcW(h, m, wp, lp);
    if (m == WM_NCDESTROY) {
        Cleanup(w);
    }
    return r;
}

}  // namespace

namespace plat::ui::detail {

WindowHost* HostOf(QWidget* widget) { return dynamic_cast<WindowHost*>(widget); }

// The frame styles do not add up: with both WS_EX_CLIENTEDGE and WS_BORDER the thickness is 2, not
// 3.
int Window::Border() const
{
    if (exStyle & WS_EX_CLIENTEDGE) return 2;
    if ((style & WS_BORDER) || (exStyle & WS_EX_STATICEDGE)) return 1;
    return 0;
}

bool Window::HasNonClient() const { return Border() > 0 || (style & (WS_VSCROLL | WS_HSCROLL)); }

QRect Window::ClientRectLocal() const
{
    // The scroll bars take the right and bottom of the area inside the frame.
    const int b = Border();
    const int v = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int h = (style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    // A 200 by 100 window with WS_BORDER and a vertical bar 17 wide gets a client area at (1, 1)
    // of 181 by 98. A window smaller than its frame and bars gets size 0, never a negative one.
    return QRect(b, b, std::max(0, rect.width() - 2 * b - v), std::max(0, rect.height() - 2 * b - h));
}

// Also gives null on any thread but the window's own, and for a window whose creation has not yet
// reached LayerProc. Callers use it again after sending messages to learn whether the window
// survived.
Window* Find(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd) || GetWindowThreadId(hwnd) != GetCurrentThreadId()) {
        return nullptr;
    }
    auto* w = static_cast<Window*>(plat::GetWindowUserData(hwnd));
    return (w && w->hwnd == hwnd) ? w : nullptr;
}

QWidget* WidgetOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w ? w->widget.data() : nullptr;
}

HWND HandleOfWidget(const QWidget* widget)
{
    // A plain Qt child inside a control resolves to the control's window. The search stops at the
    // nearest host even if its handle is already null, so a widget awaiting deletion is not taken
    // for its parent's window.
    for (const QWidget* x = widget; x; x = x->parentWidget()) {
        if (auto* host = dynamic_cast<const WindowHost*>(x)) {
            return host->hwnd;
        }
    }
    return nullptr;
}

void SetCreateHook(CreateHook hook) { g_createHook = hook; }

void ShowTitle(Window* w)
{
    if (!w->widget || w->IsChild()) return;
    const QWidget* widget = w->widget;
    const Qt::WindowType type = widget->windowType();
    // A window the window manager never sees (a menu, a list, a tip) keeps its text as it is.
    const bool managed =
        type != Qt::ToolTip && type != Qt::Popup && !(widget->windowFlags() & Qt::BypassWindowManagerHint);
    // Only the title given to Qt falls back to the program's name; the record's text stays empty.
    const std::u16string& shown = (managed && w->text.empty()) ? plat::ui::ApplicationName() : w->text;
    w->widget->setWindowTitle(QString::fromStdU16String(shown));
}

QIcon IconImage(HICON icon) { return icon && !icon->image.isNull() ? QIcon(QPixmap::fromImage(icon->image)) : QIcon(); }

std::vector<HWND>& TopLevels() { return g_topLevels; }

WORD RegisterClassWithWidget(const WNDCLASSW* wc, WidgetFactory factory)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) return 0;
    const std::u16string key = Lower(wc->lpszClassName);
    // A second registration of a name, in whatever ASCII case, fails and leaves the first class as
    // it was.
    if (g_classes.count(key)) return 0;
    g_classes[key] = MakeClass(wc, std::move(factory));
    // Counted after the insertion: the first class gets 0xC001, the second 0xC002. Zero is kept
    // for failure.
    return static_cast<WORD>(0xC000 + g_classes.size());
}

void RegisterSystemClass(const WNDCLASSW* wc, WidgetFactory factory)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) return;
    // Unlike a program class, a standard one registered again replaces the earlier entry. Existing
    // windows keep the record they were made with through their shared pointer.
    g_systemClasses[Lower(wc->lpszClassName)] = MakeClass(wc, std::move(factory));
}

std::shared_ptr<WindowClass> FindClass(const char16_t* name)
{
    const std::u16string key = Lower(name);
    if (auto it = g_classes.find(key); it != g_classes.end()) return it->second;
    // Must come before the search below, since it is what gets the standard controls registered. A
    // program class of the same name has already been returned by now and so hides the standard
    // one.
    plat::ui::controls::EnsureSystemClasses();
    if (auto it = g_systemClasses.find(key); it != g_systemClasses.end()) return it->second;
    return nullptr;
}

}  // namespace plat::ui::detail

// =============================================================================================
// Classes and creation

WORD RegisterClassW(const WNDCLASSW* wc) { return plat::ui::detail::RegisterClassWithWidget(wc, {}); }

BOOL GetClassInfoW(HINSTANCE, const char16_t* className, WNDCLASSW* out)
{
    const std::shared_ptr<WindowClass> c = plat::ui::detail::FindClass(className);
    if (!c) return FALSE;
    // `out` may be null when the caller only asks whether the class exists.
    if (out) {
        *out = WNDCLASSW{};
        out->style = c->style;
        out->lpfnWndProc = c->proc;
        out->hCursor = c->cursor;
        out->hbrBackground = c->background;
        out->hIcon = c->icon;
        // Points into the class record, not at a copy, so it is good only as long as that record
        // lives.
        out->lpszClassName = c->name.c_str();
    }
    return TRUE;
}

int GetClassNameW(HWND hwnd, char16_t* buffer, int capacity)
{
    Window* w = W(hwnd);
    if (!w || !buffer || capacity <= 0) return 0;
    const std::u16string& n = w->cls->name;
    // One place is kept for the terminator: with a capacity of 4, "Button" becomes "But" and 3 is
    // returned.
    const int len = std::min<int>(static_cast<int>(n.size()), capacity - 1);
    std::copy(n.begin(), n.begin() + len, buffer);
    buffer[len] = 0;
    return len;
}

// Builds the record and its widget first, then the message window whose WM_CREATE makes LayerProc
// run WM_NCCREATE and WM_CREATE. WM_SIZE, WM_MOVE, the parent's notification and showing follow in
// that order. A handler may destroy the window at each of these steps.
HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param)
{
    const std::shared_ptr<WindowClass> cls = plat::ui::detail::FindClass(className);
    if (!cls) return nullptr;
    Window* parentW = W(parent);
    // A child needs a living parent. A top-level window with an unknown owner is still made,
    // without an owner.
    if ((style & WS_CHILD) && !parentW) return nullptr;
    plat::ui::InstallMessagePump();

    auto* w = new Window;
    w->cls = cls;
    w->proc = cls->proc;
    // The record starts out not visible whatever was asked; ShowWindow at the end acts on the
    // request. The procedure still sees WS_VISIBLE in the CREATESTRUCTW.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->text = windowName ? windowName : u"";
    w->parent = parentW ? parent : nullptr;
    if (style & WS_CHILD) {
        w->id = reinterpret_cast<LONG_PTR>(menuOrId);
    }
    // Negative sizes become 0 in the record, while the CREATESTRUCTW passes on the caller's own
    // numbers.
    w->rect = QRect(x, y, std::max(0, width), std::max(0, height));
    w->createParam = param;

    QWidget* parentWidget = parentW ? parentW->widget.data() : nullptr;
    Qt::WindowFlags flags;
    if (!(style & WS_CHILD)) {
        flags = Qt::Window | Qt::FramelessWindowHint;
        // An owned window belongs to its owner's window: the window manager keeps it above the
        // owner and out of the task bar, as tool windows are.
        if (exStyle & WS_EX_TOOLWINDOW)
            flags |= Qt::Tool;
        else if (parentWidget)
            flags |= Qt::Dialog;
        if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
        if (exStyle & WS_EX_NOACTIVATE) flags |= Qt::WindowDoesNotAcceptFocus;
        // The owner handed in may be a child control; Qt gets the top-level widget around it as
        // parent.
        if (parentWidget) parentWidget = parentWidget->window();
    }
    w->widget = MakeWidget(*cls, parentWidget, flags, style, exStyle);
    if (!w->widget) {
        // Plain delete is enough here: the window is not yet counted or listed and has no handle
        // for Cleanup to undo.
        delete w;
        return nullptr;
    }
    if (!(style & WS_CHILD)) {
        w->widget->setAttribute(Qt::WA_ShowWithoutActivating, (exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) != 0);
        plat::ui::detail::ShowTitle(w);
        // The task bar and the window switcher show the class's icon, else the program's.
        if (QApplication::windowIcon().isNull()) {
            QApplication::setWindowIcon(plat::ui::detail::IconImage(LoadIconW(nullptr, MAKEINTRESOURCEW(128))));
        }
        if (cls->icon) w->widget->setWindowIcon(plat::ui::detail::IconImage(cls->icon));
        plat::ui::detail::FollowWindowSystem(w);
    }
    if (style & WS_DISABLED) w->widget->setEnabled(false);
    // A child is shown by ShowWindow only: Qt would show it with its parent otherwise.
    if (style & WS_CHILD) w->widget->hide();
    // Position and backing are set up before the handle exists, so the procedure finds them ready
    // in WM_NCCREATE.
    PlaceWidget(w);
    ResizeBacking(w);
    ++g_liveWindows;

    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // Points at this function's local, so it is valid only during the call below; LayerProc clears
    // it on taking it.
    w->pendingCreate = &cs;

    // From here the window owns the record through the captured pointer, and Cleanup frees it. The
    // code below therefore goes through the handle and no longer touches `w`.
    HWND h =
        plat::CreateMessageWindow([w](HWND hh, UINT m, WPARAM wp, LPARAM lp) { return LayerProc(w, hh, m, wp, lp); },
                                  parentW ? parent : nullptr, w);
    if (!h) {
        return nullptr;  // WM_CREATE refused: the window was destroyed and its record freed
    }
    Window* made = W(h);
    if (!made) return nullptr;
    SendMessageW(h, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(made->ClientRectLocal().width(), made->ClientRectLocal().height()));
    if (Window* again = W(h)) {
        // WM_MOVE carries the client area's corner, not the window's: a window at (10, 20) with
        // WS_BORDER reports (11, 21).
        const QPoint org = again->rect.topLeft() + QPoint(again->Border(), again->Border());
        SendMessageW(h, WM_MOVE, 0, MAKELPARAM(org.x(), org.y()));
    }
    if (Window* again = W(h); again && again->IsChild() && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        SendMessageW(again->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<int>(again->id)),
                     reinterpret_cast<LPARAM>(h));
    }
    if ((style & WS_VISIBLE) && IsWindow(h)) {
        ShowWindow(h, SW_SHOW);
    }
    // Showing the window runs handlers too, so the handle is checked once more before it is
    // returned.
    return IsWindow(h) ? h : nullptr;
}

// Meant for the procedure SubclassWindowProc returned. An empty one falls back to DefWindowProcW,
// just as LayerProc does.
LRESULT CallWindowProcW(const WNDPROC& proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

WNDPROC GetWindowProc(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->proc : WNDPROC{};
}

// Changes this window only, since each record holds its own copy of the class's procedure. The new
// procedure must pass on to the returned one what it does not handle. An empty result can also
// mean that the window was not found.
WNDPROC SubclassWindowProc(HWND hwnd, WNDPROC proc)
{
    Window* w = W(hwnd);
    if (!w) return {};
    WNDPROC old = w->proc;
    w->proc = std::move(proc);
    return old;
}

// =============================================================================================

namespace plat::ui {

QWidget* WidgetForWindow(HWND hwnd) { return detail::WidgetOf(hwnd); }

namespace detail {
// Returns a copy, so a caller can go through it while windows are created or destroyed; TopLevels
// gives the live list, which changes underneath.
std::vector<HWND> TopLevelWindows() { return g_topLevels; }
}  // namespace detail
HWND WindowForWidget(const QWidget* widget) { return detail::HandleOfWidget(widget); }
int LiveWindowCount() { return g_liveWindows; }

// The null receiver stands for all objects, so pending deleteLater calls of other Qt objects are
// reached as well.
void FlushDestroyedWidgets() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace plat::ui
