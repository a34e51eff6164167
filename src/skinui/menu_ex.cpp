// The owner-drawn popup menu: its item records, measuring and drawing.
#include "skinui/menu_ex.h"

#include "platform/ui/drawstate.h"

#include <algorithm>
#include <new>

namespace {

// The check cell and text of an item sit at fixed places from the item's left edge, past the
// icon column.
constexpr int kIconColumnExtra = 5;  // the column is the icon cell plus this
constexpr int kSeparatorIndent = 8;  // the separator line starts this far past the icon cell
constexpr int kTextIndent = 10;      // the text starts this far past the icon cell
constexpr int kTextTop = 4;
constexpr int kCheckCellExtra = 4;        // the check cell is the icon cell grown by this
constexpr int kSeparatorRightGap = 2;     // the separator line ends this far from the right edge
constexpr int kCheckMarkInset = 2;        // an enabled check mark sits this far inside its cell
constexpr UINT kAllOnesId = 0xFFFFFFFFu;  // an id that measures wider
constexpr int kAllOnesExtraWidth = 15;
constexpr COLORREF kSeparatorDark = RGB(64, 0, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kEmbossShadow = RGB(127, 127, 127);

}  // namespace

CMenuEx::CMenuEx()
    : m_checkMark{u'\u221A', 0}, m_highlightFrameColor(RGB(49, 106, 197)), m_highlightFillColor(RGB(193, 210, 238)),
      m_bkColor(RGB(239, 243, 255)), m_highlightTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_iconBarColor(RGB(210, 210, 210)), m_textColor(GetSysColor(COLOR_MENUTEXT))
{ }

CMenuEx::~CMenuEx()
{
    RemoveAllItems();
    DestroyMenu();
}

tagMENUITEM* CMenuEx::FindRecord(UINT id) const
{
    for (const auto& record : m_items) {
        if (record && record->id == id) return record.get();
    }
    return nullptr;
}

bool CMenuEx::Owns(const tagMENUITEM* record) const
{
    return record && std::any_of(m_items.begin(), m_items.end(), [&](const auto& r) { return r.get() == record; });
}

BOOL CMenuEx::AppendMenu(UINT flags, UINT_PTR id, const char16_t* text)
{
    std::unique_ptr<tagMENUITEM> record(new (std::nothrow) tagMENUITEM);
    if (!record) return FALSE;
    record->text = text ? text : u"";
    record->id = static_cast<UINT>(id);
    tagMENUITEM* data = record.get();
    m_items.push_back(std::move(record));
    const UINT systemFlags = flags == MF_SEPARATOR ? (MF_SEPARATOR | MF_OWNERDRAW) : (flags | MF_OWNERDRAW);
    return ::AppendMenuW(m_hMenu, systemFlags, id, reinterpret_cast<const char16_t*>(data));
}

BOOL CMenuEx::ModifyMenu(UINT id, UINT newId, const char16_t* text)
{
    tagMENUITEM* record = FindRecord(id);
    if (!record) {
        std::unique_ptr<tagMENUITEM> made(new (std::nothrow) tagMENUITEM);
        if (!made) return FALSE;
        record = made.get();
        m_items.push_back(std::move(made));
    }
    record->text = text ? text : u"";
    record->id = newId;
    return ::ModifyMenuW(m_hMenu, id, MF_BYCOMMAND | MF_OWNERDRAW, newId, reinterpret_cast<const char16_t*>(record));
}

BOOL CMenuEx::RemoveMenu(UINT id)
{
    if (static_cast<int>(id) >= 0) {
        auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& r) { return r && r->id == id; });
        if (it != m_items.end()) m_items.erase(it);
    }
    return ::RemoveMenu(m_hMenu, id, MF_BYCOMMAND);
}

void CMenuEx::RemoveAllItems()
{
    m_subMenus.clear();
    m_items.clear();
}

BOOL CMenuEx::GetItemInfo(UINT id, tagMENUITEM& info) const
{
    const tagMENUITEM* record = FindRecord(id);
    if (!record) return FALSE;
    info = *record;
    return TRUE;
}

void CMenuEx::SetTextColor(COLORREF colour)
{
    m_textColor = colour;
    for (auto& sub : m_subMenus) sub->SetTextColor(colour);
}

void CMenuEx::SetBkColor(COLORREF colour)
{
    m_bkColor = colour;
    for (auto& sub : m_subMenus) sub->SetBkColor(colour);
}

void CMenuEx::SetHighlightTextColor(COLORREF colour)
{
    m_highlightTextColor = colour;
    for (auto& sub : m_subMenus) sub->SetHighlightTextColor(colour);
}

