/*
 * Hosts a window whose size, picture, outline and controls are taken from a skin record. WM_CREATE
 * runs SetUpSkin, which fills the shared SkinState; the later messages that WindowProc receives
 * read that state to lay out controls, drag the edges, limit sizes and renew the region, while
 * OnPaint draws the background from it. DoModal puts a nested loop around the same creation path
 * and keeps the owner disabled meanwhile. WM_DESTROY and the destructor both end in
 * ReleaseControls, so the state has to outlive the window handle.
 */
#include "skinui/skinkit/skin_base_wnd.h"

#include "platform/ui/skin_id_hook.h"
#include "platform/ui/ui_loop.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_create_pass.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_window_shape.h"

#include <algorithm>
#include <cstdint>

namespace SkinKit {

struct CSkinBaseWnd::SkinState {
    int loadFromFiles = 1;
    // Any value other than kZoneNone means a drag is under way; the button press sets it and
    // ClearDrag resets it.
    int hitZone = kZoneNone;
    int dragResize = 0;
    // 1 while the colour key carries the shape, 0 while a window region does; only in the second
    // case does WM_SIZE have to cut a new region.
    int layered = 1;
    // Size of the background bitmap. It serves as the lower limit in ClampSize and as the design
    // size in Relayout, and stays 0 when the bitmap's size can't be read.
    int minWidth = 0;
    int minHeight = 0;
    int gripWidth = 16;
    int gripHeight = 16;
    int borderWidth = 4;
    int borderHeight = 4;
    // Mouse position in screen coordinates and window rectangle, both taken at the press. Each
    // move is worked out from this pair, so clamped steps don't add up during a drag.
    POINT dragStart{0, 0};
    RECT dragRect{0, 0, 0, 0};
    SkinWindowShape shape;
    // Owned by the window once SetUpSkin has stored it; ReleaseControls deletes it.
    HBITMAP background = nullptr;
    std::vector<SkinLayoutRecord> layout;
    int creationResult = 0;
    SkinWindowRecord record;
    int modal = 0;
    // Set only when this modal run itself disabled the window, so a nested run doesn't enable what
    // an outer run still needs disabled.
    HWND ownerToEnable = nullptr;
};

namespace {

// The window's title: string resource `id` (empty when the table has none).
std::u16string LoadResourceString(UINT id)
{
    char16_t text[256] = {};
    // The buffer holds 255 characters and the terminator, so a longer title is cut. The lower
    // bound of 0 below keeps a negative length from becoming a huge size.
    const int length = LoadStringW(nullptr, id, text, 256);
    return std::u16string(text, static_cast<std::size_t>(std::max(0, length)));
}

// Corners count for both of their edges: kZoneTopLeft satisfies this test and the next, so DragTo
// moves both x and y for it.
bool IsLeftEdge(int zone) { return zone == kZoneLeft || zone == kZoneTopLeft || zone == kZoneBottomLeft; }
bool IsTopEdge(int zone) { return zone == kZoneTop || zone == kZoneTopLeft || zone == kZoneTopRight; }

// What the window layer's tools read as a window's skin window id.
int SkinIdOfWindow(HWND hwnd)
{
    // The cast gives null for a window without a permanent object as well as for one of another
    // class, and both are reported as 0.
    const auto* window = dynamic_cast<const CSkinBaseWnd*>(CWnd::FromHandlePermanent(hwnd));
    return window ? window->GetSkinWindowID() : 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSkinBaseWnd, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_CAN_MOVE_CHILD, OnCanMoveChild)
END_MESSAGE_MAP()

CSkinBaseWnd::CSkinBaseWnd(CWnd* parent) : m_parent(parent), m_state(std::make_unique<SkinState>())
{
    // The static's initialiser runs once, with the first window constructed, so the reader is
    // registered before any skin window can be asked for its id.
    static const bool readerSet = (plat::ui::SetSkinIdReader(&SkinIdOfWindow), true);
    (void)readerSet;
}

// Destroying the window here sends WM_DESTROY while the object is already reduced to this class,
// so overrides in a derived class are no longer reached. A class that needs its own handler to run
// must destroy the window earlier.
CSkinBaseWnd::~CSkinBaseWnd()
{
    // The window goes before the object that handles its messages (its controls with it).
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    // Needed for an object whose window is already gone or was never made. After a WM_DESTROY the
    // background is null, so it isn't deleted twice.
    ReleaseControls();
    m_skinWindowId = -1;
}

const SkinWindowRecord& CSkinBaseWnd::WindowRecord() const { return m_state->record; }

SIZE CSkinBaseWnd::MinimumSize() const { return SIZE{m_state->minWidth, m_state->minHeight}; }

const std::vector<SkinLayoutRecord>& CSkinBaseWnd::LayoutRecords() const { return m_state->layout; }

BOOL CSkinBaseWnd::IsModal() const { return m_state->modal ? TRUE : FALSE; }

// Stores the wish only; WindowProc also requires the record's isResizing before it reacts to the
// edges.
void CSkinBaseWnd::EnableDragResize(BOOL enable) { m_state->dragResize = enable ? 1 : 0; }

// ---- creation ---------------------------------------------------------------------------------

BOOL CSkinBaseWnd::Create(UINT id, DWORD style, CWnd* parent)
{
    m_state->loadFromFiles = 1;
    m_state->layered = 1;
    if (!RegisterSkinClass(kSkinWindowClass, LoadIconW(nullptr, MAKEINTRESOURCEW(static_cast<int>(id))))) {
        return FALSE;
    }
    const std::u16string title = LoadResourceString(id);
    // The empty rectangle is enough because SetUpSkin gives the window its size during WM_CREATE.
    // If that step fails, creation fails and the caller gets FALSE.
    return CreateEx(0, kSkinWindowClass, title.c_str(), style, CRect(0, 0, 0, 0), parent, 0);
}

int CSkinBaseWnd::DoModal()
{
    // Set before the window exists, because WM_SYSCOMMAND looks at it to turn a system Close into
    // EndDialog(IDCANCEL).
    m_state->modal = 1;
    plat::ui::EnableModeless(FALSE);
    HWND top = nullptr;
    const HWND owner = GetSafeOwner_(m_parent ? m_parent->GetSafeHwnd() : nullptr, &top);
    // The top of the owner's chain is this run's to enable again only when the run disables it
    // (an outer run that disabled it keeps it so).
    m_state->ownerToEnable = nullptr;
    if (top && top != owner && ::IsWindowEnabled(top)) {
        ::EnableWindow(top, FALSE);
        m_state->ownerToEnable = top;
    }
    bool enableOwner = false;
    // An owner that is already disabled belongs to somebody else's run: enableOwner then stays
    // false and the owner is left disabled afterwards.
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        enableOwner = true;
    }
    // Stays -1 when CreateEx fails; a window class that can't be registered gives 0 instead.
    int result = -1;
    // The title the task bar and the window switcher show: the program's name, unless the window
    // class names its window itself when it is created.
    const std::u16string title = LoadResourceString(IDS_APPLICATION_NAME);
    if (!RegisterSkinClass(kSkinDialogClass, nullptr)) {
        result = 0;
    } else if (CreateEx(0, kSkinDialogClass, title.c_str(), 0x86080000, 0, 0, 390, 390, owner, 0)) {
        // SetUpSkin has replaced the 390 by 390 creation size by now, so the window is centred
        // with the size the skin gave it.
        CenterWindow(owner ? CWnd::FromHandle(owner) : nullptr);
        const DWORD flags = plat::ui::MLF_SHOWONIDLE | ((GetStyle() & 0x100) ? plat::ui::MLF_NOIDLEMSG : 0);
        result = RunModalLoop(flags);
        // The handle may be gone already, since a handler can destroy the window inside the loop.
        // A window that remains is only hidden here and destroyed after the owner is usable again.
        if (m_hWnd) {
            SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        }
    }
    // The owner must be enabled before the dialog is destroyed; with a disabled owner the system
    // would pass the activation to some other window.
    if (enableOwner && IsWindow(owner)) ::EnableWindow(owner, TRUE);
    // The owner takes the activation back from the run's window (also when that window is gone).
    const HWND active = GetActiveWindow();
    if (owner && IsWindow(owner) && (active == nullptr || (m_hWnd && active == m_hWnd))) SetActiveWindow(owner);
    if (m_hWnd) DestroyWindow();
    if (m_state->ownerToEnable && IsWindow(m_state->ownerToEnable)) ::EnableWindow(m_state->ownerToEnable, TRUE);
    m_state->ownerToEnable = nullptr;
    // Balances the EnableModeless(FALSE) at the start; there is no return between the two, so
    // failed creations pass here as well.
    plat::ui::EnableModeless(TRUE);
    m_state->modal = 0;
    return result;
}

void CSkinBaseWnd::EndDialog(int result)
{
    // Only a running loop is ended this way, and the value given here is what RunModalLoop hands
    // back to DoModal.
    if (ContinueModal()) EndModalLoop(result);
    ::EndDialog(m_hWnd, result);
}

int CSkinBaseWnd::LoadBkBitmaps(HBITMAP* background, HBITMAP* normal, HBITMAP* highlight, HBITMAP* selected,
                                HBITMAP* disabled, BOOL* deleteAfterUse)
{
    // Written before the first possible return, so the caller has a defined value even when
    // loading fails.
    if (deleteAfterUse) *deleteAfterUse = TRUE;
    const std::u16string folder = GetSkinFolder();
    const SkinWindowRecord& r = m_state->record;
    auto load = [&](const std::u16string& name) { return name.empty() ? nullptr : LoadBitmapFile(folder + name); };
    // The normal picture is the one that must exist. It is loaded first, so the early return
    // leaves no other bitmap behind.
    HBITMAP n = load(r.bkN);
    if (!n) return 2;
    // Without a picture of its own the background is the normal picture: one handle for both
    // (a full-window picture takes long to read), which the caller keeps as the background.
    HBITMAP bg = r.bkNo == r.bkN ? nullptr : load(r.bkNo);
    // A background that is named but can't be loaded also falls back to the normal picture.
    if (!bg) bg = n;
    // A handle the caller does not take is not left behind.
    auto give = [](HBITMAP* to, HBITMAP bitmap) {
        if (to)
            *to = bitmap;
        else if (bitmap)
            DeleteObject(bitmap);
    };
    // With one handle for both roles, two calls of give could delete a bitmap the caller had just
    // taken: with background wanted and normal null, the second call would free it. It is
    // therefore deleted only when neither pointer is given.
    if (bg == n) {
        if (background) *background = n;
        if (normal) *normal = n;
        if (!background && !normal) DeleteObject(n);
    } else {
        give(background, bg);
        give(normal, n);
    }
    // These three are optional: a missing one is passed on as null and the result stays 0.
    give(highlight, load(r.bkH));
    give(selected, load(r.bkS));
    give(disabled, load(r.bkD));
    return 0;
}

// Runs inside WM_CREATE, and each step feeds the next: the id selects the record, the record names
// the bitmaps, the background sets the size, and the controls are then created in a window of that
// size. A non-zero result makes WM_CREATE refuse the window.
int CSkinBaseWnd::SetUpSkin()
{
    SkinState& s = *m_state;
    SetSkinWindowID();
    const std::u16string name = GetResourceName(m_skinWindowId);
    const SkinWindowRecord* found = name.empty() ? nullptr : FindWindowRecord(name);
    // Copied, so the window keeps its own record for painting and layout; an unknown name leaves a
    // default record.
    s.record = found ? *found : SkinWindowRecord{};

    HBITMAP background = nullptr;
    SkinBackgrounds states;
    BOOL deleteAfterUse = TRUE;
    s.creationResult = LoadBkBitmaps(&background, &states.normal, &states.highlight, &states.selected, &states.disabled,
                                     &deleteAfterUse);
    if (s.creationResult != 0) return s.creationResult;
    // The window frees this handle later whatever deleteAfterUse says, so an override of
    // LoadBkBitmaps must hand over a background it doesn't keep itself.
    s.background = background;
    if (GetBitmapSize(background, &s.minWidth, &s.minHeight) != 0) {
        s.minWidth = 0;
        s.minHeight = 0;
    }
    // The minimum fields have to be set before this call, because it raises WM_WINDOWPOSCHANGING,
    // where ClampSize reads them.
    SetWindowPos(nullptr, 0, 0, s.minWidth, s.minHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    CreateSkinControls(this, s.record, states, s.layout);
    // The state pictures may go only now, after the creation pass has received them.
    if (deleteAfterUse) {
        // The normal picture may be the background itself, which the window keeps.
        for (HBITMAP b : {states.normal, states.highlight, states.selected, states.disabled}) {
            if (b && b != s.background) DeleteObject(b);
        }
    }
    if (s.record.isUseMaskColor) EnableLayeredColorKey(s.layered);
    return 0;
}

void CSkinBaseWnd::ReleaseControls()
{
    SkinState& s = *m_state;
    ReleaseSkinControls(s.layout);
    if (s.background) {
        DeleteObject(s.background);
        s.background = nullptr;
    }
    s.shape.Clear();
}

// ---- shape --------------------------------------------------------------------------------------

int CSkinBaseWnd::EnableLayeredColorKey(BOOL enable)
{
    SkinState& s = *m_state;
    if (!s.record.isUseMaskColor) return -1;
    if (enable) {
        // The extended style has to be there first, as SetLayeredWindowAttributes fails on a
        // window without it. With LWA_COLORKEY alone the alpha value 128 has no effect.
        if (!(GetExStyle() & WS_EX_LAYERED)) ModifyStyleEx(0, WS_EX_LAYERED);
        // The colour key carries the shape from now on: a region made earlier would stay the
        // shape of the size it was made for.
        ::SetWindowRgn(m_hWnd, nullptr, TRUE);
        ::SetLayeredWindowAttributes(m_hWnd, s.record.maskColor, 128, LWA_COLORKEY);
    } else {
        if (GetExStyle() & WS_EX_LAYERED) ModifyStyleEx(WS_EX_LAYERED, 0);
        // Built from the background on the first switch to a region and reused for every later
        // size until ReleaseControls clears it.
        if (!s.shape.HasQuadrants() && s.background) {
            s.shape.Build(s.background, s.record.resizingPtX, s.record.resizingPtY, s.record.maskColor);
        }
        // A window region is measured from the window's corner, frame included, so the window
        // rectangle is used and not the client one.
        RECT r{};
        GetWindowRect(&r);
        s.layered = 0;
        ApplyRegion(r.right - r.left, r.bottom - r.top);
    }
    s.layered = enable ? 1 : 0;
    return 0;
}

void CSkinBaseWnd::ApplyRegion(int width, int height)
{
    if (HRGN region = m_state->shape.RegionFor(width, height)) {
        // After a successful SetWindowRgn the system owns the region and it must not be touched;
        // only a refused one is still ours to delete.
        if (!::SetWindowRgn(m_hWnd, region, TRUE)) DeleteObject(region);
    }
}

// ---- painting -----------------------------------------------------------------------------------

void CSkinBaseWnd::DrawBackground(CDC* dc)
{
    const SkinState& s = *m_state;
    if (!s.background || !dc) return;
    RECT rc{};
    GetClientRect(&rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    // With a bitmap 400 wide and a client area of 300, the picture is drawn 400 wide and its last
    // 100 pixels are cut off.
    if (s.record.isResizing) {
        // Stretched to the client size, never below the bitmap's own size; what lies beyond the
        // client area is cut off by the context. Drawn straight into the context: the same
        // pixels as a stretched copy made first, without a picture of the window's size per paint.
        DrawResizedBitmap(dc->GetSafeHdc(), std::max(width, s.minWidth), std::max(height, s.minHeight), s.background,
                          s.record.resizingPtX, s.record.resizingPtY);
        return;
    }
    HDC mem = CreateCompatibleDC(dc->GetSafeHdc());
    HGDIOBJ old = SelectObject(mem, s.background);
    BitBlt(dc->GetSafeHdc(), 0, 0, width, height, mem, 0, 0, SRCCOPY);
    // The background outlives this context and can be selected into only one at a time, so it is
    // taken out before the context is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void CSkinBaseWnd::OnPaint()
{
    // Constructed before the early returns on purpose of order: it validates the update area, and
    // without that WM_PAINT would keep coming.
    CPaintDC dc(this);
    const SkinState& s = *m_state;
    if (!s.background) return;
    RECT rc{};
    GetClientRect(&rc);
    if (rc.right < 1 || rc.bottom < 1) return;
    // The window's picture is composed off-screen by the window layer already (its backing
    // image), so the background goes straight into the paint context: white where the bitmap
    // does not reach, then the background.
    const bool covered = s.record.isResizing || (rc.right <= s.minWidth && rc.bottom <= s.minHeight);
    // A fixed 400 by 300 bitmap in a client area of 500 by 300 isn't covered, so the white fill is
    // what shows in the right 100 columns.
    if (!covered) FillSolidRect(dc.GetSafeHdc(), &rc, RGB(255, 255, 255));
    DrawBackground(&dc);
}

LRESULT CSkinBaseWnd::OnCanMoveChild(WPARAM, LPARAM) { return 1; }

// ---- resizing -----------------------------------------------------------------------------------

void CSkinBaseWnd::Relayout(int clientWidth, int clientHeight)
{
    const SkinState& s = *m_state;
    LayoutFrame frame;
    // The frame describes the design state, not the previous size, so the target size of each call
    // is set against the same reference.
    frame.designWidth = s.minWidth;
    frame.designHeight = s.minHeight;
    frame.pointX = s.record.resizingPtX;
    frame.pointY = s.record.resizingPtY;
    LayoutSkinControls(this, m_state->layout, frame, clientWidth, clientHeight);
}

void CSkinBaseWnd::ClampSize(int* width, int* height)
{
    // Starts from the work area of the primary monitor and the bitmap's size, then sends itself
    // WM_GETMINMAXINFO so that a window class can change the limits. The lower limit is applied
    // first and the upper one last, so the upper one wins if they conflict. With limits 400 and
    // 1920, a width of 300 becomes 400 and 2500 becomes 1920.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
    mmi.ptMaxPosition = POINT{work.left, work.top};
    mmi.ptMinTrackSize = POINT{m_state->minWidth, m_state->minHeight};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    *width = std::min<int>(std::max<int>(*width, mmi.ptMinTrackSize.x), mmi.ptMaxSize.x);
    *height = std::min<int>(std::max<int>(*height, mmi.ptMinTrackSize.y), mmi.ptMaxSize.y);
}

int CSkinBaseWnd::ZoneAt(POINT p, HCURSOR* cursor) const
{
    if (cursor) *cursor = nullptr;
    // A maximised window has no draggable edges; the cursor stays null so that the caller leaves
    // the current one alone.
    if (::IsZoomed(m_hWnd)) return kZoneNone;
    RECT rc{};
    GetClientRect(&rc);
    const SkinState& s = *m_state;
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    const int b = s.borderWidth;
    const int bh = s.borderHeight;
    const int gw = s.gripWidth;
    const int gh = s.gripHeight;
    struct Zone {
        RECT r;
        int zone;
        const char16_t* cursor;
    };
    // In a client area of 400 by 300 the grip covers x 384 to 399 and y 284 to 299, while the
    // right border is only 4 wide and starts at x 396. So (390, 290) is the bottom right corner,
    // and (390, 100) is no zone.
    const Zone zones[] = {
        {{0, 0, b, b}, kZoneTopLeft, IDC_SIZENWSE},
        {{b + 1, 0, w - b - 1, bh}, kZoneTop, IDC_SIZENS},
        {{w - b, 0, w, b}, kZoneTopRight, IDC_SIZENESW},
        {{w - bh, b + 1, w, h - gh - 1}, kZoneRight, IDC_SIZEWE},
        {{w - gw, h - gh, w, h}, kZoneBottomRight, IDC_SIZENWSE},
        {{b + 1, h - bh, w - gw - 1, h}, kZoneBottom, IDC_SIZENS},
        {{0, h - b, b, h}, kZoneBottomLeft, IDC_SIZENESW},
        {{0, b + 1, bh, h - b - 1}, kZoneLeft, IDC_SIZEWE},
    };
    for (const Zone& z : zones) {
        if (p.x >= z.r.left && p.x < z.r.right && p.y >= z.r.top && p.y < z.r.bottom) {
            if (cursor) *cursor = LoadCursorW(nullptr, z.cursor);
            return z.zone;
        }
    }
    // Inside the window the arrow is returned explicitly, which lets the next mouse move replace a
    // sizing cursor.
    if (cursor) *cursor = LoadCursorW(nullptr, IDC_ARROW);
    return kZoneNone;
}

void CSkinBaseWnd::DragTo(POINT screen)
{
    // Take a window from x 100 to 500 with a minimum width of 300, its left edge dragged 150 to
    // the right: the width of 250 is clamped to 300, and x becomes 500 - 300 = 200, so the right
    // edge stays at 500.
    const SkinState& s = *m_state;
    const int dx = screen.x - s.dragStart.x;
    const int dy = screen.y - s.dragStart.y;
    const int l = s.dragRect.left;
    const int t = s.dragRect.top;
    const int r = s.dragRect.right;
    const int b = s.dragRect.bottom;
    const int zone = s.hitZone;
    int width = r - l;
    int height = b - t;
    if (IsLeftEdge(zone)) width = r - l - dx;
    if (zone == kZoneRight || zone == kZoneTopRight || zone == kZoneBottomRight) width = r - l + dx;
    if (IsTopEdge(zone)) height = b - t - dy;
    if (zone == kZoneBottom || zone == kZoneBottomLeft || zone == kZoneBottomRight) height = b - t + dy;
    // A left or top edge drags against the opposite edge, which stays where it is also once the
    // size reaches its limit (the window must not walk across the screen).
    ClampSize(&width, &height);
    const int x = IsLeftEdge(zone) ? r - width : l;
    const int y = IsTopEdge(zone) ? b - height : t;
    // This raises WM_WINDOWPOSCHANGING, which clamps again, and WM_SIZE, which moves the controls.
    SetWindowPos(nullptr, x, y, width, height, 0);
}

void CSkinBaseWnd::ClearDrag()
{
    m_state->hitZone = kZoneNone;
    m_state->dragRect = RECT{0, 0, 0, 0};
    m_state->dragStart = POINT{0, 0};
}

// ---- messages -----------------------------------------------------------------------------------

LRESULT CSkinBaseWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    SkinState& s = *m_state;
    // True when edge dragging is allowed, not while a drag is running; hitZone tells the latter.
    const bool dragging = s.record.isResizing && s.dragResize;
    switch (message) {
    case WM_CREATE:
        // The window class's own handler runs after the skin's set-up, with its controls made.
        if (SetUpSkin() != 0) return -1;
        break;
    case WM_DESTROY: {
        // The window class's own handler goes first, while the controls and the background still
        // exist.
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        ReleaseControls();
        return r;
    }
    case WM_SYSCOMMAND:
        // The low four bits of the command are used by the system and must be masked off before
        // comparing. The message then continues to the default handling.
        if ((wParam & 0xFFF0) == SC_CLOSE && s.modal) EndDialog(IDCANCEL);
        break;
    case WM_SIZE:
        // A minimised window reports a size of 0 by 0, which must not be used to place the
        // controls.
        if (wParam != SIZE_MINIMIZED) {
            Relayout(LOWORD(lParam), HIWORD(lParam));
            if (s.record.isResizing && !s.layered) {
                RECT r{};
                GetWindowRect(&r);
                ApplyRegion(r.right - r.left, r.bottom - r.top);
            }
        }
        break;
    case WM_MOUSEMOVE:
        if (dragging) {
            if (s.hitZone == kZoneNone) {
                HCURSOR cursor = nullptr;
                ZoneAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &cursor);
                if (cursor) SetCursor(cursor);
            } else {
                // Screen coordinates are needed because the client origin itself moves when the
                // left or top edge is dragged.
                POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ClientToScreen(&p);
                DragTo(p);
                UpdateWindow();
            }
        }
        break;
    case WM_LBUTTONDOWN:
        if (dragging) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            s.hitZone = ZoneAt(p);
            if (s.hitZone != kZoneNone) {
                // Capture keeps the moves and the button release coming when the mouse leaves the
                // window.
                SetCapture();
                ClientToScreen(&p);
                s.dragStart = p;
                GetWindowRect(&s.dragRect);
            }
        }
        break;
    case WM_LBUTTONUP:
        if (dragging) {
            ClearDrag();
            if (GetCapture() == m_hWnd) ReleaseCapture();
        }
        break;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the drag, since the button release may never
        // arrive here; otherwise later moves would go on resizing.
        if (dragging && reinterpret_cast<HWND>(lParam) != m_hWnd) ClearDrag();
        break;
    case WM_ERASEBKGND: return 1;
    case WM_WINDOWPOSCHANGING:
        // Applies to every size change, not just to drags. With SWP_NOSIZE the two size fields
        // carry no meaning and are left alone.
        if (auto* pos = reinterpret_cast<WINDOWPOS*>(lParam); pos && !(pos->flags & SWP_NOSIZE)) {
            ClampSize(&pos->cx, &pos->cy);
        }
        break;
    case WM_GET_RESIZING_POINT: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        if (wParam == 1) return s.record.resizingPtX;
        if (wParam == 2) return s.record.resizingPtY;
        return r;
    }
    case WM_RECT_CROSSES_RESIZING_POINT: {
        const auto* r = reinterpret_cast<const RECT*>(wParam);
        if (!r) return 0;
        const int px = s.record.resizingPtX;
        const int py = s.record.resizingPtY;
        // Either axis is enough. With the resize point at (200, 150), a rectangle from (0, 100) to
        // (50, 160) gives 1 because 150 lies between 100 and 160, though 200 is outside its width.
        // The borders count as inside.
        return (py >= r->top && py <= r->bottom) || (px >= r->left && px <= r->right) ? 1 : 0;
    }
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CSkinBaseWnd::PreTranslateMessage(MSG* msg)
{
    // Tab, Enter and Esc work as in a dialog.
    if ((msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
        (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST)) {
        // IsDialogMessageW dispatches what it handles itself, so its TRUE must reach the message
        // loop, or the message would be delivered twice.
        return IsDialogMessageW(m_hWnd, msg);
    }
    return CWnd::PreTranslateMessage(msg);
}

}  // namespace SkinKit
