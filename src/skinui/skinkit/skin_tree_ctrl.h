// The tree view of the skinned windows. It keeps the tree view's items, expansion, keyboard and
// selection, and paints everything itself, double-buffered: the background (the normal image, the
// disabled one in a disabled tree, stretched around the parent's resize point; without a normal
// image the tree's background colour), then each visible row: the selected row over its image
// (the focused one while the tree has the focus) or in the selected colour with the selected text
// colour, the row under the pointer over its image or in the hot colour, the item's icon (greyed
// in a disabled tree) left of its text, and the text in the normal font (the disabled font and
// colour in a disabled tree). Row backgrounds span the whole row. Before it draws a row the tree
// offers it to its parent (WM_CHILD_OWNER_DRAW with a DRAWITEMSTRUCT of type kOwnerDrawType,
// itemID and itemData the item's handle, rcItem the row); a non-zero answer means the parent drew
// it.
//
// Notifications to the parent (WM_NOTIFY, wParam the tree's id): kNotifyDoubleClick (an NMHDR) on
// a left double click; kNotifyHotChanging (an NMTREEVIEWW, itemOld.hItem the previous item under
// the pointer, itemNew.hItem the new one) when the pointer moves onto another item, where a
// non-zero answer keeps the previous item; then kNotifyHotChanged (itemNew.hItem the new item).
//
// Skinned scroll bars: CreateScrollBars makes two CScrollBarEx as children of the tree's parent,
// with the tree as the window they notify, and puts them in the place of the tree's own bars: at
// the end of every paint and after every move, size and show, a bar the tree needs lies over the
// strip of the tree's own bar, which the tree's window region cuts away; a bar it does not need is
// hidden and its strip given back. Region and bars are only changed when they differ from what
// they are, so a paint never leads to another one. The bars go with the tree's window.
//
// While a branch expands the tree does not paint; it repaints once the expansion is done. A tree
// inside a layered parent repaints itself when shown and has the parent repaint the area it leaves
// when hidden.
//
// The tree owns its background, selection and hot images; it never frees its fonts or image lists.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/tree_ctrl.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"

#include <memory>

namespace SkinKit {

class CSkinTreeCtrl : public CTreeCtrl {
public:
    static constexpr COLORREF kDefaultSelectedColor = RGB(0, 0, 128);
    static constexpr COLORREF kDefaultSelectedTextColor = RGB(255, 255, 255);
    static constexpr COLORREF kDefaultHotColor = RGB(241, 241, 241);
    static constexpr COLORREF kDefaultDisabledTextColor = RGB(128, 128, 128);
    // The control type of the tree's WM_CHILD_OWNER_DRAW offers.
    static constexpr UINT kOwnerDrawType = 10;
    // WM_NOTIFY codes the tree sends its parent.
    static constexpr UINT kNotifyDoubleClick = static_cast<UINT>(-30);
    static constexpr UINT kNotifyHotChanging = static_cast<UINT>(-32);
    static constexpr UINT kNotifyHotChanged = static_cast<UINT>(-33);

    CSkinTreeCtrl();
    ~CSkinTreeCtrl() override;

    // The normal and disabled backgrounds: each held image is deleted, the new one stored. 0.
    int SetBkBitmaps(HBITMAP normal, HBITMAP disabled);
    // The fonts of the item texts in an enabled and a disabled tree (null: the tree's own font).
    // The caller keeps them alive and frees them.
    void SetFonts(HFONT normal, HFONT disabled);
    HFONT GetNormalFont() const;
    HFONT GetDisabledFont() const;

    // The looks of the selected row, the row under the pointer and a disabled tree's texts. The
    // images replace (and delete) the held ones; null: a fill in the colour.
    void SetSelectedColors(COLORREF background, COLORREF text);
    void SetSelectedBitmaps(HBITMAP focused, HBITMAP unfocused);
    void SetHotColor(COLORREF background);
    void SetHotBitmaps(HBITMAP focused, HBITMAP unfocused);
    void SetHotTracking(bool on);
    bool IsHotTracking() const;
    void SetDisabledTextColor(COLORREF colour);
    // The item under the pointer (null: none).
    HTREEITEM GetHotItem() const;

    // Makes the two skinned bars (hidden until needed) as children of the tree's parent and lets
    // them stand in for the tree's own bars. FALSE when the tree has no window or parent, or a
    // bar's window cannot be made (the tree then keeps its own bars). TRUE when they exist already.
    BOOL CreateScrollBars();
    bool HasSkinnedScrollBars() const;
    // SB_VERT or SB_HORZ: the bar, for its images (exists once CreateScrollBars succeeded).
    CScrollBarEx& GetSkinnedScrollBar(int bar);
    // The tree's own scroll information copied into the skinned bars.
    void UpdateScrollBars();
    // Region and bars for the scroll bars the tree needs now (nothing without skinned bars).
    void PositionScrollBars();

    // One row drawn into `dc`, offered to the parent first.
    virtual void DrawItem(CDC* dc, HTREEITEM item);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnItemExpanding(NMHDR* nm, LRESULT* result);
    void OnItemExpanded(NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    struct State;

    void Paint(HDC target);
    void MouseMove(CPoint point);
    void ThumbToOwnPosition(int bar, WPARAM wParam);
    void PlaceScrollBars(bool visible);
    void DestroyScrollBars();
    void DrawRowBackground(CDC* dc, HTREEITEM item, const RECT& row, bool selected);
    void DrawIcon(CDC* dc, HTREEITEM item, const RECT& textRect, const RECT& row);

    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
