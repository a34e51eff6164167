// The tree of a tree list: a tree view whose rows carry several columns of text under a column
// header. The tree keeps the items and their column-0 texts; the texts of columns 1 and up live in
// a hidden list view, the column store (a child of the tree, id kColumnStoreId, WS_CHILD only),
// one row per tree item whose value is the item. Each insertion adds the item's row; an insertion
// whose row cannot be stored (or given its item) is taken back, so the tree never holds an item
// without a row. The container (CTreeListCtrl) removes an item's row when the item goes.
//
// The tree paints everything itself into a memory picture: its background image stretched around
// the parent's resize point (the disabled one in a disabled tree), else its background colour
// (white at creation), then each visible row drawn across the header's columns: a selected row
// filled with the selected colour, column 0 from the item's text rectangle to the column's right,
// the others from the column's left + 5, each on one line, vertically centred. Before each row the
// parent is offered it (WM_CHILD_OWNER_DRAW with a DRAWITEMSTRUCT of type kOwnerDrawType); a
// non-zero answer means the parent drew it.
//
// To its parent (the container) the tree reports every mouse message and each hover
// (WM_CHILD_MOUSE_BUTTON), forwards its timer kTreeViewTimerId, and repeats the keys, the wheel
// and the messages that move its rows (WM_VSCROLL as (its window, 0)) after handling them, so that
// the container keeps its scroll bar in step. Every mouse move arms a hover notice with the hover
// time; after a hover it is armed again only with hover repeat on.
//
// The tree owns its two background images; fonts and the header stay the caller's.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/list_ctrl.h"
#include "platform/ui/tree_ctrl.h"
#include "skinui/skinkit/skin_header_ctrl.h"

#include <memory>
#include <string>

namespace SkinKit {

class CTreeList : public CTreeCtrl {
public:
    static constexpr UINT kColumnStoreId = 1112;
    static constexpr COLORREF kDefaultSelectedColor = RGB(0, 0, 128);
    // The control type of the owner-draw offer.
    static constexpr UINT kOwnerDrawType = 10;
    // Private messages: the redraw state (non-zero: on), and setting it from lParam.
    static constexpr UINT WM_TREELIST_GETREDRAW = 0x0979;
    static constexpr UINT WM_TREELIST_SETREDRAW = 0x097A;
    // Where the texts of columns after the first start inside their column.
    static constexpr int kColumnTextInset = 5;

    CTreeList();
    ~CTreeList() override;

    // Column 0: the item's own text; a column from 1 to the header's column count - 1: the column
    // store's text; any other column (and a missing item): empty.
    using CTreeCtrl::GetItemText;
    std::u16string GetItemText(HTREEITEM item, int column) const;
    // Column 0 sets the item's own text, a column from 1 on the store's text (the store keeps up
    // to 255 of them). FALSE for a missing item or a column the store cannot hold.
    using CTreeCtrl::SetItemText;
    BOOL SetItemText(HTREEITEM item, int column, const char16_t* text);
    // The row of the column store that belongs to the item, -1 when there is none.
    int FindRow(HTREEITEM item) const;
    // Removes the item's row from the column store (the container calls it when the item goes).
    void DeleteRow(HTREEITEM item);

    // The header whose columns the rows follow (null: no columns, rows draw nothing).
    void SetHeader(CSkinHeaderCtrl* header);
    CSkinHeaderCtrl* GetHeader() const;
    // The normal and disabled backgrounds: each held image is deleted, the new one stored. 0.
    int SetBkBitmaps(HBITMAP normal, HBITMAP disabled);
    COLORREF GetSelectedColor() const;
    void SetSelectedColor(COLORREF colour);
    // The hover time in ms (HOVER_DEFAULT, -1: the system's) and whether each hover arms the next.
    void SetHoverTime(DWORD ms, bool repeat);
    DWORD GetHoverTime() const;
    bool IsHoverRepeat() const;
    // The fonts of the texts in an enabled and a disabled tree (null: the tree's font).
    void SetFonts(HFONT normal, HFONT disabled);

    // Draws one row into `dc` (the tree's memory picture).
    virtual void DrawItem(CDC* dc, HTREEITEM item);

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct State;
    LRESULT InsertItemMessage(WPARAM wParam, LPARAM lParam);
    LRESULT WithRedrawOff(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void ArmHover();
    int RowsFor(RECT* columns, int capacity) const;

    std::unique_ptr<State> m_state;
    CListCtrl m_store;
};

}  // namespace SkinKit
