/*
 * Shows a paged grid of entries, each a decoded GIF with a name, and sends the one clicked to the
 * owner window. The actpages functions turn a count and a page into slots and rectangles;
 * painting, hit testing, tooltips and the delete button all go through them and so agree on where
 * a cell lies. The entries stand in display order, and a change to them or to the page has to be
 * followed by renewing the page count, tooltips and label. Clicks and deletes act on the hovered
 * slot, not on the click's own position. Losing the focus hides the popup but keeps its window and
 * entries.
 */
#include "chat/act_emotion_viewer.h"

#include "chat/act_emotion_catalog.h"
#include "chat/add_action.h"
#include "chat/emotion_picture.h"
#include "gifimage/czfile.h"
#include "gifimage/czimage_gif.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/framework_controls.h"
#include "skinui/skinkit/skin_button.h"
#include "skinui/skinkit/skin_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace actpages {

namespace {
constexpr int kLeft = 5;
constexpr int kTop = 29;
constexpr int kGap = 1;
constexpr int kSmallWidth = 109;
// Two small cells and the gap between them (109 + 1 + 109), so both kinds of row end at the same
// right edge.
constexpr int kWideWidth = 219;
constexpr int kCellHeight = 29;
constexpr int kSmallSlots = 16;
}  // namespace

// With 45 entries 25 are left after page 1; they fill two pages and start another, which makes 4.
int PageCount(int count)
{
    if (count <= kFirstPageEntries) return 1;
    const int rest = count - kFirstPageEntries;
    return 1 + rest / kLaterPageEntries + (rest % kLaterPageEntries != 0 ? 1 : 0);
}

// The same as 20 + 12 * (page - 2): page 2 starts at 20, page 3 at 32. The 4 is 2 * 12 - 20 and
// has to change with either page size.
int FirstIndex(int page) { return page <= 1 ? 0 : kLaterPageEntries * page - 4; }

int EntriesOnPage(int count, int page)
{
    const int pages = PageCount(count);
    if (page < 1 || page > pages || count <= 0) return 0;
    if (page == 1) return std::min(count, kFirstPageEntries);
    // What the full pages before it leave over: 45 entries on 4 pages give 45 - 20 - 24 = 1, and
    // 44 on 3 pages give a full 12.
    if (page == pages) return count - kFirstPageEntries - kLaterPageEntries * (pages - 2);
    return kLaterPageEntries;
}

bool IsWideSlot(int page, int slot) { return page != 1 || slot >= kSmallSlots; }

RECT SlotRect(int page, int slot)
{
    int row = 0, column = 0, width = kWideWidth;
    if (page == 1 && slot < kSmallSlots) {
        row = slot / 4;
        column = slot % 4;
        width = kSmallWidth;
    } else if (page == 1) {
        // The wide rows of page 1 start below the four small rows. Slot 19 falls in row 5, column
        // 1; slot % 2 gives the column because the number of small slots is even.
        row = 4 + (slot - kSmallSlots) / 2;
        column = slot % 2;
    } else {
        row = slot / 2;
        column = slot % 2;
    }
    RECT r;
    // Slot 19 of page 1 gets left 5 + 1 + 220 = 226 and top 29 + 1 + 150 = 180, so it ends at 445
    // and 209. Right and bottom lie just outside the cell, as HitTest expects.
    r.left = kLeft + kGap + column * (width + kGap);
    r.top = kTop + kGap + row * (kCellHeight + kGap);
    r.right = r.left + width;
    r.bottom = r.top + kCellHeight;
    return r;
}

}  // namespace actpages

