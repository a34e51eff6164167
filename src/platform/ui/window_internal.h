// The per-window record behind each handle, the Qt widget that carries it, the input state, and
// what the files of the window layer share (inside the platform/ui library, and for its tests
// and tools).
//
// Where things are:
//   window_class.cpp   class registration, CreateWindowExW, destruction, procedures, widget factories
//   window_tree.cpp    window data and relations: window longs, parent, children, ids, text
//   window_widget.cpp  the layer's own widget: which Qt event goes where
//   mouse_input.cpp    a Qt mouse event becomes WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN ...;
//                      capture, hover and the layer's move/size drag
//   keyboard_input.cpp keys, characters, pre-translation, focus and activation
//   geometry.cpp       position, size, show state, z-order, coordinates, enabling; following
//                      what the window system (a window manager) did to a top-level window
//   paint.cpp          invalidation, WM_PAINT, BeginPaint and the window's device contexts, shapes
//   def_window_proc.cpp the default window procedure
//   menu.cpp           menu handles and items; menu_popup.cpp shows a menu (TrackPopupMenu) in
//                      popups of the layer; cmenu.cpp the framework's menu objects
//   tray.cpp           tray icons (Shell_NotifyIconW) over QSystemTrayIcon
//   dialog_keys.cpp    dialog keys in a window of controls (IsDialogMessageW: Tab, arrows, Enter, Esc)
//   framework_controls.cpp the framework's control classes (CButton, CEdit, CComboBox, ...)
//   string_table.cpp   the program's string table (LoadStringW)
//   controls/          the standard controls, one file per window class, and the windows' own
//                      scroll bars (scroll_bar.cpp)
//
// Which thread calls: the UI thread (the thread that runs the QApplication), for everything here.
#pragma once

#include "platform/gdi/gdi_internal.h"
#include "platform/ui/cursor_internal.h"
#include "platform/ui/winuser.h"

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMouseEvent;
class QWheelEvent;
class QKeyEvent;

namespace plat::ui::detail {

// What every widget behind a window carries: the handle it belongs to (null once the window is
// destroyed), so that the layer finds the window of a widget.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    HWND hwnd = nullptr;
};
WindowHost* HostOf(QWidget* widget);

// A window class may make the widget behind each of its windows itself (an edit over a Qt line
// editor, a video view): CreateWindowExW then calls the factory instead of making the layer's
// WindowWidget. The widget must derive from WindowHost (otherwise the creation fails); the layer
// places, shows, hides, enables and deletes it like its own, and sends it no paint of its own
// backing: the widget paints itself.
struct WidgetRequest {
    QWidget* parent = nullptr;  // the parent's widget; for a top-level window its owner's window, or null
    Qt::WindowFlags flags;      // what the layer chose from the styles (a top-level window: frameless)
    DWORD style = 0;
    DWORD exStyle = 0;
};
using WidgetFactory = std::function<QWidget*(const WidgetRequest&)>;

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    HICON icon = nullptr;
    WidgetFactory makeWidget;  // empty: the layer's own WindowWidget
};

// Registers a class whose windows get their widget from `factory` (as RegisterClassW otherwise).
WORD RegisterClassWithWidget(const WNDCLASSW* wc, WidgetFactory factory);
// The standard controls (controls/): classes every program has without registering them. They
// are found after the program's own classes of the same name, as on Windows. `wc` and `factory`
// as above; called by the controls' own registration (controls/system_classes.cpp).
void RegisterSystemClass(const WNDCLASSW* wc, WidgetFactory factory);
// The class of a name (program classes first, then the standard controls); null when unknown.
std::shared_ptr<WindowClass> FindClass(const char16_t* name);

// What a standard control (controls/) keeps per window; the window record owns it and deletes it
// with the window.
struct ControlState {
    virtual ~ControlState() = default;
};

