// The per-window record behind each handle and the Qt widget that carries it (inside the
// platform/ui library only).
#pragma once

#include "platform/gdi/gdi_internal.h"
#include "platform/ui/cursor_internal.h"
#include "platform/ui/winuser.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace plat::ui::detail {

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    HICON icon = nullptr;
};

class WindowWidget;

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
    QPointer<WindowWidget> widget;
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

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    int Border() const;             // non-client frame thickness
    QRect ClientRectLocal() const;  // client area inside the widget
};

Window* Find(HWND hwnd);  // UI thread; null for stale handles and non-layer windows
QWidget* WidgetOf(HWND hwnd);
HWND HandleOfWidget(const QWidget* w);

// Paints what is invalid (WM_ERASEBKGND/WM_PAINT), synchronously.
void PaintNow(Window* w);
// Rebuilds the colour-key shape from the painted pixels.
void RefreshColourKeyShape(Window* w);

// Keyboard pre-translation (PreTranslateMessage chains): returns true when the message was eaten.
using PreTranslateHook = bool (*)(MSG* msg);
void SetPreTranslateHook(PreTranslateHook hook);
// Dispatches a keyboard MSG as the layer does (WM_KEYDOWN followed by its WM_CHARs).
void DispatchKeyMessage(const MSG* msg);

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
// The client area as the window and its children show it now (painted first if needed).
QImage GrabClient(HWND hwnd);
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
