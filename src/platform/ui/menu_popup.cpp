// TrackPopupMenu: the popup windows of a menu (one per open level, a frameless window of the
// layer each), their items measured and drawn by the owner or by the layer, and the nested modal
// loop that runs while the menu is up.
//
// While a menu is up the outermost popup holds the mouse capture, so every mouse message of the
// program's windows comes to it (with the X pointer grabbed as well, a click outside the
// program's windows does too), and the keyboard is the menu's: the outermost popup's widget grabs
// it, and key events that reach another widget of the program are handed to the popup instead.
// Items are drawn only from the popups' WM_PAINT, so the owner always draws into a painting
// context, never into one it might release.
#include "platform/ui/menu_internal.h"

#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <memory>

using plat::ui::detail::FindMenu;
using plat::ui::detail::MenuItem;

namespace {

constexpr char16_t kPopupClass[] = u"#32768";
// The look of the items the layer draws itself (owner-drawn items take the size their owner
// gives): a column for the check mark, the text, room for the sub-menu arrow.
constexpr int kTextLeft = 20;
constexpr int kRightSpace = 24;
constexpr int kMinItemHeight = 19;
constexpr int kSeparatorHeight = 9;
// What an owner may answer for one item; anything larger is taken as this.
constexpr UINT kLargestItem = 4096;
// An owner-drawn item is wider than its owner says by the width of a check mark, as the system
// menus the owners were written for make it.
constexpr UINT kCheckMarkWidth = 12;

HMENU t_measuring = nullptr;

struct Level {
    HMENU menu = nullptr;
    HWND hwnd = nullptr;
    std::vector<MenuItem> items;  // as the menu was when the popup opened
    std::vector<RECT> rects;      // client coordinates
    int selected = -1;
};

class Tracker;
Tracker* g_tracker = nullptr;

// Key events that reach another widget of the program while a menu is up go to the menu.
class KeyRedirect : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* e) override;
};

class Tracker {
public:
    Tracker(HWND owner, UINT flags) : m_owner(owner), m_flags(flags) { }

    // Runs the menu; false when it could not be shown.
    bool Run(HMENU menu, int x, int y);
    bool HasChoice() const { return m_hasChoice; }
    UINT_PTR Choice() const { return m_choice; }

    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnMenuDestroyed(HMENU menu)
    {
        if (std::any_of(m_levels.begin(), m_levels.end(), [&](const Level& l) { return l.menu == menu; })) Cancel();
    }
    HWND Root() const { return m_levels.empty() ? nullptr : m_levels.front().hwnd; }
    bool OwnsWindow(HWND hwnd) const
    {
        return std::any_of(m_levels.begin(), m_levels.end(), [&](const Level& l) { return l.hwnd == hwnd; });
    }
    std::vector<HMENU> Menus() const
    {
        std::vector<HMENU> out;
        for (const Level& l : m_levels) out.push_back(l.menu);
        return out;
    }
    std::vector<HWND> Windows() const
    {
        std::vector<HWND> out;
        for (const Level& l : m_levels) out.push_back(l.hwnd);
        return out;
    }
    bool ItemRect(HMENU menu, UINT item, RECT& out) const
    {
        for (const Level& l : m_levels) {
            if (l.menu != menu || !l.hwnd) continue;
            if (item >= l.rects.size()) return false;
            out = l.rects[item];
            POINT topLeft{out.left, out.top};
            POINT bottomRight{out.right, out.bottom};
            if (!ClientToScreen(l.hwnd, &topLeft) || !ClientToScreen(l.hwnd, &bottomRight)) return false;
            out = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
            return true;
        }
        return false;
    }

private:
    // Opens a popup of the menu at (x, y) (its right edge there when `rightAlign`); a sub-menu
    // gives its parent popup's window rectangle, to open on its other side when there is no room.
    bool OpenLevel(HMENU menu, int x, int y, bool rightAlign, const RECT* parentPopup);
    bool Measure(Level& level);
    void CloseAbove(int level);
    int LevelOf(HWND hwnd) const;
    void HitTest(POINT screen, int& level, int& item) const;
    void Hover(int level, int item);
    void Select(int level, int item);
    void Step(int level, int direction);
    void OpenSubMenu(int level, int item, bool selectFirst);
    void OnMouse(UINT message, POINT screen);
    void OnKey(int vk);
    void Paint(HWND hwnd);
    void Choose(UINT_PTR id);
    void Cancel();

