// The thumbnail view of the skinned windows ("SysThumbnailView32"): a self-drawn child window that
// shows its items as a grid of cells (a picture and a caption over a cell image of the skin) or,
// with LVS_LIST, as a one-column list of rows. The items live in a hidden list view the view owns
// (id 0): its text, state (selection, focus) and order are the items'. The view scrolls with the
// skinned vertical bar (CScrollBarEx, 20 px, at the right edge while the content is taller than the
// client), selects with the mouse (single with LVS_SINGLESEL; else Shift ranges from the anchor,
// Ctrl toggles on release, a press on empty space and a drag draw a band that selects every item
// whose frame it touches) and the arrow keys, shows each item's text as its tooltip, and, when its
// owner turns dragging on, lets the selected items be dragged to another place of the view.
//
// Where the items are is computed by thumbnail_geometry.h; a grid that cannot be laid out (a client
// narrower than one cell, a cell of no size) shows no item and no bar.
//
// Messages to the parent: WM_CHILD_MOUSE_BUTTON for the client's button and move messages; the
// offer of every item's drawing (WM_CHILD_OWNER_DRAW, a DRAWITEMSTRUCT of type
// kThumbnailOwnerDrawType, itemData the item's value; non-zero: the parent drew it); the list
// view's LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_INSERTITEM, LVN_DELETEITEM, LVN_DELETEALLITEMS,
// LVN_ITEMACTIVATE and LVN_KEYDOWN with the view's own window and id (lParam of NMLISTVIEW the
// item's value); LVN_KEYDOWN before each key (non-zero: the view leaves the key alone);
// LVN_BEGINDRAG (non-zero: no drag); and code kThumbnailReorderedCode after a drop reordered the
// items.
//
// Ownership: the view owns the cell images given to SetImages (also when it answers false), its
// background image and every item's picture (SetItemPicture): each is deleted when replaced, with
// its item, and with the view. Fonts stay the caller's.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"
#include "platform/ui/list_ctrl.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"
#include "skinui/skinkit/thumbnail_geometry.h"

#include <cstddef>
#include <memory>
#include <string>

namespace SkinKit {

// The control type of the view's owner-draw offers.
constexpr UINT kThumbnailOwnerDrawType = 11;
// The notification code of a drop that reordered the items (an NMHDR, then zeros).
constexpr UINT kThumbnailReorderedCode = 1;
// Colours of the list style and of grid cells without images.
constexpr COLORREF kThumbnailListSelected = RGB(255, 0, 0);
constexpr COLORREF kThumbnailListHot = RGB(255, 255, 0);
constexpr COLORREF kThumbnailFrameSelected = RGB(10, 36, 106);
constexpr COLORREF kThumbnailFrameHot = RGB(0, 0, 100);
constexpr COLORREF kThumbnailFrameNormal = RGB(212, 208, 200);
// The band: the highlight colour blended at this alpha (of 255) over the view's picture.
constexpr BYTE kThumbnailBandAlpha = 99;
constexpr int kThumbnailInsertMarkWidth = 2;

// Whether dragged bytes are the view's own item drag: at least nine bytes, the first nine being the
// 8-bit text "DragItem" and its zero. Bytes of another program are never read as a zero-terminated
// text.
bool IsThumbnailDragPayload(const void* bytes, std::size_t size);

class CThumbnailCtrl : public CWnd {
public:
    static constexpr int kScrollBarWidth = 20;

    CThumbnailCtrl();
    ~CThumbnailCtrl() override;

