/*
 * Puts a column header, a multi-column tree and, if asked for, a skinned vertical bar together in
 * one window and keeps them in step. The children are made during WM_CREATE; from then on Layout
 * places them and SyncScrollBar copies the tree's scroll state into the skinned bar. The tree
 * repeats its keys, wheel and row messages to this window after handling them, and WindowProc
 * mostly answers by syncing the bar. Scrolling runs the other way: the bar's message goes to the
 * tree, whose report then updates the bar. OnNotify removes store rows of deleted items and turns
 * header clicks into list view notifications for the parent.
 */
#include "skinui/skinkit/skin_tree_list_ctrl.h"

#include "platform/ui/controls/scroll_bar.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>
#include <cstdint>

namespace SkinKit {

namespace {

constexpr char16_t kClassName[] = u"SysTreeListView32";

// nMax is the last row's index, so 20 rows give nMax 19: a page of 20 needs no bar, a page of 19
// does. The wide type keeps nMax + 1 from overflowing and the comparison signed.
bool BarNeeded(const SCROLLINFO& info)
{
    // A page of 0, or one that shows every row, needs no bar.
    return info.nPage != 0 && static_cast<long long>(info.nPage) < static_cast<long long>(info.nMax) + 1;
}

}  // namespace

struct CTreeListCtrl::State {
    CTreeList tree;
    CSkinHeaderCtrl header;
    CScrollBarEx bar;
    bool skinnedBar = false;
    int barWidth = kScrollBarWidth;
    int headerHeight = kHeaderHeight;
    // The region last given to the tree (its right edge; -1: none yet), so an unchanged layout
    // does not set it again.
    int regionRight = -1;
    int regionBottom = -1;
    // The container turned the tree's redraw off for an expansion.
    bool expanding = false;
};

CTreeListCtrl::CTreeListCtrl() : m_state(std::make_unique<State>()) { }

CTreeListCtrl::~CTreeListCtrl()
{
    // The children go with the window while their objects still stand.
    if (m_hWnd && IsWindow(m_hWnd) && CWnd::FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

BOOL CTreeListCtrl::Create(BOOL skinnedBar, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    State& s = *m_state;
    // Set before CreateEx, because WM_CREATE arrives inside that call and OnCreateChildren already
    // reads these values.
    s.skinnedBar = skinnedBar != FALSE;
    s.barWidth = kScrollBarWidth;
    s.headerHeight = kHeaderHeight;
    if (!RegisterSkinClass(kClassName)) return FALSE;
    return CreateEx(0, kClassName, u"", style | WS_CHILD, rect, parent, id);
}

CTreeList& CTreeListCtrl::GetTreeList() { return m_state->tree; }
CSkinHeaderCtrl& CTreeListCtrl::GetHeader() { return m_state->header; }
CScrollBarEx& CTreeListCtrl::GetScrollBar() { return m_state->bar; }
bool CTreeListCtrl::HasSkinnedBar() const { return m_state->skinnedBar; }

int CTreeListCtrl::OnCreateChildren(const CREATESTRUCTW* cs)
{
    State& s = *m_state;
    RECT client{};
    GetClientRect(&client);
    const int cw = client.right;
    const int ch = client.bottom;
    // The tree: the container's style, always shown (it shows and hides with the container); with
    // the skinned bar its own bar lies right of the client.
    const int treeWidth = cw + (s.skinnedBar ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    // Tree view styles passed to Create reach the tree this way, and it takes the container's own
    // id, so its owner-draw offers and mouse reports carry that id. The height is provisional;
    // Layout takes the header off it. Returning -1 makes the window's creation fail.
    if (!s.tree.Create(cs->style | WS_VISIBLE, CRect(0, s.headerHeight, treeWidth, s.headerHeight + ch), this,
                       static_cast<UINT>(GetDlgCtrlID())))
        return -1;
    if (s.skinnedBar) {
        s.bar.Create(WS_CHILD | SBS_VERT, CRect(cw - s.barWidth, s.headerHeight, cw, ch), this, kScrollBarId);
    }
    DWORD headerStyle = WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_DRAGDROP | HDS_FULLDRAG;
    if (cs->style & WS_BORDER) headerStyle |= WS_BORDER;
    if (!s.header.Create(headerStyle, CRect(0, 0, cw, s.headerHeight), this, kHeaderId)) return -1;
    s.header.SetOwner(&s.tree);
    // Until it has the header the tree has no columns and its rows show no text.
    s.tree.SetHeader(&s.header);
    s.header.SetHeight(s.headerHeight);
    s.header.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()), TRUE);
    // Placed now, whether or not a WM_SIZE follows.
    Layout();
    // This returns early without a skinned bar, so it cannot stand in for the Layout call before
    // it.
    SyncScrollBar();
    return 0;
}

void CTreeListCtrl::Layout()
{
    // Runs on every sync, even for a single key, so each child is moved, shown or hidden only when
    // its state differs from what is wanted.
    State& s = *m_state;
    if (!s.tree.GetSafeHwnd()) return;
    RECT client{};
    GetClientRect(&client);
    const int cw = client.right;
    // A client area lower than the header leaves the tree a height of 0, not a negative one.
    const int rest = std::max(0, static_cast<int>(client.bottom) - s.headerHeight);
    if (s.header.GetSafeHwnd()) {
        RECT now = RectInParent(&s.header);
        if (now.left != 0 || now.top != 0 || now.right != cw || now.bottom != s.headerHeight)
            s.header.MoveWindow(0, 0, cw, s.headerHeight);
    }
    if (!s.skinnedBar) {
        const RECT now = RectInParent(&s.tree);
        if (now.left != 0 || now.top != s.headerHeight || now.right != cw || now.bottom != s.headerHeight + rest)
            s.tree.MoveWindow(0, s.headerHeight, cw, rest);
        return;
    }
    // The tree is wider than the client by the system bar's width, which pushes its own bar out of
    // sight. With a client width of 300, a system bar of 17 and a barWidth of 12, the tree is 317
    // wide, its region ends at 288 when a bar is needed, and the skinned bar fills 288 to 300.
    const int treeWidth = cw + GetSystemMetrics(SM_CXVSCROLL);
    const RECT now = RectInParent(&s.tree);
    if (now.left != 0 || now.top != s.headerHeight || now.right != treeWidth || now.bottom != s.headerHeight + rest)
        s.tree.MoveWindow(0, s.headerHeight, treeWidth, rest);
    // The tree's rows as they are at its new size decide whether the bar is needed.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    const bool needed = GetScrollInfo(s.tree.GetSafeHwnd(), SB_VERT, &info) && BarNeeded(info);
    const int regionRight = needed ? std::max(0, cw - s.barWidth) : treeWidth;
    if (regionRight != s.regionRight || rest != s.regionBottom) {
        s.regionRight = regionRight;
        s.regionBottom = rest;
        // The system owns the region once it is set, so it must not be deleted here.
        SetWindowRgn(s.tree.GetSafeHwnd(), CreateRectRgn(0, 0, regionRight, rest), TRUE);
    }
    if (!s.bar.GetSafeHwnd()) return;
    if (needed) {
        const RECT at = RectInParent(&s.bar);
        if (at.left != cw - s.barWidth || at.top != s.headerHeight || at.right != cw ||
            at.bottom != s.headerHeight + rest)
            s.bar.MoveWindow(cw - s.barWidth, s.headerHeight, s.barWidth, rest);
        // Tests the bar's own style bit, since IsWindowVisible would also be false while the
        // container is hidden. SW_SHOWNA leaves the activation alone.
        if (!(s.bar.GetStyle() & WS_VISIBLE)) s.bar.ShowWindow(SW_SHOWNA);
    } else if (s.bar.GetStyle() & WS_VISIBLE) {
        s.bar.ShowWindow(SW_HIDE);
    }
}

void CTreeListCtrl::SyncScrollBar()
{
    State& s = *m_state;
    if (!s.skinnedBar || !s.bar.GetSafeHwnd() || !s.tree.GetSafeHwnd()) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    // A tree without scroll information counts as empty: all zeros clear the bar's old range.
    if (!GetScrollInfo(s.tree.GetSafeHwnd(), SB_VERT, &info)) {
        info = SCROLLINFO{};
        info.cbSize = sizeof info;
    }
    Layout();
    if (!s.bar.GetSafeHwnd()) return;
    // Drops the tracking position that SIF_ALL had asked for.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    s.bar.SetScrollInfo(info);
}

void CTreeListCtrl::Paint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, kClientColor);
}