    HWND m_owner;
    UINT m_flags;
    std::vector<Level> m_levels;
    plat::ModalLoopId m_loop = 0;
    POINT m_startCursor{0, 0};
    bool m_armed = false;  // the pointer moved onto an item, or pressed on the menu
    bool m_done = false;
    bool m_ending = false;
    bool m_hasChoice = false;
    UINT_PTR m_choice = 0;
};

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_tracker && g_tracker->OwnsWindow(hwnd)) return g_tracker->OnMessage(hwnd, message, wParam, lParam);
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void EnsurePopupClass()
{
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PopupProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPopupClass;
    // A menu is placed exactly where it is asked to be, undecorated and above everything.
    plat::ui::detail::RegisterSystemClass(&wc, [](const plat::ui::detail::WidgetRequest& r) -> QWidget* {
        return new plat::ui::detail::WindowWidget(r.parent, r.flags | Qt::BypassWindowManagerHint);
    });
}

QRect ScreenAt(int x, int y)
{
    QScreen* s = QGuiApplication::screenAt(QPoint(x, y));
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

// One coordinate of a popup of `size` that should start at `at` (or end there, when `before`):
// flipped to the other side of `at` when it does not fit, then kept on the screen.
int Place(int at, int size, bool before, int low, int high)
{
    int start = before ? at - size : at;
    if (start + size > high && !before && at - size >= low) start = at - size;
    if (start < low && before && at + size <= high) start = at;
    return std::max(low, std::min(start, high - size));
}

bool KeyRedirect::eventFilter(QObject* target, QEvent* e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(target);
    if (!g_tracker || !widget) return false;
    if (g_tracker->OwnsWindow(plat::ui::detail::HandleOfWidget(widget))) return false;
    plat::ui::detail::TranslateKey(g_tracker->Root(), static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
    return true;
}

bool Tracker::Run(HMENU menu, int x, int y)
{
    EnsurePopupClass();
    GetCursorPos(&m_startCursor);
    g_tracker = this;
    if (!OpenLevel(menu, x, y, (m_flags & TPM_RIGHTALIGN) != 0, nullptr)) {
        CloseAbove(-1);
        g_tracker = nullptr;
        return false;
    }
    const HWND root = Root();
    SetCapture(root);
    // The widget outlives a window destroyed meanwhile (it goes later): its grabs are let go.
    const QPointer<QWidget> rootWidget = plat::ui::detail::WidgetOf(root);
    if (rootWidget) {
        rootWidget->grabMouse();
        rootWidget->grabKeyboard();
    }
    KeyRedirect redirect;
    qApp->installEventFilter(&redirect);

    m_loop = plat::BeginModalLoop();
    if (m_done) plat::EndModalLoop(m_loop, 0);  // cancelled while it opened
    plat::ui::RunModalLoop(m_loop, [this] {
        if (!IsWindow(m_owner) || m_levels.empty() || !FindMenu(m_levels.front().menu) || !IsWindow(Root())) Cancel();
    });

    m_ending = true;
    qApp->removeEventFilter(&redirect);
    if (rootWidget) {
        rootWidget->releaseKeyboard();
        rootWidget->releaseMouse();
    }
    if (GetCapture() == root) ReleaseCapture();
    CloseAbove(-1);
    g_tracker = nullptr;
    return true;
}

bool Tracker::Measure(Level& level)
{
    HDC screen = GetDC(nullptr);
    int width = 0;
    int y = 0;
    level.rects.clear();
    for (const MenuItem& item : level.items) {
        UINT w = 0;
        UINT h = 0;
        if (item.IsOwnerDrawn()) {
            MEASUREITEMSTRUCT mis{ODT_MENU, 0, static_cast<UINT>(item.id), 0, 0, item.data};
            const HMENU outer = t_measuring;
            t_measuring = level.menu;
            SendMessageW(m_owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            t_measuring = outer;
            if (!IsWindow(m_owner)) break;
            w = std::min(mis.itemWidth, kLargestItem) + kCheckMarkWidth;
            h = std::min(mis.itemHeight, kLargestItem);
        } else if (item.IsSeparator()) {
            h = kSeparatorHeight;
        } else {
            SIZE text{0, 0};
            GetTextExtentPoint32W(screen, item.text.c_str(), static_cast<int>(item.text.size()), &text);
            w = static_cast<UINT>(text.cx + kTextLeft + kRightSpace);
            h = static_cast<UINT>(std::max<LONG>(kMinItemHeight, text.cy + 6));
        }
        width = std::max(width, static_cast<int>(w));
        level.rects.push_back(RECT{0, y, 0, y + static_cast<int>(h)});
        y += static_cast<int>(h);
    }
    ReleaseDC(nullptr, screen);
    for (RECT& r : level.rects) r.right = width;
    return IsWindow(m_owner) && level.rects.size() == level.items.size();
}

bool Tracker::OpenLevel(HMENU menu, int x, int y, bool rightAlign, const RECT* parentPopup)
{
    const plat::ui::detail::MenuRecord* record = FindMenu(menu);
    if (!record || record->items.empty()) return false;
    Level level;
    level.menu = menu;
    level.items = record->items;
    if (!Measure(level)) return false;
    const int clientWidth = std::max<int>(1, level.rects.front().right);
    const int clientHeight = std::max<int>(1, level.rects.back().bottom);
    const int width = clientWidth + 2;  // the popup's one-pixel frame
    const int height = clientHeight + 2;
    const QRect screen = ScreenAt(x, y);
    int left = 0;
    int top = 0;
    if (parentPopup) {
        // A sub-menu opens beside its item: to the right of the parent popup, else to its left.
        left = x;
        if (left + width > screen.x() + screen.width()) left = parentPopup->left - width;
        left = std::max(screen.x(), std::min(left, screen.x() + screen.width() - width));
        top = Place(y, height, false, screen.y(), screen.y() + screen.height());
    } else {
        if (m_flags & TPM_CENTERALIGN) {
            left = std::max(screen.x(), std::min(x - width / 2, screen.x() + screen.width() - width));
        } else {
            left = Place(x, width, rightAlign, screen.x(), screen.x() + screen.width());
        }
        top = Place(y, height, (m_flags & TPM_BOTTOMALIGN) != 0, screen.y(), screen.y() + screen.height());
    }
    m_levels.push_back(std::move(level));
    // Owned by the owner's window, so the popups go with it.
    const HWND ownerTop = plat::ui::detail::Find(m_owner) ? GetAncestorTopLevel(m_owner) : nullptr;
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, u"", WS_POPUP | WS_BORDER, left, top,
                                width, height, ownerTop, nullptr, nullptr, nullptr);
    if (!hwnd) {
        m_levels.pop_back();
        return false;
    }
    m_levels.back().hwnd = hwnd;
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    return IsWindow(hwnd);
}

void Tracker::CloseAbove(int level)
{
    while (static_cast<int>(m_levels.size()) > level + 1) {
        const HWND hwnd = m_levels.back().hwnd;
        m_levels.pop_back();
        if (hwnd) DestroyWindow(hwnd);
    }
}

int Tracker::LevelOf(HWND hwnd) const
{
    for (std::size_t i = 0; i < m_levels.size(); ++i) {
        if (m_levels[i].hwnd == hwnd) return static_cast<int>(i);
    }
    return -1;
}

void Tracker::HitTest(POINT screen, int& level, int& item) const
{
    level = -1;
    item = -1;
    for (int i = static_cast<int>(m_levels.size()) - 1; i >= 0; --i) {
        RECT wr;
        if (!GetWindowRect(m_levels[i].hwnd, &wr)) continue;
        if (screen.x < wr.left || screen.x >= wr.right || screen.y < wr.top || screen.y >= wr.bottom) continue;
        level = i;
        POINT client = screen;
        ScreenToClient(m_levels[i].hwnd, &client);
        const auto& rects = m_levels[i].rects;
        for (std::size_t k = 0; k < rects.size(); ++k) {
            const RECT& r = rects[k];
            if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom) {
                item = static_cast<int>(k);
                break;
            }
        }
        return;
    }
}

void Tracker::Select(int level, int item)
{
    Level& l = m_levels[static_cast<std::size_t>(level)];
    if (l.selected == item) return;
    if (l.selected >= 0) InvalidateRect(l.hwnd, &l.rects[static_cast<std::size_t>(l.selected)], FALSE);
    l.selected = item;
    if (item >= 0) InvalidateRect(l.hwnd, &l.rects[static_cast<std::size_t>(item)], FALSE);
}

void Tracker::Hover(int level, int item)
{
    const Level& l = m_levels[static_cast<std::size_t>(level)];
    if (item < 0) return;  // the frame: nothing changes
    const MenuItem& it = l.items[static_cast<std::size_t>(item)];
    if (!it.IsSelectable()) {
        CloseAbove(level);
        Select(level, -1);
        return;
    }
    const bool subOpen = static_cast<int>(m_levels.size()) > level + 1 && l.selected == item;
    Select(level, item);
    if (it.IsPopup()) {
        if (!subOpen) OpenSubMenu(level, item, false);
    } else {
        CloseAbove(level);
    }
}

void Tracker::Step(int level, int direction)
{
    const Level& l = m_levels[static_cast<std::size_t>(level)];
    const int n = static_cast<int>(l.items.size());
    int i = l.selected;
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
        if (l.items[static_cast<std::size_t>(i)].IsSelectable()) {
            Select(level, i);
            return;
        }
    }
}

