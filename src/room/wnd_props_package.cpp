// The props window.
#include "room/wnd_props_package.h"

#include "app/config_values.h"
#include "app/room_host.h"
#include "foundation/util/file_utils.h"
#include "platform/base/text.h"
#include "platform/respack/client_settings.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/web/variant.h"
#include "room/recent_receivers.h"
#include "room/room_links.h"
#include "room/wnd_message_box.h"
#include "session/client_application.h"
#include "session/user_object.h"

#include <cstring>
#include <string>

namespace {

constexpr char16_t kClassName[] = u"OrmaPropsPackage";
constexpr int kKindProp = 4;
// The highest count sent as typed: 9999999 goes out unchanged, 10000000 becomes 1 in
// HandlePropLink.
constexpr std::uint32_t kMostPieces = 9999999;

constexpr const char16_t* kQuantities[] = {u"1",   u"11",   u"38",   u"51",   u"99",   u"438",  u"510",  u"520",
                                           u"999", u"1314", u"3344", u"5151", u"5240", u"9999", u"99999"};

constexpr char16_t kBadPage[] = u"页面数据错误!";
constexpr char16_t kNoReceiver[] = u"请选择您要赠送道具的对象!";
constexpr char16_t kBadQuantity[] = u"对不起,请输入正确的数量!";
constexpr char16_t kTooFew[] = u"对不起,您的道具数量不够!";

bool RegisterPropsClass()
{
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    return AfxRegisterClass(&wc) != FALSE;
}

// Stops at the first null or at the capacity, so a field filled to its last character is read
// without running past its end.
std::u16string FieldText(const char16_t* field, std::size_t capacity)
{
    std::size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return std::u16string(field, n);
}

// Cuts blanks at both ends only: " 38 " gives "38", while "3 8" keeps its inner blank and then
// fails OnlyDigits. A text of blanks gives an empty one.
std::u16string Trimmed(const std::u16string& text)
{
    constexpr std::u16string_view blanks = u" \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::u16string::npos) return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A sign, a decimal point or a full-width digit is refused. An empty text passes, because the loop
// finds nothing to refuse.
bool OnlyDigits(const std::u16string& text)
{
    for (char16_t c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndPropsPackage, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_TIMER()
ON_MESSAGE(WM_WEB_NAVIGATE, OnWebNavigate)
ON_COMMAND(CWndPropsPackage::kUseButton, OnUse)
ON_COMMAND(CWndPropsPackage::kCloseButton, OnCloseButton)
END_MESSAGE_MAP()

CWndPropsPackage::CWndPropsPackage(IRoomHost* host) : m_host(host) { }

CWndPropsPackage::~CWndPropsPackage()
{
    // The window, and with it the combos that use the font, goes before the font is deleted.
    if (GetSafeHwnd()) DestroyWindow();
    if (m_comboFont) DeleteObject(m_comboFont);
}

BOOL CWndPropsPackage::Create()
{
    if (!RegisterPropsClass()) return FALSE;
    const HWND owner = m_owner ? m_owner->GetSafeHwnd() : nullptr;
    if (!CreateEx(0, kClassName, u"", WS_POPUP, 0, 0, 0, 0, owner, 0)) return FALSE;
    if (CWnd* main = AfxGetMainWnd()) SetFont(main->GetFont());
    return TRUE;
}

// Each -1 here makes CreateEx fail, and so Create returns FALSE. The browser and the own member
// are required; the button and the combos are skipped when the skin lacks them.
int CWndPropsPackage::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    if (!m_browser.Create(this, kBrowserId)) return -1;
    PlaceBrowser();
    const CUserObject* own = SessionOwnUser();
    if (!own) return -1;
    char query[128];
    // The buffer holds the longest query: 9 + 11 characters for the user id, 5 + 32 for the MD5 in
    // hex and 10 + 11 for the type make 78, plus the terminator.
    std::snprintf(query, sizeof query, "&nuserid=%d&pwd=%s&usertype=%d", own->userid,
                  Md5HexOfString(own->password).c_str(), static_cast<int>(g_clientSettings.userType));
    const std::u16string page =
        FieldText(g_clientSettings.propsPage, std::size(g_clientSettings.propsPage)) + plat::Utf8ToUtf16(query);
    m_browser.Navigate(page.c_str());

    if (CWnd* use = GetDlgItem(kUseButton)) {
        use->ShowWindow(SW_HIDE);
        use->EnableWindow(FALSE);
    }
    LOGFONTW lf{};
    // A negative height asks for characters 11 pixels high, not for a line cell of that height.
    lf.lfHeight = -11;
    lf.lfWeight = 400;
    // The size counts the terminator too: 7 characters of 2 bytes, 14 bytes in all.
    std::memcpy(lf.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
    // WM_SETFONT does not hand the font over to the combos, so the window keeps the handle and
    // deletes it in its destructor.
    m_comboFont = CreateFontIndirectW(&lf);
    for (UINT id : {kReceiverCombo, kQuantityCombo})
        if (CComboBox* combo = Combo(id)) combo->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_comboFont), TRUE);
    FillQuantities();
    return 0;
}

// Null when the control is missing or is not a combo box, and also before the window exists.
CComboBox* CWndPropsPackage::Combo(UINT id) const { return dynamic_cast<CComboBox*>(GetDlgItem(id)); }

void CWndPropsPackage::FillQuantities()
{
    CComboBox* quantities = Combo(kQuantityCombo);
    if (!quantities) return;
    quantities->ResetContent();
    for (const char16_t* q : kQuantities) quantities->AddString(q);
    // Selects "1", so a member who picks nothing gives a single piece.
    quantities->SetCurSel(0);
}

void CWndPropsPackage::PlaceBrowser()
{
    // Sizing can happen while the window is being created, before the pane exists.
    if (!m_browser.GetSafeHwnd()) return;
    // MoveWindow takes a width and a height, so the edges are subtracted: 270 - 10 = 260 wide and
    // 280 - 80 = 200 high, at (10, 80), whatever the window's size.
    m_browser.MoveWindow(kBrowserPlace.left, kBrowserPlace.top, kBrowserPlace.right - kBrowserPlace.left,
                         kBrowserPlace.bottom - kBrowserPlace.top);
}

void CWndPropsPackage::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    PlaceBrowser();
}

void CWndPropsPackage::OnDestroy()
{
    // The timer belongs to the window handle, so it is stopped while that handle is still valid.
    KillTimer(kBusyTimer);
    CSkinBaseWnd::OnDestroy();
    if (m_browser.GetSafeHwnd()) m_browser.DestroyWindow();
}

void CWndPropsPackage::OnLButtonDown(UINT flags, CPoint point)
{
    // The window has no caption: a press anywhere on its background moves it.
    if (!::IsZoomed(m_hWnd) && !::IsIconic(m_hWnd))
        SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

void CWndPropsPackage::OnTimer(UINT_PTR id)
{
    if (id == kBusyTimer) {
        // A window timer repeats until it is killed; this makes it fire once per send.
        KillTimer(kBusyTimer);
        m_busy = false;
        return;
    }
    CSkinBaseWnd::OnTimer(id);
}

void CWndPropsPackage::ClearBusy()
{
    // The answer may come when there is no window; then only the flag is cleared.
    if (GetSafeHwnd()) KillTimer(kBusyTimer);
    m_busy = false;
}

void CWndPropsPackage::OnUse() { }

// Hides the window without destroying it, so the page, the receivers and the chosen quantity are
// still there when it is shown again.
void CWndPropsPackage::OnCloseButton() { ShowWindow(SW_HIDE); }

// ---- receivers and the page -------------------------------------------------------------------

void CWndPropsPackage::AddRecentReceiver(std::int32_t userId, const std::u16string& nickname)
{
    recentreceivers::Add(Combo(kReceiverCombo), userId, nickname);
}

void CWndPropsPackage::RemoveRecentReceiver(std::int32_t userId)
{
    recentreceivers::Remove(Combo(kReceiverCombo), userId);
}

void CWndPropsPackage::RefreshPage()
{
    if (m_browser.GetSafeHwnd()) m_browser.GetContentBrowser().Refresh();
}

// ---- a clicked prop ----------------------------------------------------------------------------

LRESULT CWndPropsPackage::OnWebNavigate(WPARAM wParam, LPARAM lParam)
{
    if (m_busy) return 0;
    // The message carries the address as a VARIANT in lParam and a pointer to the cancel flag in
    // wParam. An address that is not a program link is left to the browser.
    const std::u16string url = VariantText(reinterpret_cast<const VARIANT*>(lParam));
    if (!roomlinks::IsProgramLink(url)) return 0;
    // The link is the window's, never a page to go to.
    if (BOOL* cancel = reinterpret_cast<BOOL*>(wParam)) *cancel = TRUE;
    HandlePropLink(url);
    return 0;
}

// The checks run in order: link, prop id, controls and session, receiver, quantity, owned count.
// The first that fails ends the call, so nothing is sent unless all of them pass.
void CWndPropsPackage::HandlePropLink(const std::u16string& url)
{
    roomlinks::PropsLink link;
    if (roomlinks::ReadPropsLink(url, &link) != roomlinks::PropsLinkKind::Read) {
        Tell(kBadPage);
        return;
    }
    // A prop id of 0 is dropped without a box, as is a click while a control, the room, the own
    // member or the host is missing.
    if (link.propId == 0) return;
    CComboBox* receivers = Combo(kReceiverCombo);
    CComboBox* quantities = Combo(kQuantityCombo);
    if (!receivers || !quantities || !m_room || !SessionOwnUser() || !m_host) return;

    // A negative index means that no receiver is selected.
    const int selected = receivers->GetCurSel();
    if (selected < 0) {
        Tell(kNoReceiver);
        return;
    }
    // The list shows names; the user id travels as the item's data.
    const auto receiverId = static_cast<std::int32_t>(receivers->GetItemData(selected));

    const std::u16string typed = Trimmed(quantities->GetWindowText());
    if (!OnlyDigits(typed)) {
        Tell(kBadQuantity);
        return;
    }
    // Too many digits for any count reads as 0, and so as 1 like every count out of range.
    std::uint32_t quantity = roomlinks::LeadingDecimal(typed);
    if (quantity == 0 || quantity > kMostPieces) quantity = 1;
    // Compared only when the link gives an owned count above 0: with 5 owned, 11 is refused and 5
    // is sent. It uses the corrected quantity, so an empty or oversized entry counts as 1.
    if (link.owned > 0 && link.owned < quantity) {
        Tell(kTooFew);
        return;
    }

    m_host->SendGift(receiverId, static_cast<int>(link.propId), static_cast<int>(quantity), static_cast<int>(m_roomId),
                     kKindProp);
    // The window may be gone after the frame's boxes.
    if (!GetSafeHwnd()) return;
    m_busy = true;
    SetTimer(kBusyTimer, kBusyMs);
}

// The box is modal: the call returns only after the member has closed it.
void CWndPropsPackage::Tell(const std::u16string& message)
{
    CWndMessageBox box(this);
    box.SetTexts(message, u"", u"");
    box.DoModal();
}
