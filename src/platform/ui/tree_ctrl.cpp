// The window object of a tree view (see tree_ctrl.h).
#include "platform/ui/tree_ctrl.h"

#include <cstring>
#include <vector>

// Packs item values into the tree view's structures and sends them to the window through the
// overloads that take a structure pointer. The long forms of InsertItem and SetItem do the
// filling; the short forms call them with a mask naming just the fields they mean, and zeros
// elsewhere. The readers go the other way: they ask for fields by mask and handle, and give an
// empty value when the message fails. CTreeCtrl declares no fields, so what a reader returns comes
// from the window at that moment.
BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_TREEVIEWW, nullptr, style | WS_CHILD, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(UINT mask, const char16_t* text, int image, int selectedImage, UINT state,
                                UINT stateMask, LPARAM lParam, HTREEITEM parent, HTREEITEM insertAfter)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = insertAfter;
    insert.item.mask = mask;
    // TVITEMW serves reads as well as writes, so its text pointer is not const and the caller's
    // text needs the cast.
    insert.item.pszText = const_cast<char16_t*>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = lParam;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(const char16_t* text, HTREEITEM parent, HTREEITEM insertAfter)
{
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, insertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(const char16_t* text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM insertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent,
                      insertAfter);
}

BOOL CTreeCtrl::SetItem(HTREEITEM item, UINT mask, const char16_t* text, int image, int selectedImage, UINT state,
                        UINT stateMask, LPARAM lParam)
{
    TVITEMW tv{};
    // The handle bit is added here, so callers name only what they change: TVIF_TEXT goes out as
    // TVIF_TEXT | TVIF_HANDLE.
    tv.mask = mask | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = const_cast<char16_t*>(text);
    tv.iImage = image;
    tv.iSelectedImage = selectedImage;
    tv.state = state;
    tv.stateMask = stateMask;
    tv.lParam = lParam;
    return SetItem(&tv);
}

std::u16string CTreeCtrl::GetItemText(HTREEITEM item) const
{
    // Grows the buffer until the text fits with room to spare.
    for (int capacity = 256;; capacity *= 4) {
        std::vector<char16_t> buffer(static_cast<std::size_t>(capacity), 0);
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = buffer.data();
        tv.cchTextMax = capacity;
        if (!GetItem(&tv)) return {};
        const std::u16string text(buffer.data());
        // A text that fills the buffer may have been cut. With 256, a text of 254 characters is
        // returned, while one of 255 is read again with 1024. The bound at 1 << 26 ends the loop
        // before capacity overflows.
        if (static_cast<int>(text.size()) < capacity - 1 || capacity >= (1 << 26)) return text;
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char16_t* text)
{
    return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TVITEMW tv{};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    tv.hItem = item;
    if (!GetItem(&tv)) return FALSE;
    // Written only after a successful read, so on FALSE the caller's variables keep their values.
    image = tv.iImage;
    selectedImage = tv.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    return SetItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
}

// `mask` picks the state bits to change and travels as stateMask; the item mask is TVIF_STATE.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    if (!GetItem(&tv)) return 0;
    return static_cast<DWORD_PTR>(tv.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(data));
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = item;
    if (!GetItem(&tv)) return FALSE;
    return tv.cChildren != 0 ? TRUE : FALSE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const
{
    if (!rect) return FALSE;
    static_assert(sizeof(HTREEITEM) <= sizeof(RECT), "the item travels in the rectangle");
    // TVM_GETITEMRECT reads the item from the start of the rectangle it then fills, so the
    // caller's old contents are lost.
    std::memcpy(rect, &item, sizeof(item));
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
}

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const
{
    TVHITTESTINFO info{};
    info.pt = point;
    const HTREEITEM item = HitTest(&info);
    if (flags) *flags = info.flags;
    return item;
}