void Tracker::OpenSubMenu(int level, int item, bool selectFirst)
{
    CloseAbove(level);
    const Level& l = m_levels[static_cast<std::size_t>(level)];
    RECT wr;
    GetWindowRect(l.hwnd, &wr);
    POINT top{0, l.rects[static_cast<std::size_t>(item)].top};
    ClientToScreen(l.hwnd, &top);
    const HMENU sub = l.items[static_cast<std::size_t>(item)].subMenu;
    if (!OpenLevel(sub, wr.right, top.y - 1, false, &wr)) return;
    if (selectFirst) Step(level + 1, +1);
}

void Tracker::OnMouse(UINT message, POINT screen)
{
    int level = -1;
    int item = -1;
    HitTest(screen, level, item);
    const bool moved = screen.x != m_startCursor.x || screen.y != m_startCursor.y;
    switch (message) {
    case WM_MOUSEMOVE:
        if (level >= 0) {
            if (item >= 0 && moved) m_armed = true;
            Hover(level, item);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (level < 0) {
            Cancel();
        } else {
            m_armed = true;
            Hover(level, item);
        }
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        const bool buttonChooses = message == WM_LBUTTONUP || (m_flags & TPM_RIGHTBUTTON);
        if (level < 0 || item < 0 || !m_armed || !buttonChooses) break;
        const MenuItem& it = m_levels[static_cast<std::size_t>(level)].items[static_cast<std::size_t>(item)];
        if (it.IsSelectable() && !it.IsPopup()) Choose(it.id);
        break;
    }
    default: break;
    }
}