// What a top-level window's record needs to follow the window system: a window manager may
// move, size, maximise, minimise or restore the window at any time, and the layer hears of it
// only afterwards, from Qt. The system's answers to the layer's own requests arrive the same
// way, often late and out of step (a drag asks several places before the first answer comes),
// so the places, sizes and states the layer asked for since the system last agreed with the
// record are kept: a report of one of them is an answer, not a change of someone else's.
struct SystemFollow {
    QRect reportedGeometry;  // the last geometry the system reported
    Qt::WindowStates reportedState;
    bool geometryReported = false;  // not looked at yet
    bool stateReported = false;
    std::vector<QPoint> askedPlaces;
    std::vector<QSize> askedSizes;
    std::vector<Qt::WindowStates> askedStates;
    QRect insisted;          // a system geometry the window has refused once: taken if it comes again
    bool following = false;  // the layer is applying a system change to the record
    bool followingState = false;  // ... a change of state: the system places the window itself
    bool carried = false;         // moved with its owner: its next report moves no other window
};

// One of a window's own scroll bars (WS_VSCROLL / WS_HSCROLL, drawn in the non-client area).
struct ScrollBarState {
    int min = 0;
    int max = 100;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;  // the thumb is being dragged
    UINT arrows = 0;        // ESB_DISABLE_... of EnableScrollBar
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::u16string text;
    HFONT font = nullptr;
    HWND parent = nullptr;       // the parent of a child, the owner of a top-level window
    std::vector<HWND> children;  // child windows in creation order (GetWindow's order)
    QRect rect;                  // window rectangle: parent client coordinates (child) or screen (top level)
    QRect restoreRect;
    bool maximized = false;
    bool minimized = false;
    bool hiddenWithOwner = false;  // shown while its owner is minimised: it shows when the owner is restored
    SystemFollow follow;           // top-level windows only
    QPointer<QWidget> widget;  // a WindowWidget, or what the class's factory made
    // What contexts drawing over the children left on the client area (see GetDCEx); transparent
    // elsewhere. Shown by a child widget above the window's children; the window's next paint
    // removes what it repaints.
    QPointer<QWidget> overlay;
    QImage backing;         // the client area's pixels
    QImage frame;           // the whole window's pixels, of which the frame ring is shown (bordered windows)
    bool ncDirty = true;    // the frame needs WM_NCPAINT
    HDC printDc = nullptr;  // a caller's context the window paints into (WM_PAINT with wParam)
    int printSave = 0;      // SaveDC level of that context while BeginPaint holds it
    QRegion update;         // client coordinates
    bool erase = false;
    bool redraw = true;  // WM_SETREDRAW
    bool inPaint = false;
    HRGN shape = nullptr;  // owned window region
    bool colourKey = false;
    COLORREF key = 0;
    BYTE alpha = 255;
    DWORD layeredFlags = 0;
    DWORD track = 0;
    DWORD hoverTime = 400;
    POINT hoverOrigin{0, 0};  // screen point the hover rectangle is centred on
    HWND lastFocus = nullptr;
    int modalId = 0;
    bool destroying = false;
    void* createParam = nullptr;
    CREATESTRUCTW* pendingCreate = nullptr;
    std::unique_ptr<ControlState> control;  // the standard control's own state, if the class keeps one
    ScrollBarState vScroll;
    ScrollBarState hScroll;

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    int Border() const;             // non-client frame thickness
    bool HasNonClient() const;      // a frame or a scroll bar around the client area
    QRect ClientRectLocal() const;  // client area inside the widget
};

Window* Find(HWND hwnd);  // UI thread; null for stale handles and non-layer windows
QWidget* WidgetOf(HWND hwnd);
HWND HandleOfWidget(const QWidget* w);

// ---- the input state -----------------------------------------------------------------------
// The layer's own move/size drag of a frameless window.
struct Drag {
    HWND hwnd = nullptr;
    LRESULT zone = HTNOWHERE;  // HTCAPTION: move; HTLEFT..HTBOTTOMRIGHT: size
    POINT start{0, 0};
    QRect startRect;
};
// The last button press, for double-click detection of our own.
struct LastPress {
    HWND hwnd = nullptr;
    Qt::MouseButton button = Qt::NoButton;
    quint64 timestamp = 0;
    QPoint pos;
    bool consumedDouble = false;
};
using PreTranslateHook = bool (*)(MSG* msg);

