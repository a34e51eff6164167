// The list view of the skinned windows and the base of the program's owner-drawn lists. It keeps
// the list view's behaviour and data and shows them over a skin picture: with a normal background
// image, each paint stretches that image (the disabled one in a disabled list) around the parent's
// resize point, lets the list view draw itself over white, and lets the picture show wherever
// white remains (the list's text background is made white when it is created). A parent that
// answers WM_LIST_PREPAINT non-zero has painted the list instead. Without a normal background
// image the list paints exactly as the list view.
//
// The list's own header (made by the list view in its WM_CREATE) is taken over by an embedded
// CSkinHeaderCtrl. Every notification of the header also goes to the list's parent (wParam the
// list's id, the record unchanged); every client mouse message is reported to the parent first
// (WM_CHILD_MOUSE_BUTTON). Each cell is a tool of the thread's tooltip: its text is the cell's,
// which the parent may change on WM_GET_TOOLTIP_TEXT, cut to what the tip's 80-unit buffer holds.
//
// Item values: behind every item's value the list keeps a record of its own (the item's value as
// the caller gave it, whole, and the images the item shows per column in the report drawing of
// derived classes). Callers never see the record: inserting, getting, setting and sorting (the
// caller's compare function gets the callers' values) all go through the caller's value. Setting
// the value of an item that does not exist fails and changes nothing. The records go with their
// items, with all items, and with the window. The list view's own notifications carry the record
// in their lParam, not the caller's value: read values with GetItemData.
//
// The list owns its background, selection and hot images; it never frees its fonts or image lists.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/list_ctrl.h"
#include "skinui/skinkit/skin_header_ctrl.h"

#include <memory>
#include <string>

namespace SkinKit {

// The text a tooltip shows in its 80-unit buffer: at most 79 units and a terminating zero, never
// ending in the first half of a surrogate pair.
void CopyToolTipText(std::u16string_view text, char16_t (&out)[80]);
// The same in the thread's code page: at most 79 bytes, cut at a character boundary (a double-byte
// character is never halved), and a terminating zero.
void CopyToolTipText(std::u16string_view text, char (&out)[80]);

class CSkinListCtrl : public CListCtrl {
public:
    static constexpr COLORREF kDefaultSelectedColor = RGB(200, 200, 200);
    static constexpr COLORREF kDefaultHotColor = RGB(241, 241, 241);
    // The text background the list view draws over: the colour through which the skin shows.
    static constexpr COLORREF kSkinKeyColor = RGB(255, 255, 255);

    CSkinListCtrl();
    ~CSkinListCtrl() override;

    // The normal and disabled backgrounds: each held image is deleted, the new one stored. 0.
    int SetBkBitmaps(HBITMAP normal, HBITMAP disabled);
    // The embedded header's five images into the out-arguments that are not null. 0.
    int GetHeaderBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled,
                         HBITMAP* separator) const;
    // The embedded header: it has a window once the list view made its header.
    CSkinHeaderCtrl& GetSkinHeader() { return m_header; }
    const std::u16string& GetTag() const;
    void SetTag(const std::u16string& tag);

    // What the item drawing of derived classes uses: the font of the items (the caller's; null:
    // the list's), whether item backgrounds reach the client's right edge, the selection colour
    // and images (with the focus, and without it), whether the item under the pointer gets a
    // background, the hot colour and images, and the item under the pointer (-1 none).
    HFONT GetItemFont() const;
    void SetItemFont(HFONT font);
    bool IsFullRowBackground() const;
    void SetFullRowBackground(bool on);
    COLORREF GetSelectedColor() const;
    void SetSelectedColor(COLORREF colour);
    void SetSelectionBitmaps(HBITMAP focused, HBITMAP unfocused);
    bool IsHotTracking() const;
    void SetHotTracking(bool on);
    COLORREF GetHotColor() const;
    void SetHotColor(COLORREF colour);
    void SetHotBitmaps(HBITMAP focused, HBITMAP unfocused);
    int GetHotRow() const;
    // The image an item shows in a report column (an index of the small image list; -1 none).
    // False for an item that does not exist.
    bool SetColumnImage(int item, int column, int image);
    int GetColumnImage(int item, int column) const;

    // One item drawn into `dc` by the list's rules. DrawListItem offers the item to the parent first
    // (WM_CHILD_OWNER_DRAW with a DRAWITEMSTRUCT of type ODT_LISTVIEW): a non-zero answer is
    // returned; otherwise the report and list views draw it with DrawReportItem, the icon views
    // with DrawIconItem, and the result is 0. The list's own painting never calls these: derived
    // lists that paint their items themselves do.
    virtual LRESULT DrawListItem(CDC* dc, int item);
    virtual void DrawReportItem(CDC* dc, int item, const RECT* itemRect);
    virtual void DrawIconItem(CDC* dc, int item, const RECT* itemRect);

    LONG_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The item records alive in the process, for leak checks.
    static long LiveItemRecords();

protected:
    BOOL OnToolTipTextW(UINT id, NMHDR* nm, LRESULT* result);
    BOOL OnToolTipTextA(UINT id, NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    struct State;
    struct ItemRecord;
    class InternalAccess;
    static int CompareCallersValues(LPARAM first, LPARAM second, LPARAM callValue);

    ItemRecord* RecordOf(LPARAM value) const;
    ItemRecord* RecordOfItem(int item) const;
    LPARAM CallersValue(LPARAM value) const;
    void FreeRecord(ItemRecord* record);
    void FreeUnusedRecords();
    LRESULT InsertItemMessage(LPARAM lParam);
    LRESULT SetItemMessage(LPARAM lParam);
    LRESULT SortItemsMessage(WPARAM wParam, LPARAM lParam);
    std::u16string ToolTipText(UINT id);
    void Paint();
    void MouseMove(CPoint point);
    void DrawItemBackground(CDC* dc, int item, RECT area);
    void DrawImage(CDC* dc, HIMAGELIST images, int index, int x, int y);

    std::unique_ptr<State> m_state;
    CSkinHeaderCtrl m_header;
};

}  // namespace SkinKit