void Tracker::OnKey(int vk)
{
    const int level = static_cast<int>(m_levels.size()) - 1;
    if (level < 0) return;
    const Level& l = m_levels[static_cast<std::size_t>(level)];
    const MenuItem* selected = l.selected >= 0 ? &l.items[static_cast<std::size_t>(l.selected)] : nullptr;
    switch (vk) {
    case VK_DOWN: Step(level, +1); break;
    case VK_UP: Step(level, -1); break;
    case VK_RIGHT:
        if (selected && selected->IsPopup() && selected->IsSelectable()) OpenSubMenu(level, l.selected, true);
        break;
    case VK_LEFT:
        if (level > 0) CloseAbove(level - 1);
        break;
    case VK_RETURN:
        if (!selected || !selected->IsSelectable()) break;
        if (selected->IsPopup())
            OpenSubMenu(level, l.selected, true);
        else
            Choose(selected->id);
        break;
    case VK_ESCAPE:
        if (level > 0)
            CloseAbove(level - 1);
        else
            Cancel();
        break;
    default: break;
    }
}

// A sub-menu's arrow at the right end of its item.
void DrawArrow(HDC dc, const RECT& r, COLORREF colour)
{
    const int cx = r.right - 10;
    const int cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        RECT column{cx + i, cy - 3 + i, cx + i + 1, cy + 4 - i};
        FillSolidRect(dc, &column, colour);
    }
}

