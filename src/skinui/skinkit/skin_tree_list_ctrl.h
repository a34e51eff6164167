// The tree list's container (window class "SysTreeListView32"): a skinned header across the top,
// the tree list (CTreeList) below it and, with the skinned bar, a CScrollBarEx at the right in
// place of the tree's own bar.
//
// The header is kHeaderHeight high at the top; the tree list fills the rest. With the skinned bar
// the tree list is SM_CXVSCROLL wider than the client, so its own bar lies outside the container;
// while its rows do not fit, its window region is cut to the client width less kScrollBarWidth
// and the skinned bar covers that strip below the header; while they fit (nPage 0 or nMax + 1),
// the bar is hidden and the region is the tree's full width. The bar is brought in step with the
// tree after every message that can move its rows (size, keys Page Up to Down arrow, the wheel,
// insertion, deletion, sorting, ensure-visible, expansion, scrolling); what the bar sends
// (WM_VSCROLL with the bar as lParam) goes on to the tree, and only that: the tree's own report
// of its scrolling (lParam 0) only brings the bar in step.
//
// To its parent the container passes the tree's mouse reports (WM_CHILD_MOUSE_BUTTON, unchanged)
// and turns a click on a header column into WM_NOTIFY LVN_COLUMNCLICK (an NMLISTVIEW from the
// container's window and id, iItem -1, iSubItem the column). A column resized in the header
// repaints the tree; an item deleted from the tree takes its row of the column store with it.
// The tree's question for the resize point is answered with the parent's, in the container's
// coordinates. The container's own client is grey (the header and tree cover it).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"
#include "skinui/skinkit/skin_header_ctrl.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"
#include "skinui/skinkit/skin_tree_list.h"

#include <memory>

namespace SkinKit {

class CTreeListCtrl : public CWnd {
public:
    static constexpr int kScrollBarWidth = 16;
    static constexpr int kHeaderHeight = 24;
    static constexpr COLORREF kClientColor = RGB(128, 128, 128);
    // The children's ids: the tree list takes the container's own.
    static constexpr UINT kHeaderId = 0;
    static constexpr UINT kScrollBarId = 1;

    CTreeListCtrl();
    ~CTreeListCtrl() override;

    // Registers "SysTreeListView32" and creates the container (WS_CHILD is added); `skinnedBar`
    // puts the skinned bar in place of the tree's own. FALSE when the window is not created.
    using CWnd::Create;
    BOOL Create(BOOL skinnedBar, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    CTreeList& GetTreeList();
    CSkinHeaderCtrl& GetHeader();
    // The skinned bar; it has a window only with the skinned bar.
    CScrollBarEx& GetScrollBar();
    bool HasSkinnedBar() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    struct State;
    int OnCreateChildren(const CREATESTRUCTW* cs);
    void Layout();
    void SyncScrollBar();
    void Paint();

    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
