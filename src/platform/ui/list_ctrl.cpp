// The window object of a list view (see list_ctrl.h).
#include "platform/ui/list_ctrl.h"

// Packs plain arguments into zeroed list-view structures and sends them to the control as LVM_
// messages. Item and column helpers finish in the header's overloads that take a structure, while
// the text and rectangle calls send their message directly. Apart from the header view, no list
// state is kept here, so each answer comes from the window at the time of the call.
CListCtrl::~CListCtrl()
{
    // The view object never owned the header's handle: it must not act on it when it goes.
    m_headerView.m_hWnd = nullptr;
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_LISTVIEWW, nullptr, style | WS_CHILD, rect, parent, id);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl()
{
    // Asked anew on each call, so the view below follows the window's current header.
    const HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    if (!header || !::IsWindow(header)) return nullptr;
    // An attached object of another class fails the cast and falls through to the plain view.
    if (auto* attached = dynamic_cast<CHeaderCtrl*>(FromHandlePermanent(header))) return attached;
    // The result points into this list object, so it must not be deleted or outlive the list.
    m_headerView.m_hWnd = header;
    return &m_headerView;
}

BOOL CListCtrl::SetItem(int item, int subItem, UINT mask, const char16_t* text, int image, UINT state, UINT stateMask,
                        LPARAM lParam)
{
    LVITEMW lv{};
    // Only fields whose LVIF_ bit is in the mask take effect; the others are ignored, whatever
    // they hold.
    lv.mask = mask;
    lv.iItem = item;
    lv.iSubItem = subItem;
    lv.state = state;
    lv.stateMask = stateMask;
    lv.pszText = const_cast<char16_t*>(text);
    lv.iImage = image;
    lv.lParam = lParam;
    return SetItem(&lv);
}

int CListCtrl::InsertItem(int item, const char16_t* text) { return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int item, const char16_t* text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(UINT mask, int item, const char16_t* text, UINT state, UINT stateMask, int image,
                          LPARAM lParam)
{
    LVITEMW lv{};
    lv.mask = mask;
    // iSubItem stays 0, as an insert requires; the other columns are filled afterwards.
    lv.iItem = item;
    lv.state = state;
    lv.stateMask = stateMask;
    lv.pszText = const_cast<char16_t*>(text);
    lv.iImage = image;
    lv.lParam = lParam;
    return InsertItem(&lv);
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = item;
    // A failed read and a stored value of 0 look the same to the caller.
    if (!GetItem(&lv)) return 0;
    return static_cast<DWORD_PTR>(lv.lParam);
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = item;
    lv.lParam = static_cast<LPARAM>(data);
    return SetItem(&lv);
}

int CListCtrl::GetItemText(int item, int subItem, char16_t* text, int length) const
{
    LVITEMW lv{};
    lv.iSubItem = subItem;
    lv.pszText = text;
    lv.cchTextMax = length;
    return static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)));
}

std::u16string CListCtrl::GetItemText(int item, int subItem) const
{
    // Grows the buffer until the text fits in it.
    std::u16string text(64, u'\0');
    for (;;) {
        const int got = GetItemText(item, subItem, text.data(), static_cast<int>(text.size()));
        // A count of size - 1 may mean the text was cut: with 64 units, 62 is accepted, but 63
        // retries with 128. Doubling stops at 2^24 units, where the text is returned even if cut.
        if (got < static_cast<int>(text.size()) - 1 || text.size() >= (1u << 24)) {
            text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
            return text;
        }
        text.assign(text.size() * 2, u'\0');
    }
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char16_t* text)
{
    LVITEMW lv{};
    lv.iSubItem = subItem;
    lv.pszText = const_cast<char16_t*>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)));
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEMW lv{};
    // Only bits in the mask change: state 0 with mask LVIS_SELECTED deselects and leaves the focus
    // alone.
    lv.state = state;
    lv.stateMask = mask;
    return SetItemState(item, &lv);
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
    LVHITTESTINFO info{};
    info.pt = point;
    const int item = HitTest(&info);
    if (flags) *flags = info.flags;
    return item;
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT code) const
{
    if (!rect) return FALSE;
    // The message reads the wanted part from `left` before overwriting the rectangle.
    rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int area, RECT& rect) const
{
    // On input `top` carries the column and `left` the LVIR_ code; both are overwritten by the
    // result.
    rect.top = subItem;
    rect.left = area;
    return static_cast<BOOL>(
        SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect)));
}

int CListCtrl::InsertColumn(int column, const char16_t* heading, int format, int width)
{
    LVCOLUMNW lc{};
    lc.mask = LVCF_FMT | LVCF_TEXT;
    lc.fmt = format;
    lc.pszText = const_cast<char16_t*>(heading);
    // Without LVCF_WIDTH the cx field is ignored, so -1 leaves the width to the control, while 0
    // asks for a column of zero width.
    if (width >= 0) {
        lc.mask |= LVCF_WIDTH;
        lc.cx = width;
    }
    return InsertColumn(column, &lc);
}