// Everything the layer knows about input at this moment. Owner: the UI thread; nothing else
// reads or writes it (other threads reach windows only through sends and posts).
struct InputState {
    HWND capture = nullptr;       // SetCapture
    HWND focus = nullptr;         // SetFocus
    HWND active = nullptr;        // the active top-level window
    HWND underMouse = nullptr;    // the window the last mouse event went to (without capture)
    bool appActive = false;       // one of the layer's windows is the active window
    POINT cursor{0, 0};           // screen position of the last mouse event (or SetCursorPos)
    bool keyDown[256] = {};       // GetKeyState
    std::u16string pendingChars;  // the WM_CHARs of the key being translated
    Drag drag;
    LastPress lastPress;
    HWND hoverHelper = nullptr;  // message window whose timers are the TME_HOVER times
    PreTranslateHook preTranslate = nullptr;
};
InputState& Input();

// The hover rectangle and time of TrackMouseEvent, as the system parameters give them.
constexpr UINT kHoverWidth = 4;
constexpr UINT kHoverHeight = 4;
constexpr UINT kHoverTime = 400;

// ---- the layer's own widget ------------------------------------------------------------------
class WindowWidget : public QWidget, public WindowHost {
public:
    WindowWidget(QWidget* parent, Qt::WindowFlags flags);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// Qt input on a window's widget becomes the window's messages (mouse_input.cpp,
// keyboard_input.cpp). A widget that a class made calls these for the events it wants turned
// into messages as the layer's own widget does.
void TranslateMouse(HWND hwnd, QMouseEvent* e);
void TranslateWheel(HWND hwnd, QWheelEvent* e);
void TranslateKey(HWND hwnd, QKeyEvent* e, bool down);
void TranslateActivation(HWND hwnd, bool active);
// The pointer left a window's widget.
void TranslateLeave(HWND hwnd);
// The buttons and modifiers of a Qt event, for GetKeyState.
void NoteInputState(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);

// ---- shared among the layer's files ------------------------------------------------------------
// A top-level window's title as the window manager shows it: its text, else the program's name.
void ShowTitle(Window* w);
// An icon's picture for Qt (empty for none).
QIcon IconImage(HICON icon);
std::vector<HWND>& TopLevels();  // creation order
QRect WorkArea();
QPoint ClientOriginOnScreen(const Window* w);
void PlaceWidget(Window* w);
QRegion FrameRing(const Window* w);
void ResizeFrame(Window* w);
void ResizeBacking(Window* w);
// How many of the screen's pixels make one logical pixel of the window (at least one): its frame
// and client pictures hold that many.
qreal SurfaceRatio(const Window* w);
void RaiseOwnedOf(HWND owner, int depth = 0);
void RaiseTopLevel(Window* w);
void Maximise(Window* w);
void Restore(Window* w);
void Minimise(Window* w);
// A top-level window's widget tells the layer what the window system reports of it (moves,
// sizes, state changes); the layer brings the record and the window up to date soon after, with
// the messages of such a change. Called for every new top-level window.
void FollowWindowSystem(Window* w);
// Applies what the window system reported and the layer has not looked at yet, now: input that
// arrives after a move must be placed where the window is.
void FollowWindowSystemNow();
// Whether a window manager manages the screen (it places maximised windows itself).
bool WindowManagerRunning();
// Gives a top-level window about to be mapped the states that keep it out of the task bar and the
// pager (window_system.cpp).
void KeepOutOfTaskBar(QWidget* widget);
// Whether `owner` owns the top-level window `h`, directly or through windows between.
bool Owns(HWND owner, HWND h);
void StartDrag(HWND hwnd, LRESULT zone);
// The move of a child window (SC_MOVE sent to it) until the button is released: it moves inside
// its parent's client area, the pointer kept inside that area as the move sees it.
void StartChildMove(HWND child);
void LeaveIfTracked(HWND hwnd);
bool IsInputEnabled(HWND hwnd);
void SendActivate(HWND oldActive, HWND newActive);
void SetAppActive(bool active);
// Drops every input reference to a window that is going away.
void ForgetInputOf(HWND hwnd);
// Paints the frame of a bordered window when it is new (WM_NCPAINT).
void NcPaintNow(Window* w);
// A widget that paints itself (a class's own) drawn into a caller's context at (0, 0): what its
// WM_PAINT does with a context in wParam (WM_PRINTCLIENT). `area`: the part of the widget to draw
// (its client area inside a frame); null: all of it.
void PaintWidgetInto(HDC dc, QWidget* widget, const QRect& area = QRect());

// The window's own scroll bars (controls/scroll_bar.cpp): where a point of the window (window
// coordinates) lies on them (HTVSCROLL, HTHSCROLL or HTNOWHERE), their picture in the frame, and
// the press that starts a scroll (WM_NCLBUTTONDOWN); while a scroll runs it takes every mouse
// event (true) until the button is released.
LRESULT ScrollBarHitTest(const Window* w, QPoint windowPoint);
void PaintScrollBars(HWND hwnd, HDC windowDc);
void StartScrollTrack(HWND hwnd, LRESULT hit);
bool ContinueScrollTrack(const QMouseEvent* e);

// Paints what is invalid (WM_ERASEBKGND/WM_PAINT), synchronously.
void PaintNow(Window* w);
// Rebuilds the colour-key shape from the painted pixels.
void RefreshColourKeyShape(Window* w);

// Keyboard pre-translation (PreTranslateMessage chains): returns true when the message was eaten.
void SetPreTranslateHook(PreTranslateHook hook);
// Dispatches a keyboard MSG as the layer does (WM_KEYDOWN followed by its WM_CHARs).
void DispatchKeyMessage(const MSG* msg);
// The key messages a Qt key event of a widget that takes its own keys (an embedded page) stands
// for, addressed to `hwnd`: WM_KEYDOWN (or WM_SYSKEYDOWN) with its WM_CHARs, or WM_KEYUP. The
// layer's key state follows the event as it does for its own keys.
std::vector<MSG> KeyMessagesOfEvent(HWND hwnd, QKeyEvent* e, bool down);
// Runs one key message through pre-translation (PreTranslateMessage chains) without dispatching
// it; true when it was eaten there (a dialog manager on the way may have dispatched it).
bool PreTranslateKeyMessage(MSG* msg);

// Called for every new window after its handle exists and before WM_NCCREATE (the CWnd layer
// attaches its object there).
using CreateHook = void (*)(HWND hwnd);
void SetCreateHook(CreateHook hook);

// A window that runs a modal loop ends it when destroyed (ui_loop.cpp).
void EndModalOfDestroyedWindow(HWND hwnd);

// The top-level windows of the layer, in creation order.
std::vector<HWND> TopLevelWindows();

}  // namespace plat::ui::detail

namespace plat::ui {
// Test and tool helpers.
// The client area as the window and its children show it now (painted first if needed): one
// pixel per logical pixel, or `ratio` of them (the window's SurfaceRatio: as the screen shows it).
QImage GrabClient(HWND hwnd, qreal ratio = 1);
// The Qt widget behind a window (tests drive input through it with QTest).
QWidget* WidgetForWindow(HWND hwnd);
HWND WindowForWidget(const QWidget* widget);
// Live windows made by this layer (tests check that none is left).
int LiveWindowCount();
// The shape the window has now, in window coordinates (empty: none).
QRegion WindowShape(HWND hwnd);
// Deletes the Qt widgets of destroyed windows now (they go by deleteLater otherwise).
void FlushDestroyedWidgets();
}  // namespace plat::ui