namespace {

constexpr int kPictureSize = 24;
constexpr COLORREF kNameBackground = RGB(255, 244, 255);
constexpr int kDeleteSize = 7;

// The picture file read whole under the size bound, its first frame decoded.
std::unique_ptr<CzImageGIF> LoadPicture(const std::u16string& path)
{
    // Each failure in here gives null, on which AddItem leaves the entry out of the grid.
    if (path.empty()) return nullptr;
    std::FILE* f = CzOpenFileW(path.c_str(), u"rb");
    if (!f) return nullptr;
    // One byte more than the bound, so that a file over the limit shows itself by filling the
    // buffer, without its size being asked first.
    std::vector<unsigned char> bytes(kMaxPictureFileBytes + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got == 0 || got > kMaxPictureFileBytes) return nullptr;
    CzMemFile file(bytes.data(), static_cast<long>(got));
    auto image = std::make_unique<CzImageGIF>();
    if (!image->Decode(&file, CZIMAGE_FORMAT_GIF) || image->GetWidth() == 0 || image->GetHeight() == 0) return nullptr;
    return image;
}

// The sentence with "对方" (the other party) between its halves. It is also the form in which
// m_ownNames holds names, so additions, removals and duplicate checks must all build it here.
std::u16string JoinedName(const std::u16string& first, const std::u16string& second)
{
    return first + u"对方" + second;
}

HBITMAP SkinBitmap(const char16_t* name) { return SkinKit::LoadBitmapFile(SkinKit::GetSkinFolder() + name); }

bool RegisterPickerClass()
{
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kActEmotionViewerClass;
    return AfxRegisterClass(&wc) != FALSE;
}

}  // namespace

// One entry of the grid. AddItem stores it only with a decoded picture, and OnDelete lowers the
// section and id in this copy to keep step with the file.
struct CActEmotionViewer::Item {
    CEmotionLoader::ACTEMOTION_INFO info;
    std::unique_ptr<CzImageGIF> picture;
};

