/*
 * Lets the member send gifts from a web page to a receiver chosen in one combo, in a quantity
 * picked or typed in another. OnCreate loads the page from the program's own folder and fills the
 * quantities, while receivers come from outside through AddRecentReceiver and
 * RemoveRecentReceiver. A click in the page arrives as a navigation in OnWebNavigate, which
 * cancels program links and passes the gift id on to SendPresent. SendPresent reads both combos,
 * looks up the gift's kind and either asks the room host to send it or runs the cheque dialog.
 */
#include "room/wnd_room_present.h"

#include "app/room_host.h"
#include "chat/chat_lines.h"
#include "chat/chat_window.h"
#include "foundation/socket/refptr.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/web/variant.h"
#include "room/recent_receivers.h"
#include "room/room_links.h"
#include "room/wnd_check.h"
#include "room/wnd_main_room.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "skinui/web/wnd_web_browser.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr UINT kDropFiles = 0x0233;
// A private message of the program's other windows that the panel never acts upon.
constexpr UINT kConsumedPrivate = 0x0700;
// The range from WM_KEYFIRST up to here takes in WM_KEYUP and WM_CHAR besides WM_KEYDOWN, so each
// of them counts as an Enter message when its wParam is VK_RETURN.
constexpr UINT kLastKeyMessage = 0x0109;

// SendPresent reads the combo's text and not its index, so entries may be added or reordered as
// long as each is a decimal number within kMaxQuantity. The first one is preselected.
constexpr const char16_t* kQuantities[] = {u"1",   u"11",   u"38",   u"51",   u"99",   u"438",  u"510",  u"520",
                                           u"999", u"1314", u"3344", u"5151", u"5240", u"9999", u"99999"};

// The Enter filter's state, shared by every gift panel of the process (there is one room at a
// time): when the first Enter of the current pair came, and how many Enter messages came.
DWORD g_enterTick = 0;
int g_enterCount = 0;

HFONT MakeComboFont()
{
    // The structure starts zeroed, so the face name stays terminated after its six copied
    // characters. The caller owns the returned font.
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    const std::u16string_view face = u"Tahoma";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndRoomPresent, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_MESSAGE(WM_WEB_NAVIGATE, OnWebNavigate)
ON_COMMAND_RANGE(CWndRoomPresent::kFirstButton, CWndRoomPresent::kLastButton, OnButton)
END_MESSAGE_MAP()

CWndRoomPresent::CWndRoomPresent(IRoomHost* host) : m_host(host) { }

CWndRoomPresent::~CWndRoomPresent()
{
    // Destroying the window here, while this object is still whole, lets OnDestroy release the
    // browser pane. The font goes last, when the combos that use it are gone.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    if (m_comboFont) DeleteObject(m_comboFont);
}

BOOL CWndRoomPresent::Create(CWnd* parent, UINT id)
{
    RECT none{};
    return CSkinBaseWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, none,
                                parent, id);
}

int CWndRoomPresent::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    m_browser = CreateWebBrowserPane(this, kBrowserPlace, kBrowserId);
    // A result of -1 makes the creation of the window fail, so the panel does not exist without
    // its page.
    if (!m_browser) return -1;
    // A file dropped on the page would open it in place of the catalogue.
    if (CWebBrowser2* application = m_browser->GetContentBrowser().GetApplication())
        application->put_RegisterAsDropTarget(FALSE);
    m_browser->Navigate((plat::ModuleFolderW() + u"\\resource" + u"\\gift\\gift.html").c_str());

    for (UINT id = kFirstButton; id <= kLastButton; ++id) {
        if (CWnd* button = GetDlgItem(id)) {
            button->EnableWindow(FALSE);
            button->ShowWindow(SW_HIDE);
        }
    }
    // WM_SETFONT does not hand over ownership: the font has to outlive both combos and is deleted
    // in the destructor.
    m_comboFont = MakeComboFont();
    for (UINT id : {kReceiverCombo, kQuantityCombo})
        if (CWnd* combo = GetDlgItem(id)) combo->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_comboFont), TRUE);
    if (auto* quantities = dynamic_cast<CComboBox*>(GetDlgItem(kQuantityCombo))) {
        quantities->ResetContent();
        for (const char16_t* text : kQuantities) quantities->AddString(text);
        quantities->SetCurSel(0);
    }
    return 0;
}

void CWndRoomPresent::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    // A size message may come while no pane exists. The pane keeps its place at (1, 31) with 208
    // by 134 pixels, whatever size the panel gets.
    if (m_browser && m_browser->GetSafeHwnd())
        m_browser->MoveWindow(kBrowserPlace.left, kBrowserPlace.top, kBrowserPlace.right - kBrowserPlace.left,
                              kBrowserPlace.bottom - kBrowserPlace.top);
}

void CWndRoomPresent::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    if (m_browser && m_browser->GetSafeHwnd()) m_browser->DestroyWindow();
    // Browser() returns null from here on.
    m_browser.reset();
}

void CWndRoomPresent::OnButton(UINT) { }