    // Registers "SysThumbnailView32" and creates the window; LVS_LIST (both bits) gives the list
    // style, LVS_SINGLESEL single selection.
    using CWnd::Create;
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // ---- setup ----
    // The cell images (normal, highlight, selected, disabled). False when one of the first three
    // is missing; the view keeps (and later frees) every image given either way. In the grid the
    // normal frame takes the normal image's size and the highlight frame the highlight image's.
    bool SetImages(HBITMAP normal, HBITMAP highlight, HBITMAP selected, HBITMAP disabled);
    // The grid's cell size; ignored (false) in list style. Frames still unset become
    // (width, height - 2).
    bool SetCellSize(int width, int height);
    // The picture and caption rectangles inside a cell, normal and highlighted; a null one is kept.
    void SetItemRects(const RECT* pictureNormal, const RECT* captionNormal, const RECT* pictureHighlight,
                      const RECT* captionHighlight);
    // The row height of the list style (a value below 1 is refused).
    bool SetRowHeight(int height);
    void SetCaptionColor(COLORREF colour);
    void SetBkColor(COLORREF colour);
    // The picture behind the cells, stretched around the parent's resize point; the held one is
    // deleted.
    void SetBkBitmap(HBITMAP bitmap);
    HBITMAP GetBkBitmap() const;
    // Whether the selected items may be dragged to another place (off at first).
    void EnableDragging(bool on);
    bool IsDraggingEnabled() const;

    // ---- items (an index outside [0, count - 1] gives -1 or false and changes nothing) ----
    int GetItemCount() const;
    // The new item's index, -1 on failure; `index` beyond the end appends.
    int InsertItem(int index, const char16_t* text, LPARAM value = 0);
    bool DeleteItem(int index);
    bool DeleteAllItems();
    std::u16string GetItemText(int index) const;
    bool SetItemText(int index, const char16_t* text);
    // The item's picture, drawn into the picture rectangle; the view owns it (and deletes the one it
    // held). False for an item that does not exist: the picture stays the caller's.
    bool SetItemPicture(int index, HBITMAP picture);
    HBITMAP GetItemPicture(int index) const;
    bool SetItemData(int index, LPARAM value);
    LPARAM GetItemData(int index) const;
    UINT GetItemState(int index, UINT mask) const;
    bool SetItemState(int index, UINT state, UINT mask);
    int GetSelectedCount() const;
    // The first selected item, and the next one after `index`; -1 when there is none.
    int GetFirstSelectedItem() const;
    int GetNextSelectedItem(int index) const;
    int GetFocusedItem() const;
    int GetAnchorItem() const;
    int GetHotItem() const;
    // Selects every item (true) or none (false).
    void SelectAll(bool select);
    bool EnsureVisible(int index);
    int HitTest(POINT client) const;
    // The item's cell (list style: row) in client coordinates.
    bool GetItemRect(int index, RECT* rect) const;
    int GetFirstVisibleItem() const;
    int GetLastVisibleItem() const;
    // The scroll bar (a child of the view).
    CScrollBarEx& GetScrollBar();

    // ---- painting ----
    // The view's picture into `dc` (client size): the background, then every visible item.
    virtual void OnDraw(CDC* dc);
    // One item, after the parent was offered it.
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);

    LONG_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The item records alive in the process, for leak checks.
    static long LiveItemRecords();

protected:
    DECLARE_MESSAGE_MAP()

private:
    struct State;
    struct ItemRecord;

    ItemRecord* RecordOf(int index) const;
    bool Valid(int index) const;
    ThumbnailMetrics Metrics() const;
    void Relayout();
    void Paint();
    void DrawGridItem(const DRAWITEMSTRUCT& draw, bool selected, bool hot);
    void DrawListItem(const DRAWITEMSTRUCT& draw, bool selected, bool hot);
    void OfferAndDraw(CDC* dc, int index, const RECT& rect);
    void FreeRecord(ItemRecord* record);
    LRESULT ForwardStoreNotify(NMHDR* nm);
    void ScrollTo(int pos);
    void OnVScroll(WPARAM wParam);
    void SelectOnly(int index);
    void SelectRange(int from, int to);
    void SetFocused(int index);
    void PressRules(int index, bool shift, bool ctrl);
    void OnLButtonDown(WPARAM keys, CPoint point);
    void OnLButtonUp(WPARAM keys, CPoint point);
    void OnMouseMove(WPARAM keys, CPoint point);
    void UpdateBand(CPoint point);
    bool OnKeyDown(UINT key);
    void StartDrag(int item);
    bool HasDragPayload(void* dataObject) const;
    LRESULT OnDropMessage(UINT message, WPARAM wParam);
    void ReorderSelected(int insertion);
    RECT InsertMarkRect(int index) const;

    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