// An item without an owner to draw it.
void DrawPlainItem(HDC dc, const RECT& r, const MenuItem& item, UINT state)
{
    const bool selected = (state & ODS_SELECTED) != 0;
    FillSolidRect(dc, &r, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    if (item.IsSeparator()) {
        const int mid = (r.top + r.bottom) / 2;
        RECT dark{r.left + 2, mid - 1, r.right - 2, mid};
        RECT light{r.left + 2, mid, r.right - 2, mid + 1};
        FillSolidRect(dc, &dark, GetSysColor(COLOR_BTNSHADOW));
        FillSolidRect(dc, &light, GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF colour = (state & (ODS_GRAYED | ODS_DISABLED)) ? GetSysColor(COLOR_GRAYTEXT)
                            : selected                            ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                                  : GetSysColor(COLOR_MENUTEXT);
    const COLORREF oldColour = SetTextColor(dc, colour);
    if (state & ODS_CHECKED) {
        RECT check{r.left, r.top, r.left + kTextLeft, r.bottom};
        DrawTextW(dc, u"\u221A", 1, &check, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    RECT text{r.left + kTextLeft, r.top, r.right - kRightSpace / 2, r.bottom};
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}

void Tracker::Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    for (std::size_t i = 0;; ++i) {
        // The owner's drawing may change anything: the level is looked up again for every item.
        const int index = LevelOf(hwnd);
        if (index < 0) break;
        const Level& l = m_levels[static_cast<std::size_t>(index)];
        if (i >= l.items.size()) break;
        const RECT r = l.rects[i];
        const RECT& p = ps.rcPaint;
        if (r.right <= p.left || r.left >= p.right || r.bottom <= p.top || r.top >= p.bottom) continue;
        const MenuItem item = l.items[i];
        UINT state = 0;
        if (static_cast<int>(i) == l.selected) state |= ODS_SELECTED;
        if (item.flags & MF_GRAYED) state |= ODS_GRAYED;
        if (item.flags & MF_DISABLED) state |= ODS_DISABLED;
        if (item.flags & MF_CHECKED) state |= ODS_CHECKED;
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        if (item.IsOwnerDrawn()) {
            if (IsWindow(m_owner)) {
                DRAWITEMSTRUCT dis{ODT_MENU,
                                   0,
                                   static_cast<UINT>(item.id),
                                   ODA_DRAWENTIRE,
                                   state,
                                   reinterpret_cast<HWND>(l.menu),
                                   dc,
                                   r,
                                   item.data};
                SendMessageW(m_owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            }
        } else {
            DrawPlainItem(dc, r, item, state);
        }
        if (item.IsPopup()) {
            const bool light = (state & ODS_SELECTED) && !item.IsOwnerDrawn();
            DrawArrow(dc, r, GetSysColor(light ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        }
        RestoreDC(dc, saved);
    }
    EndPaint(hwnd, &ps);
}

LRESULT Tracker::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: {
        if (m_done) return 0;
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        OnMouse(message, pt);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!m_done) OnKey(static_cast<int>(wParam));
        return 0;
    case WM_DESTROY:
        // Not by the menu itself (it lets go of a popup before destroying it): its owner went.
        Cancel();
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the menu goes away, as it does when the member clicks
        // elsewhere.
        if (!m_ending && hwnd == Root() && reinterpret_cast<HWND>(lParam) != hwnd) Cancel();
        return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void Tracker::Choose(UINT_PTR id)
{
    if (m_done) return;
    m_done = true;
    m_hasChoice = true;
    m_choice = id;
    plat::EndModalLoop(m_loop, 1);
}

void Tracker::Cancel()
{
    if (m_done) return;
    m_done = true;
    if (m_loop) plat::EndModalLoop(m_loop, 0);
}

}  // namespace

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (g_tracker || !IsWindow(owner) || GetMenuItemCount(menu) <= 0) return FALSE;
    plat::ui::InstallMessagePump();
    auto tracker = std::make_unique<Tracker>(owner, flags);
    if (!tracker->Run(menu, x, y)) return FALSE;
    if (!tracker->HasChoice()) return (flags & TPM_RETURNCMD) ? 0 : TRUE;
    const UINT_PTR id = tracker->Choice();
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(LOWORD(id), 0), 0);
    return TRUE;
}

BOOL GetMenuItemRect(HWND, HMENU menu, UINT item, RECT* rect)
{
    if (!g_tracker || !rect) return FALSE;
    RECT r{};
    if (!g_tracker->ItemRect(menu, item, r)) return FALSE;
    *rect = r;
    return TRUE;
}

namespace plat::ui::detail {
void NoteMenuDestroyed(HMENU menu)
{
    if (g_tracker) g_tracker->OnMenuDestroyed(menu);
}
}  // namespace plat::ui::detail

namespace plat::ui {
HMENU MenuBeingMeasured() { return t_measuring; }
std::vector<HWND> OpenMenuWindows() { return g_tracker ? g_tracker->Windows() : std::vector<HWND>(); }
std::vector<HMENU> OpenMenus() { return g_tracker ? g_tracker->Menus() : std::vector<HMENU>(); }
}  // namespace plat::ui