BEGIN_MESSAGE_MAP(CActEmotionViewer, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONUP()
ON_WM_KILLFOCUS()
ON_COMMAND(kActAddButton, OnAdd)
ON_COMMAND(kActPrevButton, OnPrevPage)
ON_COMMAND(kActNextButton, OnNextPage)
ON_COMMAND(kActDeleteButton, OnDelete)
ON_MESSAGE(WM_ACT_ADD_DISMISSED, OnAddDismissed)
END_MESSAGE_MAP()

CActEmotionViewer::CActEmotionViewer(CWnd* owner) : CSkinBaseWnd(owner), m_owner(owner) { }

CActEmotionViewer::~CActEmotionViewer()
{
    // The window has to go while the object is still a CActEmotionViewer: from the base destructor
    // the message map would no longer reach OnDestroy, which releases the tooltip and bitmaps.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    if (m_font) DeleteObject(m_font);
}

std::u16string CActEmotionViewer::DisplayName(const CEmotionLoader::ACTEMOTION_INFO& entry)
{
    return entry.text.empty() ? JoinedName(entry.tooltip1, entry.tooltip2) : entry.text;
}

BOOL CActEmotionViewer::CreatePicker(CWnd* owner)
{
    if (!RegisterPickerClass()) return FALSE;
    const HWND ownerWindow = owner ? owner->GetSafeHwnd() : nullptr;
    if (!CreateEx(WS_EX_TOOLWINDOW, kActEmotionViewerClass, u"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0, ownerWindow,
                  0))
        return FALSE;
    ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
    return TRUE;
}

int CActEmotionViewer::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    m_toolTip = std::make_unique<CToolTipCtrl>();
    // The cells' tips come from the picker's own tooltip, which every message is relayed to.
    if (m_toolTip->Create(this)) m_toolTip->Activate(TRUE);
    LOGFONTW lf{};
    // A negative height asks for characters 12 units high, rather than a line cell of that height.
    lf.lfHeight = -12;
    lf.lfWeight = 400;
    std::memcpy(lf.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
    m_font = CreateFontIndirectW(&lf);
    m_pageBackground[0] = SkinBitmap(u"IDW_WND_ACT_EMOTION_1.bmp");
    m_pageBackground[1] = SkinBitmap(u"IDW_WND_ACT_EMOTION_2.bmp");
    m_selected = SkinBitmap(u"Selected.bmp");
    RenewLabel();
    return 0;
}

void CActEmotionViewer::OnDestroy()
{
    DestroyDeleteButton();
    if (m_toolTip && m_toolTip->GetSafeHwnd()) m_toolTip->DestroyWindow();
    m_toolTip.reset();
    // The list holds references, so setting bitmap to null clears the members themselves and no
    // deleted handle stays behind in them.
    for (HBITMAP& bitmap : {std::ref(m_pageBackground[0]), std::ref(m_pageBackground[1]), std::ref(m_selected)}) {
        if (bitmap) DeleteObject(bitmap);
        bitmap = nullptr;
    }
    CSkinBaseWnd::OnDestroy();
}

BOOL CActEmotionViewer::PreTranslateMessage(MSG* msg)
{
    // Relayed ahead of the base class, which may consume the message; the tooltip needs the mouse
    // messages to time its tips.
    if (m_toolTip && m_toolTip->GetSafeHwnd()) m_toolTip->RelayEvent(msg);
    return CSkinBaseWnd::PreTranslateMessage(msg);
}

bool CActEmotionViewer::HasOwnName(const std::u16string& name) const
{
    return std::find(m_ownNames.begin(), m_ownNames.end(), name) != m_ownNames.end();
}

bool CActEmotionViewer::AddItem(const CEmotionLoader::ACTEMOTION_INFO& entry, bool tooltip)
{
    // The name is noted before the picture is loaded: an entry whose picture fails is not shown,
    // but its name still counts as taken for the add dialog.
    if (entry.section >= kFirstOwnActSection) {
        const std::u16string name = JoinedName(entry.tooltip1, entry.tooltip2);
        if (!HasOwnName(name)) m_ownNames.push_back(name);
    }
    auto picture = LoadPicture(entry.path);
    if (!picture) return false;
    auto item = std::make_unique<Item>();
    item->info = entry;
    item->picture = std::move(picture);
    m_items.push_back(std::move(item));
    Recount();
    const int index = Count() - 1;
    const int first = actpages::FirstIndex(m_page);
    // The 21st entry has index 20 and lies outside page 1 (0 to 19), so it gets no tool now;
    // RenewTooltips adds one when its page is turned to.
    if (tooltip && m_toolTip && index >= first && index < first + actpages::EntriesOnPage(Count(), m_page)) {
        const int slot = index - first;
        const RECT r = actpages::SlotRect(m_page, slot);
        const std::u16string name = DisplayName(entry);
        // Tool ids are slot + 1, because RenewTooltips deletes the ids from 1 to m_tools.
        m_toolTip->AddTool(this, name.c_str(), &r, static_cast<UINT_PTR>(slot + 1));
        m_tools = std::max(m_tools, slot + 1);
    }
    RenewLabel();
    if (m_hWnd) Invalidate(FALSE);
    return true;
}

void CActEmotionViewer::Recount()
{
    m_pages = actpages::PageCount(Count());
    // Deleting can empty the last page: with 21 entries on page 2, one delete leaves a single page
    // and m_page falls back to 1. PageCount gives at least 1, so the range is valid.
    m_page = std::clamp(m_page, 1, m_pages);
}

void CActEmotionViewer::RenewLabel()
{
    if (!m_hWnd) return;
    if (CWnd* label = GetDlgItem(kActPageLabel)) {
        const std::u16string text = plat::Utf8ToUtf16(std::to_string(m_page) + "/" + std::to_string(m_pages));
        label->SetWindowText(text.c_str());
    }
}

void CActEmotionViewer::RenewTooltips()
{
    if (!m_toolTip || !m_toolTip->GetSafeHwnd()) return;
    // A tool is tied to a rectangle and a fixed text, not to an entry, so the old ones must go
    // whenever the page or the entries change; otherwise a cell would show the tip of its former
    // entry.
    for (int id = 1; id <= m_tools; ++id) m_toolTip->DelTool(this, static_cast<UINT_PTR>(id));
    m_tools = 0;
    const int first = actpages::FirstIndex(m_page);
    const int shown = actpages::EntriesOnPage(Count(), m_page);
    for (int slot = 0; slot < shown; ++slot) {
        const RECT r = actpages::SlotRect(m_page, slot);
        const std::u16string name = DisplayName(m_items[static_cast<std::size_t>(first + slot)]->info);
        m_toolTip->AddTool(this, name.c_str(), &r, static_cast<UINT_PTR>(slot + 1));
    }
    m_tools = shown;
}

int CActEmotionViewer::EntryIndexOfSlot(int slot) const { return actpages::FirstIndex(m_page) + slot; }

int CActEmotionViewer::HitTest(CPoint point) const
{
    const int shown = actpages::EntriesOnPage(Count(), m_page);
    for (int slot = 0; slot < shown; ++slot) {
        const RECT r = actpages::SlotRect(m_page, slot);
        // The gaps belong to no cell: on page 1 slot 0 covers x 6 to 114 and slot 1 starts at 116,
        // so x = 115 gives -1.
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return slot;
    }
    return -1;
}

// ---- painting -----------------------------------------------------------------------------------

void CActEmotionViewer::DrawBackground(CDC* dc)
{
    if (!dc) return;
    // Without a bitmap for this page the base class paints the background instead.
    if (HBITMAP page = m_pageBackground[m_page == 1 ? 0 : 1]) {
        RECT rc{};
        GetClientRect(&rc);
        HDC mem = CreateCompatibleDC(dc->GetSafeHdc());
        HGDIOBJ old = SelectObject(mem, page);
        BitBlt(dc->GetSafeHdc(), 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
        // The old bitmap goes back in first, so that the page bitmap is free to be selected again
        // at the next paint and deleted in OnDestroy.
        SelectObject(mem, old);
        DeleteDC(mem);
    } else {
        CSkinBaseWnd::DrawBackground(dc);
    }
    const int shown = actpages::EntriesOnPage(Count(), m_page);
    // The entries are drawn over the fresh background at each paint, which is also what removes
    // the highlight of a cell no longer hovered.
    for (int slot = 0; slot < shown; ++slot) DrawItem(dc->GetSafeHdc(), slot, slot == m_hover);
}

void CActEmotionViewer::DrawItem(HDC dc, int slot, bool hovered)
{
    const int index = EntryIndexOfSlot(slot);
    if (index < 0 || index >= Count()) return;
    const Item& item = *m_items[static_cast<std::size_t>(index)];
    const RECT cell = actpages::SlotRect(m_page, slot);
    if (hovered && m_selected) {
        BITMAP bm{};
        GetObjectW(m_selected, sizeof(bm), &bm);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, m_selected);
        StretchBlt(dc, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, mem, 0, 0, bm.bmWidth,
                   bm.bmHeight, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    if (item.picture) item.picture->Draw(dc, cell.left + 5, cell.top + 4, kPictureSize, kPictureSize);
    HGDIOBJ oldFont = m_font ? SelectObject(dc, m_font) : nullptr;
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, kNameBackground);
    // The picture ends at 5 + 24 = 29, which leaves 6 pixels before the name.
    RECT text{cell.left + 35, cell.top + 5, cell.right, cell.top + 24};
    const std::u16string name = DisplayName(item.info);
    // DT_NOPREFIX keeps an "&" in a member's own text visible instead of turning it into an
    // underline; a name too long for the cell ends in dots.
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);
}

// ---- hover, choice and delete -----------------------------------------------------------------

void CActEmotionViewer::SetHover(int slot)
{
    // Mouse moves inside one cell stop here, without a repaint or any work on the delete button.
    if (slot == m_hover) return;
    const int old = m_hover;
    m_hover = slot;
    if (!m_hWnd) return;
    if (old >= 0) {
        // The rectangle is taken for the current page. The page turns change m_page before they
        // clear the hover, so they have to invalidate the whole window as well.
        const RECT r = actpages::SlotRect(m_page, old);
        InvalidateRect(&r, FALSE);
    }
    if (slot >= 0) {
        const RECT r = actpages::SlotRect(m_page, slot);
        InvalidateRect(&r, FALSE);
    }
    if (slot >= 0 && actpages::IsWideSlot(m_page, slot))
        ShowDeleteButton(slot);
    else
        DestroyDeleteButton();
}

void CActEmotionViewer::ShowDeleteButton(int slot)
{
    const int index = EntryIndexOfSlot(slot);
    // Only a member's own entries can go: the fixed ones and the resource manager's stay.
    if (index < 0 || index >= Count() || m_items[static_cast<std::size_t>(index)]->info.section < kFirstOwnActSection) {
        DestroyDeleteButton();
        return;
    }
    const RECT cell = actpages::SlotRect(m_page, slot);
    if (!m_deleteButton) {
        auto button = std::make_unique<SkinKit::CSkinButton>();
        const RECT r{0, 0, kDeleteSize, kDeleteSize};
        // The button becomes a member only once its window exists; after a failure m_deleteButton
        // stays empty and the next hover of such a cell tries again.
        if (!button->Create(u"", WS_CHILD, r, this, kActDeleteButton)) return;
        button->SetBitmaps(SkinBitmap(u"Close_N.bmp"), SkinBitmap(u"Close_H.bmp"), SkinBitmap(u"Close_S.bmp"),
                           SkinBitmap(u"Close_D.bmp"));
        button->SetToolTips(u"删除");
        m_deleteButton = std::move(button);
    }
    // One button is moved from cell to cell. It was made without WS_VISIBLE, so SWP_SHOWWINDOW
    // brings it up, and SWP_NOACTIVATE leaves the activation where it is.
    m_deleteButton->SetWindowPos(nullptr, cell.right - 14, cell.top + 7, kDeleteSize, kDeleteSize,
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CActEmotionViewer::DestroyDeleteButton()
{
    if (!m_deleteButton) return;
    if (m_deleteButton->GetSafeHwnd()) m_deleteButton->DestroyWindow();
    m_deleteButton.reset();
}

void CActEmotionViewer::OnMouseMove(UINT flags, CPoint point)
{
    // A leave request is used up by the WM_MOUSELEAVE it produces, so OnMouseLeave clears the flag
    // and the next move asks again.
    if (!m_trackingLeave) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_trackingLeave = TrackMouseEvent(&tme) != FALSE;
    }
    SetHover(HitTest(point));
    CSkinBaseWnd::OnMouseMove(flags, point);
}

void CActEmotionViewer::OnMouseLeave()
{
    m_trackingLeave = false;
    // The pointer may have gone onto the delete button, which lies inside the hovered cell.
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // The hover is kept in that case: clearing it would destroy the button under the pointer, and
    // OnDelete needs m_hover to know which entry is meant.
    if (HitTest(CPoint(cursor.x, cursor.y)) >= 0 && HitTest(CPoint(cursor.x, cursor.y)) == m_hover) return;
    SetHover(-1);
}

void CActEmotionViewer::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_hover >= 0) {
        const int index = EntryIndexOfSlot(m_hover);
        if (index >= 0 && index < Count() && m_owner && m_owner->GetSafeHwnd()) {
            const CEmotionLoader::ACTEMOTION_INFO& info = m_items[static_cast<std::size_t>(index)]->info;
            // The index counts through all pages: slot 3 of page 2 is entry 20 + 3 = 23.
            PickedRecord record{info.id, m_page, index, info.path, info.tooltip1, info.tooltip2};
            m_owner->SendMessage(WM_ACT_EMOTION_PICKED, reinterpret_cast<WPARAM>(&record), 0);
        }
        // The owner may have destroyed the picker's window while it handled the choice.
        if (!m_hWnd) return;
        DestroyDeleteButton();
        SetHover(-1);
    }
    CSkinBaseWnd::OnLButtonUp(flags, point);
}