BOOL CTreeListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    State& s = *m_state;
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (!nm) return FALSE;
    const HWND self = m_hWnd;
    if (CWnd::OnNotify(wParam, lParam, result)) return TRUE;
    // A handler run by the base class may have destroyed the window.
    if (!IsWindow(self)) return TRUE;
    if (nm->hwndFrom == s.header.GetSafeHwnd() && s.header.GetSafeHwnd()) {
        if (nm->code == HDN_ITEMCLICKW) {
            const auto* click = reinterpret_cast<const NMHEADERW*>(lParam);
            // The parent sees a click as if from a list view: sent by the container under its own
            // id, with the column in iSubItem and -1 for the row.
            NMLISTVIEW out{};
            out.hdr.hwndFrom = self;
            out.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
            out.hdr.code = LVN_COLUMNCLICK;
            out.iItem = -1;
            out.iSubItem = click->iItem;
            ::SendMessageW(::GetParent(self), WM_NOTIFY, out.hdr.idFrom, reinterpret_cast<LPARAM>(&out));
            *result = 0;
            return TRUE;
        }
        // A resized or otherwise changed column moves the cells of the rows, which take their
        // places from the header.
        if (nm->code == HDN_ITEMCHANGEDW && s.tree.GetSafeHwnd()) s.tree.Invalidate(FALSE);
        return FALSE;
    }
    if (nm->hwndFrom != s.tree.GetSafeHwnd() || !s.tree.GetSafeHwnd()) return FALSE;
    const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(lParam);
    switch (nm->code) {
    case TVN_DELETEITEMW: s.tree.DeleteRow(tv->itemOld.hItem); break;
    case TVN_ITEMEXPANDINGW:
        // Redraw off while the branch opens or closes, unless it is off already.
        s.expanding = false;
        // If redraw is off already, as inside the tree's WithRedrawOff, whoever turned it off
        // turns it on again, and expanding stays false.
        if (s.tree.IsWindowVisible() && s.tree.SendMessage(CTreeList::WM_TREELIST_GETREDRAW)) {
            s.tree.SendMessage(CTreeList::WM_TREELIST_SETREDRAW, 0, FALSE);
            s.expanding = true;
        }
        break;
    case TVN_ITEMEXPANDEDW:
        if (s.expanding) {
            s.expanding = false;
            s.tree.SendMessage(CTreeList::WM_TREELIST_SETREDRAW, 0, TRUE);
            s.tree.Invalidate(FALSE);
            s.tree.UpdateWindow();
        }
        // The number of visible rows has changed, and with it perhaps the need for a bar.
        if (IsWindow(self)) SyncScrollBar();
        break;
    default: break;
    }
    return FALSE;
}