void CMenuEx::SetHighlightColors(COLORREF fill, COLORREF frame)
{
    m_highlightFillColor = fill;
    m_highlightFrameColor = frame;
    for (auto& sub : m_subMenus) sub->SetHighlightColors(fill, frame);
}

void CMenuEx::SetIconBarColor(COLORREF colour)
{
    m_iconBarColor = colour;
    for (auto& sub : m_subMenus) sub->SetIconBarColor(colour);
}

void CMenuEx::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    // Only this menu's own records are read: the data of anything else is not ours to trust.
    const auto* record = reinterpret_cast<const tagMENUITEM*>(measure ? measure->itemData : 0);
    if (!Owns(record)) return;
    if (record->id == 0) {
        measure->itemHeight = static_cast<UINT>(m_separatorHeight);
        return;
    }
    // The text in the default font, as every window's context starts with.
    HDC dc = ::GetDC(nullptr);
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(dc, record->text.c_str(), static_cast<int>(record->text.size()), &size);
    ::ReleaseDC(nullptr, dc);
    int width = size.cx + m_iconWidth;
    if (record->id == kAllOnesId) width += kAllOnesExtraWidth;
    measure->itemWidth = static_cast<UINT>(std::max(0, width));
    // The icon cell sets the height while the text fits in it; a font with a taller line (the
    // CJK faces here are) grows the item, or its glyphs would run into the next item.
    measure->itemHeight = static_cast<UINT>(std::max(m_iconHeight, static_cast<int>(size.cy)) + kTextTop);
}

void CMenuEx::DrawItem(LPDRAWITEMSTRUCT draw)
{
    const auto* record = reinterpret_cast<const tagMENUITEM*>(draw ? draw->itemData : 0);
    if (!Owns(record) || !draw->hDC) return;
    HDC dc = draw->hDC;
    const RECT r = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const bool grayed = (draw->itemState & ODS_GRAYED) != 0;

    ::SetTextColor(dc, selected ? m_highlightTextColor : m_textColor);
    ::FillSolidRect(dc, &r, m_bkColor);
    const RECT column{r.left, r.top, r.left + m_iconWidth + kIconColumnExtra, r.bottom};
    ::FillSolidRect(dc, &column, m_iconBarColor);
    ::SetBkMode(dc, TRANSPARENT);

    if (record->id == 0) {
        const int x = r.left + m_iconWidth + kSeparatorIndent;
        ::Draw3dRect(dc, x, r.top, (r.right - kSeparatorRightGap) - x, 2, kSeparatorDark, kWhite);
    } else {
        RECT text{r.left + m_iconWidth + kTextIndent, r.top + kTextTop, r.right, r.bottom};
        if (selected) {
            HPEN pen = ::CreatePen(PS_SOLID, 1, m_highlightFrameColor);
            HBRUSH brush = ::CreateSolidBrush(m_highlightFillColor);
            HGDIOBJ oldPen = ::SelectObject(dc, pen);
            HGDIOBJ oldBrush = ::SelectObject(dc, brush);
            ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
            ::SelectObject(dc, oldBrush);
            ::SelectObject(dc, oldPen);
            ::DeleteObject(brush);
            ::DeleteObject(pen);
        }
        if (grayed) {
            ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(record->text.c_str()),
                         static_cast<WPARAM>(record->text.size()), text.left, text.top, text.right - text.left,
                         text.bottom - text.top, DST_PREFIXTEXT | DSS_DISABLED);
        } else {
            ::DrawTextW(dc, record->text.c_str(), static_cast<int>(record->text.size()), &text,
                        DT_EXPANDTABS | DT_VCENTER);
        }
        if (draw->itemState & ODS_CHECKED) {
            RECT cell{r.left, r.top, r.left + m_iconWidth + kCheckCellExtra, r.top + m_iconHeight + kCheckCellExtra};
            const UINT format = DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
            if (grayed) {
                RECT raised = cell;
                raised.left += 1;
                raised.right += 1;
                raised.top += 1;
                raised.bottom += 1;
                ::SetTextColor(dc, kWhite);
                ::DrawTextW(dc, m_checkMark, 1, &raised, format);
                ::SetTextColor(dc, kEmbossShadow);
                ::DrawTextW(dc, m_checkMark, 1, &cell, format);
            } else {
                cell.left += kCheckMarkInset;
                cell.top += kCheckMarkInset;
                cell.right -= kCheckMarkInset;
                cell.bottom -= kCheckMarkInset;
                ::SetTextColor(dc, kWhite);
                ::DrawTextW(dc, m_checkMark, 1, &cell, format);
            }
        }
    }
    ::SetBkMode(dc, OPAQUE);
    // The drawing record's context is given back here; the layer leaves a context it did not
    // hand out by GetDC as it is.
    ::ReleaseDC(draw->hwndItem, dc);
}