void CActEmotionViewer::OnDelete()
{
    if (m_hover < 0) return;
    const int index = EntryIndexOfSlot(m_hover);
    if (index < 0 || index >= Count()) return;
    // A copy, because the item is erased below while its section and name are still needed.
    const CEmotionLoader::ACTEMOTION_INFO info = m_items[static_cast<std::size_t>(index)]->info;
    if (info.section < kFirstOwnActSection) return;
    // The file is changed first, so a refusal leaves the entries shown as they were.
    if (!actcatalog::RemoveEntry(actcatalog::CatalogPath(), info.section)) {
        actcatalog::ShowDamaged(m_hWnd, u"Msg");
        return;
    }
    // Built from the halves, not taken from DisplayName, which prefers the entry's text and might
    // not match what AddItem stored.
    const std::u16string name = JoinedName(info.tooltip1, info.tooltip2);
    m_ownNames.erase(std::remove(m_ownNames.begin(), m_ownNames.end(), name), m_ownNames.end());
    m_items.erase(m_items.begin() + index);
    // The later entries of the file moved one section down.
    for (auto& item : m_items) {
        // After section 18 is deleted, 19 becomes 18 and 17 stays, as RemoveEntry did in the file.
        // Without this the next delete would take out the wrong section. Entries with section 0
        // are never above it and keep their numbers.
        if (item->info.section > info.section) {
            --item->info.section;
            item->info.id = item->info.section;
        }
    }
    DestroyDeleteButton();
    m_hover = -1;
    // This comes before the tooltips and the label, since both read the page it may have changed.
    Recount();
    RenewTooltips();
    RenewLabel();
    Invalidate(FALSE);
}