BOOL CWndRoomPresent::PreTranslateMessage(MSG* msg)
{
    if (msg->message == kDropFiles || msg->message == kConsumedPrivate) return TRUE;
    // The page hands an Enter on as a second key message right after the first: of each pair of
    // Enter messages, the second is dropped when it follows the first within kEnterEchoMs.
    if (msg->message >= WM_KEYFIRST && msg->message <= kLastKeyMessage && msg->wParam == VK_RETURN) {
        const DWORD now = GetTickCount();
        // Zero means that no pair is open. An Enter at tick 5000 opens one; a second at 5120 comes
        // 120 ms later, below 300, and is dropped, while one at 5400 would pass. Either way the
        // pair is closed.
        if (g_enterTick == 0) g_enterTick = now;
        if (++g_enterCount % 2 == 0) {
            g_enterCount = 0;
            // The unsigned subtraction stays right when the tick counter wraps around to 0 between
            // the two messages.
            const bool echo = now - g_enterTick < kEnterEchoMs;
            // Every pair is timed from its own first Enter: a slow pair must not leave its
            // start behind for all the pairs after it.
            g_enterTick = 0;
            if (echo) return TRUE;
        }
    }
    return CSkinBaseWnd::PreTranslateMessage(msg);
}

// wParam points to the navigation's cancel flag and lParam to its address. Other addresses are
// left alone; a program link is cancelled even when it names no gift, so that it cannot replace
// the page.
LRESULT CWndRoomPresent::OnWebNavigate(WPARAM wParam, LPARAM lParam)
{
    const std::u16string url = VariantText(reinterpret_cast<const VARIANT*>(lParam));
    if (!roomlinks::IsProgramLink(url)) return 0;
    if (BOOL* cancel = reinterpret_cast<BOOL*>(wParam)) *cancel = TRUE;
    const std::uint32_t giftId = roomlinks::GiftIdOfLink(url);
    if (giftId != 0) SendPresent(giftId);
    return 0;
}

std::int32_t CWndRoomPresent::QuantityOfText(std::u16string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t')) ++start;
    const std::uint32_t value = roomlinks::LeadingDecimal(text.substr(start));
    // The range is checked while the value is still unsigned, so the cast below cannot give a
    // negative number: 9999999 passes, 10000000 becomes 1.
    if (value == 0 || value > static_cast<std::uint32_t>(kMaxQuantity)) return 1;
    return static_cast<std::int32_t>(value);
}

// Only a missing receiver is reported to the member. A missing room, resource pack or host and an
// unknown gift end the call without a message.
void CWndRoomPresent::SendPresent(std::uint32_t giftId)
{
    auto* receivers = dynamic_cast<CComboBox*>(GetDlgItem(kReceiverCombo));
    const int selection = receivers ? receivers->GetCurSel() : -1;
    if (selection < 0) {
        ShowLine(u"<font color=green>请选择赠送用户!</font>");
        return;
    }
    // Item data is an unsigned, pointer-sized value; the cast to 32 bits brings back the negative
    // ids.
    const auto receiverId = static_cast<std::int32_t>(receivers->GetItemData(selection));
    // -1 and -2 stand for the room as a whole (treats), put there by others.
    if (receiverId <= 0 && receiverId != -1 && receiverId != -2) {
        ShowLine(u"请选择赠送用户!");
        return;
    }
    CWndMainRoom* room = Room();
    CClientRoomObject* record = room ? room->RoomObject() : nullptr;
    IResourceMrg* resources = g_pResourceMrg.load();
    if (!record || !resources || !m_host) return;
    int kind = 0;
    if (!resources->GetGiftKind(kind, static_cast<int>(giftId)) || kind < 1 || kind > 6) return;
    // Kind 5 is the cheque. The other kinds go out at once, with the quantity taken from the
    // combo's text, so a typed number counts too.
    if (kind != 5) {
        std::u16string typed;
        if (CWnd* quantities = GetDlgItem(kQuantityCombo)) typed = quantities->GetWindowText();
        m_host->SendGift(receiverId, static_cast<int>(giftId), QuantityOfText(typed), static_cast<int>(room->RoomId()),
                         kind);
        return;
    }
    // The cheque needs a receiver found in the room's user list. The reference held here keeps his
    // record alive until the modal dialog has returned, even if he leaves meanwhile.
    CRefPtr<CUserObject> receiver = record->GetUser(receiverId);
    if (!receiver) return;
    GiftInfoRecord info;
    if (!resources->GetHintTemplate(info, static_cast<int>(giftId))) return;
    CWndCheck cheque(room, m_host, receiver, info);
    cheque.DoModal();
}

void CWndRoomPresent::AddRecentReceiver(std::int32_t userId, const std::u16string& nickname)
{
    // An empty nickname is replaced by the id's digits, so that the entry is never blank.
    recentreceivers::Add(dynamic_cast<CComboBox*>(GetDlgItem(kReceiverCombo)), userId,
                         nickname.empty() ? plat::Utf8ToUtf16(std::to_string(userId)) : nickname);
}

void CWndRoomPresent::RemoveRecentReceiver(std::int32_t userId)
{
    recentreceivers::Remove(dynamic_cast<CComboBox*>(GetDlgItem(kReceiverCombo)), userId);
}

// Null when the parent is not a main room window; both callers test for that.
CWndMainRoom* CWndRoomPresent::Room() const { return dynamic_cast<CWndMainRoom*>(GetParent()); }

void CWndRoomPresent::ShowLine(const std::u16string& html)
{
    CWndMainRoom* room = Room();
    if (CWndChatWindow* chat = room ? room->ChatWindow() : nullptr)
        chat->AppendChatLine(html, GetSafeHwnd(), chatlines::kChatLine, chatlines::kPrivatePane);
}