LRESULT CTreeListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    const HWND self = m_hWnd;
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        if (r == -1 || !IsWindow(self)) return r;
        return OnCreateChildren(reinterpret_cast<const CREATESTRUCTW*>(lParam));
    }
    case WM_SIZE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        if (!IsWindow(self)) return r;
        Layout();
        SyncScrollBar();
        return r;
    }
    case WM_PAINT:
        if (wParam) break;
        Paint();
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_CHILD_MOUSE_BUTTON:
        // The tree's mouse reports go on to the parent as they came.
        if (HWND parent = ::GetParent(self)) ::SendMessageW(parent, message, wParam, lParam);
        return 0;
    case WM_GET_RESIZING_POINT: {
        // The parent's point, in the container's coordinates.
        const HWND parent = ::GetParent(self);
        if (!parent || (wParam != 1 && wParam != 2)) break;
        // With the parent's x at 200 and the container's left edge at 50, the answer is 150.
        const RECT at = RectInParent(this);
        const LRESULT value = ::SendMessageW(parent, message, wParam, reinterpret_cast<LPARAM>(self));
        return value - (wParam == 1 ? at.left : at.top);
    }
    // lParam tells the two senders apart. A message from the bar is passed to the tree with lParam
    // 0, as from its own bar; the tree scrolls and reports back with lParam 0, which lands in the
    // other branch. That branch only updates the bar, so the exchange ends there.
    case WM_VSCROLL:
        if (s.bar.GetSafeHwnd() && reinterpret_cast<HWND>(lParam) == s.bar.GetSafeHwnd()) {
            // From the skinned bar: the tree scrolls (and reports back, which brings the bar in step).
            if (s.tree.GetSafeHwnd()) s.tree.SendMessage(WM_VSCROLL, wParam, 0);
        } else {
            SyncScrollBar();
        }
        return 0;
    case WM_TIMER:
        if (wParam != plat::ui::kTreeViewTimerId) break;
        SyncScrollBar();
        return 0;
    case WM_KEYUP:
        // The range runs from Page Up through End, Home and the arrow keys to Down, the keys that
        // can scroll the tree; the bar follows when the key is released.
        if (wParam >= VK_PRIOR && wParam <= VK_DOWN) SyncScrollBar();
        return 0;
    case WM_KEYDOWN:
    case WM_CHAR: return 0;
    case WM_MOUSEWHEEL:
    // These only sync the bar and are not passed on to the tree, so a caller who wants to insert,
    // delete or expand must send them to GetTreeList().
    case TVM_DELETEITEM:
    case TVM_INSERTITEMW:
    case TVM_SORTCHILDREN:
    case TVM_ENSUREVISIBLE:
    case TVM_SORTCHILDRENCB:
    case TVM_EXPAND:
        // The tree's report after it handled one of these: the bar follows.
        SyncScrollBar();
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        if (IsWindow(self)) AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam));
        return r;
    }
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