// ---- pages, add and focus -------------------------------------------------------------------------

void CActEmotionViewer::OnPrevPage()
{
    // Clicking the button can take the focus off the picker's window, and only that window's loss
    // of focus runs OnKillFocus; taking it back lets a later click elsewhere hide the popup.
    SetFocus();
    if (m_page == 1) return;
    --m_page;
    SetHover(-1);
    RenewTooltips();
    Invalidate(FALSE);
    RenewLabel();
}

void CActEmotionViewer::OnNextPage()
{
    SetFocus();
    if (m_page >= m_pages) return;
    ++m_page;
    SetHover(-1);
    RenewTooltips();
    Invalidate(FALSE);
    RenewLabel();
}

void CActEmotionViewer::OnAdd()
{
    SetHover(-1);
    CAddAction dialog(this);
    // While this is set OnKillFocus ignores the focus going to the dialog, which would otherwise
    // hide the picker.
    m_addRunning = true;
    const int result = dialog.DoModal();
    m_addRunning = false;
    // Messages are still handled while the dialog runs, so the picker's window may be gone by now.
    if (!m_hWnd) return;
    // The run gave the activation back to the picker but not its focus: without the focus no
    // click elsewhere would take it away, and the picker would stay over the room for good.
    if (IsWindowVisible()) SetFocus();
    // New entries are appended, so after a result of 1 the last page is the one to show.
    if (result == 1 && m_page != m_pages) m_page = m_pages;
    RenewLabel();
    RenewTooltips();
    Invalidate(FALSE);
}

void CActEmotionViewer::Hide()
{
    ShowWindow(SW_HIDE);
    // Clears the highlight and the delete button, so that the popup does not come back with a
    // stale hover.
    SetHover(-1);
}

void CActEmotionViewer::OnKillFocus(CWnd* newFocus)
{
    CSkinBaseWnd::OnKillFocus(newFocus);
    // The focus moving to one of the picker's controls, or to its own add dialog, keeps it open.
    // A change of activation names no window: the one activated is where the focus goes.
    const HWND to = newFocus ? newFocus->GetSafeHwnd() : ::GetActiveWindow();
    // GetActiveWindow gives null when the active window belongs to another thread, and the picker
    // then hides. IsChild is false for the window itself, hence the separate test.
    if (m_addRunning || (to && (to == m_hWnd || ::IsChild(m_hWnd, to)))) return;
    Hide();
}

// With m_addRunning set OnKillFocus keeps the picker open, so when the dialog closes for loss of
// focus this message is what hides it.
LRESULT CActEmotionViewer::OnAddDismissed(WPARAM, LPARAM)
{
    Hide();
    return 0;
}
