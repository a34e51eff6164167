// The emoticon box: tab slots, page arithmetic, painting and the mouse.
#include "chat/emotion_gather_box.h"

#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char16_t* kClassName = u"OVEmotionViewerBOX 1.x";
constexpr int kTabPitch = 60;
constexpr int kFirstTabLeft = 2;
// Where the current page stands in the box.
constexpr int kPageLeft = 2;
constexpr int kPageTop = 30;
// The page bar: its texts and the ranges a press turns the page in.
constexpr int kBarHeight = 20;
constexpr int kCounterX = 175;
constexpr int kPreviousX = 235;
constexpr int kNextX = 285;
constexpr int kPreviousHitLeft = 206;
constexpr int kPreviousHitRight = 274;
constexpr int kNextHitLeft = 286;

constexpr COLORREF kBoxFrame = RGB(99, 105, 121);
constexpr COLORREF kBarText = RGB(25, 15, 86);
constexpr COLORREF kBarHotText = RGB(0, 0, 255);
constexpr COLORREF kTabFrame = RGB(152, 152, 152);
constexpr COLORREF kTabMark = RGB(248, 200, 89);
constexpr COLORREF kTabText = RGB(10, 10, 10);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The caller owns the font and must delete it. The structure starts zeroed, so the copied face
// name stays terminated.
HFONT MakeTahoma()
{
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::u16string face = u"Tahoma";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

void DrawTextAt(HDC dc, int x, int y, const std::u16string& text, COLORREF colour)
{
    SetTextColor(dc, colour);
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// The text holds only digits, a slash and perhaps a minus sign, so widening it char by char is
// exact; two ints need at most 24 bytes.
std::u16string Counter(int page, int pages)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d/%d", page, pages);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace

BEGIN_MESSAGE_MAP(CEmotionGatherBox, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CEmotionGatherBox::CEmotionGatherBox() = default;

// The window goes first: its OnDestroy still walks the slots to destroy the page windows, so the
// page objects must outlive that call. The font goes last.
CEmotionGatherBox::~CEmotionGatherBox()
{
    if (m_hWnd) DestroyWindow();
    for (Slot& slot : m_slots) slot.pages.clear();
    if (m_font) DeleteObject(m_font);
}

// The popup is created without WS_VISIBLE, so it stays hidden until something shows it.
BOOL CEmotionGatherBox::Create(CWnd* owner)
{
    if (!RegisterEmotionPickerClass(kClassName)) return FALSE;
    return CreateEx(WS_EX_TOOLWINDOW, kClassName, u"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, kWidth, kHeight,
                    owner ? owner->GetSafeHwnd() : nullptr, 0);
}

int CEmotionGatherBox::OnCreate(CREATESTRUCTW* cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

void CEmotionGatherBox::OnDestroy()
{
    // The pages are the box's: they go before it.
    m_current = nullptr;
    // Only the windows go here; the page objects stay in their slots until the destructor clears
    // them.
    for (Slot& slot : m_slots) {
        for (auto& page : slot.pages) {
            if (page && page->GetSafeHwnd()) page->DestroyWindow();
        }
    }
    CWnd::OnDestroy();
}

// Puts a category in a free slot, where id -1 marks a slot as free. kLastSlotCategory fits only
// the last slot and is refused when that is taken; another id takes the lowest free slot. An empty
// category gets no slot, so an occupied one starts with at least one page.
bool CEmotionGatherBox::AddCategory(int id, const std::u16string& name, int count)
{
    if (count <= 0) return false;
    int slot = -1;
    if (id == kLastSlotCategory) {
        if (m_slots[kSlots - 1].id == -1) slot = kSlots - 1;
    } else {
        for (int i = 0; i < kSlots && slot < 0; ++i) {
            if (m_slots[static_cast<size_t>(i)].id == -1) slot = i;
        }
    }
    if (slot < 0) return false;
    Slot& s = m_slots[static_cast<size_t>(slot)];
    s.id = id;
    s.name = name;
    s.count = count;
    // Rounds up: if a page held 10, 25 emoticons would need 2 + 1 = 3 pages.
    s.pageCount = count / PerPage() + (count % PerPage() ? 1 : 0);
    s.currentPage = 1;
    s.selected = false;
    ++m_categoryCount;
    return true;
}

// Gives each occupied slot its tab position and text width, which DrawBox reads, so it has to run
// after the categories are added. Free slots take no room: with slots 0 and 2 occupied, the tabs
// stand at 2 and 62. The press handler relies on the same pitch.
void CEmotionGatherBox::LayoutTabs()
{
    if (!m_font) m_font = MakeTahoma();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc ? SelectObject(dc, m_font) : nullptr;
    int left = kFirstTabLeft;
    for (Slot& slot : m_slots) {
        if (slot.id == -1) continue;
        SIZE size{};
        if (dc) GetTextExtentPoint32W(dc, slot.name.c_str(), static_cast<int>(slot.name.size()), &size);
        slot.nameWidth = size.cx;
        slot.left = left;
        left += kTabPitch;
    }
    if (dc) {
        // The font must be out of the DC before the DC is deleted, because m_font lives on for
        // painting.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
}

int CEmotionGatherBox::SlotOfCategory(int id) const
{
    for (int i = 0; i < kSlots; ++i) {
        if (m_slots[static_cast<size_t>(i)].id == id) return i;
    }
    return -1;
}

// Emoticons are numbered through slot 0, then the last slot, then those between. FirstIndexOfPage
// adds up counts in this same order, so the two must change together.
std::vector<int> CEmotionGatherBox::SlotsInEmotionOrder() const
{
    std::vector<int> order;
    auto take = [&](int i) {
        if (m_slots[static_cast<size_t>(i)].id != -1) order.push_back(i);
    };
    take(0);
    take(kSlots - 1);
    for (int i = 1; i < kSlots - 1; ++i) take(i);
    return order;
}

// Takes ownership; a page for a bad slot is freed on return. A page's number is its place in the
// list plus one, so pages must be added in order.
void CEmotionGatherBox::AddPage(int slot, std::unique_ptr<CEmotionViewer> page)
{
    if (slot < 0 || slot >= kSlots || !page) return;
    m_slots[static_cast<size_t>(slot)].pages.push_back(std::move(page));
}

// This is the number worked out from the emoticon count in AddCategory, not the number of pages
// added so far.
int CEmotionGatherBox::PageCount(int slot) const
{
    return slot >= 0 && slot < kSlots ? m_slots[static_cast<size_t>(slot)].pageCount : 0;
}

CEmotionViewer* CEmotionGatherBox::Page(int slot, int page) const
{
    if (slot < 0 || slot >= kSlots) return nullptr;
    const auto& pages = m_slots[static_cast<size_t>(slot)].pages;
    return page >= 1 && page <= static_cast<int>(pages.size()) ? pages[static_cast<size_t>(page - 1)].get() : nullptr;
}

int CEmotionGatherBox::EmotionCount(int slot) const
{
    return slot >= 0 && slot < kSlots ? m_slots[static_cast<size_t>(slot)].count : 0;
}

// The page count stays as it was, but the first index of slots later in the emoticon order drops
// by one.
void CEmotionGatherBox::LowerEmotionCount(int slot)
{
    if (slot < 0 || slot >= kSlots) return;
    int& count = m_slots[static_cast<size_t>(slot)].count;
    if (count > 0) --count;
}

// Returns the number, counted from 0 over all categories, of the first emoticon on the slot's
// current page. With 30 emoticons in slot 0, 5 in the last slot and 20 in slot 1, page 1 of slot 2
// starts at 30 + 5 + 20 = 55.
int CEmotionGatherBox::FirstIndexOfPage(int slot) const
{
    if (slot < 0 || slot >= kSlots) return 0;
    const int before = (m_slots[static_cast<size_t>(slot)].currentPage - 1) * PerPage();
    if (slot == 0) return before;
    int index = m_slots[0].count;
    if (slot == kSlots - 1) return index + before;
    index += m_slots[kSlots - 1].count;
    for (int i = 1; i < slot; ++i) index += m_slots[static_cast<size_t>(i)].count;
    return index + before;
}

// Maps a tab's place in the row to its slot by skipping free ones: with slots 0 and 2 occupied,
// tab 1 is slot 2. Returns -1 past the last tab.
int CEmotionGatherBox::OccupiedSlot(int n) const
{
    if (n < 0 || n >= m_categoryCount) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (m_slots[static_cast<size_t>(i)].id == -1) continue;
        if (n-- == 0) return i;
    }
    return -1;
}

CEmotionViewer* CEmotionGatherBox::CurrentPageOf(int slot) const
{
    if (slot < 0) return nullptr;
    return Page(slot, m_slots[static_cast<size_t>(slot)].currentPage);
}

// Selects the first tab at page 1 without showing anything; the page appears with the next paint.
// Call it once categories and pages are in, or m_current stays null until then.
void CEmotionGatherBox::SetReady()
{
    for (Slot& slot : m_slots) slot.selected = false;
    m_selected = OccupiedSlot(0);
    if (m_selected >= 0) {
        Slot& slot = m_slots[static_cast<size_t>(m_selected)];
        slot.selected = true;
        slot.currentPage = 1;
    }
    m_current = CurrentPageOf(m_selected);
}

// The page is hidden on its own, as it is a separate window. The capture may be held by the box or
// by a page, and is released only if one of them has it, so another window's capture is left
// alone.
void CEmotionGatherBox::HideBox()
{
    if (m_current && m_current->GetSafeHwnd()) m_current->ShowWindow(SW_HIDE);
    if (m_hWnd) ShowWindow(SW_HIDE);
    const HWND capture = ::GetCapture();
    bool ours = capture && capture == m_hWnd;
    for (const Slot& slot : m_slots) {
        for (const auto& page : slot.pages) ours = ours || (capture && page->GetSafeHwnd() == capture);
    }
    if (ours) ::ReleaseCapture();
}

void CEmotionGatherBox::PlacePage(CEmotionViewer* page)
{
    if (!page || !page->GetSafeHwnd()) return;
    POINT at{kPageLeft, kPageTop};
    // The page is positioned in screen coordinates, so the point is converted from the box's
    // client area.
    ClientToScreen(&at);
    ::SetWindowPos(page->GetSafeHwnd(), HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Hides the old page before the new one is placed. When the page is unchanged it is just placed
// again, which brings it back to the box's present position.
void CEmotionGatherBox::ShowCurrentPage()
{
    CEmotionViewer* next = CurrentPageOf(m_selected);
    if (m_current && m_current != next && m_current->GetSafeHwnd()) m_current->ShowWindow(SW_HIDE);
    m_current = next;
    PlacePage(m_current);
}

void CEmotionGatherBox::Turn(int step)
{
    if (m_selected < 0) return;
    Slot& slot = m_slots[static_cast<size_t>(m_selected)];
    // Held at both ends: on page 3 of 3 a step of 1 gives 3 again and nothing is redrawn. The
    // inner max keeps the clamp's range valid for a page count of 0.
    const int page = std::clamp(slot.currentPage + step, 1, std::max(1, slot.pageCount));
    if (page == slot.currentPage) return;
    slot.currentPage = page;
    if (slot.pageCount > 1) ShowCurrentPage();
    CRect client;
    GetClientRect(&client);
    CRect bar(client.left, client.bottom - kBarHeight - 2, client.right, client.bottom);
    InvalidateRect(&bar, FALSE);
}

// n is the tab's place in the row, not a slot number. The slot's current page is kept, so a tab
// reopens where it was left.
void CEmotionGatherBox::SelectTab(int n)
{
    const int slot = OccupiedSlot(n);
    if (slot < 0) return;
    for (Slot& s : m_slots) s.selected = false;
    m_slots[static_cast<size_t>(slot)].selected = true;
    m_selected = slot;
    ShowCurrentPage();
    // The tab row and the page bar's counter both follow the new tab.
    Invalidate(FALSE);
}

void CEmotionGatherBox::DrawBox(HDC dc)
{
    if (!m_font) m_font = MakeTahoma();
    CRect client;
    GetClientRect(&client);
    const int T = client.top;
    const int B = client.bottom;
    FillSolidRect(dc, &client, kWhite);
    HBRUSH frame = CreateSolidBrush(kBoxFrame);
    FrameRect(dc, &client, frame);
    DeleteObject(frame);

    HGDIOBJ oldFont = SelectObject(dc, m_font);
    SetBkMode(dc, TRANSPARENT);
    if (m_selected >= 0) {
        const Slot& slot = m_slots[static_cast<size_t>(m_selected)];
        DrawTextAt(dc, kCounterX, B - kBarHeight, Counter(slot.currentPage, slot.pageCount), kBarText);
    }
    DrawTextAt(dc, kPreviousX, B - kBarHeight, u"上一页", m_barHot == BarHot::Previous ? kBarHotText : kBarText);
    DrawTextAt(dc, kNextX, B - kBarHeight, u"下一页", m_barHot == BarHot::Next ? kBarHotText : kBarText);

    int drawn = 0;
    for (const Slot& slot : m_slots) {
        if (drawn >= m_categoryCount) break;
        if (slot.id == -1) continue;
        ++drawn;
        if (slot.selected) {
            CRect tab(slot.left, T + 5, slot.left + 58, T + 30);
            HBRUSH tabFrame = CreateSolidBrush(kTabFrame);
            FrameRect(dc, &tab, tabFrame);
            DeleteObject(tabFrame);
            const RECT mark{slot.left + 2, T + 5, slot.left + 55, T + 10};
            FillSolidRect(dc, &mark, kTabMark);
        }
        // Centres the name in its 60 pixel pitch: a name 24 wide starts 18 pixels from the tab's
        // left edge.
        DrawTextAt(dc, slot.left + (kTabPitch - slot.nameWidth) / 2, T + 10, slot.name, kTabText);
    }
    // The DC must let go of m_font, which the destructor later deletes.
    SelectObject(dc, oldFont);
    // The white line under the tabs opens the selected tab into the page.
    const RECT line{client.left + 3, T + 29, client.right - 3, T + 32};
    FillSolidRect(dc, &line, kWhite);
}

void CEmotionGatherBox::OnPaint()
{
    CPaintDC dc(this);
    DrawBox(dc);
    // Placing the page on each paint is what first shows it after SetReady, and again after
    // HideBox has hidden it.
    ShowCurrentPage();
}

// DrawBox fills the whole client area, so erasing first would only cause flicker.
BOOL CEmotionGatherBox::OnEraseBkgnd(CDC*) { return TRUE; }

void CEmotionGatherBox::OnLButtonDown(UINT flags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    // A press outside the client area arrives only while the box holds the capture; it closes the
    // box.
    if (!client.PtInRect(point)) {
        HideBox();
        return;
    }
    if (point.y > client.bottom - kBarHeight && point.y < client.bottom) {
        // Presses between the two ranges, x from 275 to 285, turn nothing.
        if (point.x >= kPreviousHitLeft && point.x <= kPreviousHitRight)
            Turn(-1);
        else if (point.x >= kNextHitLeft)
            Turn(1);
        return;
    }
    if (point.y > client.top + 5 && point.y < client.top + 25 && point.x >= 3) {
        // Tabs are 60 apart from x = 2: x = 61 gives 59 / 60 = 0, x = 62 gives tab 1. The test for
        // x >= 3 keeps the difference positive, and SelectTab ignores a place past the last tab.
        SelectTab((point.x - kFirstTabLeft) / kTabPitch);
        return;
    }
    CWnd::OnLButtonDown(flags, point);
}

void CEmotionGatherBox::OnMouseMove(UINT flags, CPoint point)
{
    // A leave request is good for one WM_MOUSELEAVE, so it is made once per visit and the flag is
    // set again in OnMouseLeave.
    if (m_trackMouse) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_trackMouse = false;
    }
    CRect client;
    GetClientRect(&client);
    if (point.x > client.left + 2 && point.x < client.right - 2 && point.y > client.top + kPageTop &&
        point.y < client.bottom - kBarHeight) {
        // The page takes the pointer from here; it gives the capture back when the pointer leaves.
        if (m_current && m_current->GetSafeHwnd() && m_current->IsWindowVisible()) {
            ::ReleaseCapture();
            m_current->SetCapture();
        }
    }
    // These ranges match those in OnLButtonDown, so the label that lights up is the one a press
    // would act on.
    BarHot hot = BarHot::None;
    if (point.y > client.bottom - kBarHeight && point.y < client.bottom) {
        if (point.x >= kPreviousHitLeft && point.x <= kPreviousHitRight)
            hot = BarHot::Previous;
        else if (point.x >= kNextHitLeft)
            hot = BarHot::Next;
    }
    // Repaints only on a change, and only the bar, so plain pointer movement costs no drawing.
    if (hot != m_barHot) {
        m_barHot = hot;
        CRect bar(client.left, client.bottom - kBarHeight - 2, client.right, client.bottom);
        InvalidateRect(&bar, FALSE);
    }
    CWnd::OnMouseMove(flags, point);
}

void CEmotionGatherBox::OnMouseLeave() { m_trackMouse = true; }
