// The horn composer: its edit and buttons, the emoticon box, the colour and the send.
#include "room/wnd_horn.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "chat/chat_edit_ctrl.h"
#include "chat/chat_html.h"
#include "chat/chat_input_text.h"
#include "chat/chat_lines.h"
#include "chat/chat_markup.h"
#include "chat/chat_send_rules.h"
#include "chat/chat_window.h"
#include "chat/emotion_gather_box.h"
#include "chat/emotion_picker.h"
#include "platform/base/clock.h"
#include "platform/base/ini.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/choose_color.h"
#include "platform/ui/controls/richedit.h"
#include "room/compose_edit.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr char16_t kTooMuch[] = u"您发送的文字或表情太多!";

// The horn's own test for emoticons in its text: an opening "{!" with a closing "!}" and a "-"
// somewhere after it, in either order (looser than the chat bar's, which wants them in order).
bool HornTextHasCode(std::u16string_view text)
{
    const std::size_t open = text.find(u"{!");
    if (open == std::u16string_view::npos) return false;
    return text.find(u"!}", open + 2) != std::u16string_view::npos &&
           text.find(u'-', open + 2) != std::u16string_view::npos;
}

// A line's weighted length (each emoticon counts 80) and its emoticons.
constexpr int kMaxWeightedLength = 450;
constexpr int kMaxPictures = 5;

// Rights of the member's level: the time stamp on a room broadcast, a free horn.
constexpr int kRightTimeStamp = 75;
constexpr int kRightFreeHorn = 23;

// Presses this close to the top edge drag the window.
constexpr int kCaptionHeight = 24;

// How far left the room broadcast's buttons sit of their places in the skin.
constexpr int kEmotionShift = 60;
constexpr int kSendShift = 40;
constexpr int kCancelShift = 20;

std::u16string Decimal(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

bool Granted(int level, int right)
{
    int value = 0;
    return CheckUserRight(level, 0, right, &value) && value != 0;
}

std::tm LocalNow()
{
    const std::time_t now = static_cast<std::time_t>(plat_time(nullptr));
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The child's rectangle in the parent's client coordinates.
RECT PlaceInParent(CWnd* parent, CWnd* child)
{
    RECT r{};
    child->GetWindowRect(&r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(parent->GetSafeHwnd(), &a);
    ::ScreenToClient(parent->GetSafeHwnd(), &b);
    return RECT{a.x, a.y, b.x, b.y};
}

void MoveLeft(CWnd* parent, CWnd* child, int by)
{
    const RECT r = PlaceInParent(parent, child);
    child->MoveWindow(r.left - by, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndHorn, CRoomDialog)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_COMMAND(CWndHorn::kEmotionButton, OnEmotion)
ON_COMMAND(CWndHorn::kColourButton, OnColour)
ON_COMMAND(CWndHorn::kSendButton, OnSend)
ON_MESSAGE(WM_EMOTION_PICKED, OnEmotionPicked)
ON_MESSAGE(SkinKit::WM_CAN_MOVE_CHILD, OnCanMoveChild)
END_MESSAGE_MAP()

CWndHorn::CWndHorn(CWndMainRoom* room) : CRoomDialog(room, 1124, {kDialogCloseButton, kCancelButton}), m_room(room) { }

CWndHorn::~CWndHorn()
{
    DestroyParts();
    if (m_editFont) DeleteObject(m_editFont);
}

int CWndHorn::OnCreate(CREATESTRUCTW* cs)
{
    m_colour = 0;
    m_shifted = false;
    if (CRoomDialog::OnCreate(cs) == -1) return -1;
    m_emotionButton = GetDlgItem(kEmotionButton);
    m_edit = CreateComposeEdit(this, kEditId, m_editFont);
    if (!m_edit) return -1;
    // The skin laid the buttons out before this handler ran: the room broadcast's layout now.
    RECT client{};
    GetClientRect(&client);
    OnSize(0, client.right, client.bottom);
    return 0;
}

void CWndHorn::OnSize(UINT type, int cx, int cy)
{
    CRoomDialog::OnSize(type, cx, cy);
    m_emotionButton = GetDlgItem(kEmotionButton);
    m_colourButton = GetDlgItem(kColourButton);
    m_sendButton = GetDlgItem(kSendButton);
    m_cancelButton = GetDlgItem(kCancelButton);
    if (m_mode != kRoomBroadcast || m_shifted) return;
    if (!m_emotionButton || !m_colourButton || !m_sendButton || !m_cancelButton) return;
    // A room broadcast has no colour: its button goes and the others close up, once.
    m_colourButton->EnableWindow(FALSE);
    m_colourButton->ShowWindow(SW_HIDE);
    MoveLeft(this, m_emotionButton, kEmotionShift);
    MoveLeft(this, m_sendButton, kSendShift);
    MoveLeft(this, m_cancelButton, kCancelShift);
    m_shifted = true;
}

LRESULT CWndHorn::OnCanMoveChild(WPARAM wParam, LPARAM lParam)
{
    // The skin's layout would put the moved buttons back at every size message.
    const auto control = reinterpret_cast<HWND>(lParam);
    if (m_shifted && control) {
        for (CWnd* moved : {m_emotionButton, m_sendButton, m_cancelButton}) {
            if (moved && moved->GetSafeHwnd() == control) return 0;
        }
    }
    return CRoomDialog::OnCanMoveChild(wParam, lParam);
}

void CWndHorn::OnDestroy()
{
    DestroyParts();
    CRoomDialog::OnDestroy();
}

void CWndHorn::DestroyParts()
{
    // The box is owned by this window and goes with it; it is built again for the next run.
    if (m_emotionBox && m_emotionBox->GetSafeHwnd()) m_emotionBox->DestroyWindow();
    m_emotionBox.reset();
    if (m_edit && m_edit->GetSafeHwnd()) m_edit->DestroyWindow();
    m_edit.reset();
    m_emotionButton = m_colourButton = m_sendButton = m_cancelButton = nullptr;
}

// ---- emoticons -----------------------------------------------------------------------------------

void CWndHorn::OnEmotion()
{
    if (!m_edit || !m_emotionButton) return;
    if (!m_emotionBox) {
        auto box = std::make_unique<CEmotionGatherBox>();
        const EmotionPickerBuild built = BuildEmotionPicker(*box, this, m_edit.get());
        if (built == EmotionPickerBuild::NoWindow) return;
        m_emotionBox = std::move(box);
        if (built == EmotionPickerBuild::NoCatalogue) return;
    }
    if (!m_emotionBox->GetSafeHwnd()) return;
    // Above the button, its left edge at the button's, kept on the screen's top.
    RECT button{};
    m_emotionButton->GetWindowRect(&button);
    RECT box{};
    m_emotionBox->GetWindowRect(&box);
    const int height = box.bottom - box.top;
    const int top = std::max<int>(0, button.top - height);
    m_emotionBox->SetWindowPos(nullptr, button.left, top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_emotionBox->SetCapture();
}

LRESULT CWndHorn::OnEmotionPicked(WPARAM wParam, LPARAM)
{
    return TakeEmotionPicked(m_emotionBox.get(), m_edit.get(), wParam);
}

// ---- the colour ----------------------------------------------------------------------------------

void CWndHorn::OnColour()
{
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = GetSafeHwnd();
    choose.rgbResult = 0;
    choose.Flags = CC_RGBINIT;
    // A cancelled dialog leaves black, which counts as no colour.
    ChooseColorW(&choose);
    m_colour = choose.rgbResult;
    if (!m_edit || !m_edit->GetSafeHwnd()) return;
    CHARFORMATW cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR;
    cf.dwEffects = 0;
    cf.crTextColor = m_colour;
    m_edit->SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
}

// ---- the send ------------------------------------------------------------------------------------

bool CWndHorn::StillMuted(std::uint32_t roomId, std::int32_t userId) const
{
    const std::u16string file = chatsend::UserSettingsFile();
    const std::u16string section = chatsend::RoomUserSection(roomId, userId);
    const auto fbd = static_cast<INT>(GetPrivateProfileIntW(section.c_str(), u"fbd", 0, file.c_str()));
    if (fbd != 1) return false;
    const auto fbtime = static_cast<INT>(GetPrivateProfileIntW(section.c_str(), u"fbtime", 0, file.c_str()));
    const auto fbroom = static_cast<INT>(GetPrivateProfileIntW(section.c_str(), u"fbroom", 0, file.c_str()));
    if (plat_time(nullptr) - fbtime > chatsend::kMuteSeconds) {
        WritePrivateProfileStringW(section.c_str(), u"fbd", u"0", file.c_str());
        return false;
    }
    // A room broadcast still goes out of another room than the one where the mute was given.
    if (m_mode == kRoomBroadcast && static_cast<std::uint32_t>(fbroom) != roomId) return false;
    return true;
}

void CWndHorn::ShowTooMuch()
{
    CWndMessageBox box(this);
    box.SetTexts(kTooMuch, u"", u"");
    box.DoModal();
}

void CWndHorn::AppendLine(const std::u16string& line)
{
    CWndChatWindow* chat = m_room ? m_room->ChatWindow() : nullptr;
    if (chat && chat->GetSafeHwnd())
        chat->AppendChatLine(line, GetSafeHwnd(), chatlines::kSystemLine, chatlines::kPrivatePane);
}

void CWndHorn::OnSend()
{
    CUserObject* own = m_room ? m_room->OwnUser() : nullptr;
    CClientRoomObject* room = m_room ? m_room->RoomObject() : nullptr;
    if (!own || !room || !m_edit || !m_edit->GetSafeHwnd()) return;
    const std::uint32_t roomId = m_room->RoomId();
    if (StillMuted(roomId, own->userid)) {
        AppendLine(chatsend::kStillMuted);
        return;
    }
    const std::int32_t number = plat::Rand();
    if (m_edit->ReplaceEmotionsWithCodes(Decimal(number)) > kMaxPictures) {
        m_edit->ClearAll();
        ShowTooMuch();
        return;
    }
    const std::u16string text = chatinput::Trim(m_edit->GetWindowText());
    if (text.empty() && !RichEditHasObjects(m_edit.get())) {
        m_edit->SetFocus();
        return;
    }
    if (GetTextLengthWithEmoticons(text, u"@@", 80) > kMaxWeightedLength) {
        m_edit->ClearAll();
        ShowTooMuch();
        return;
    }

    std::u16string line;
    std::uint16_t kind = 0;
    std::uint32_t cost = 0;
    if (m_mode == kRoomBroadcast) {
        kind = 3;
        line = u"{" + Decimal(own->userid) + u"," + own->nickname + u"}" + text;
        if (Granted(own->level, kRightTimeStamp)) line = chatinput::WithTimeStamp(line, LocalNow());
    } else if (m_mode == kSiteWideHorn) {
        kind = 4;
        if (!Granted(own->level, kRightFreeHorn)) {
            const bool emoticons =
                HornTextHasCode(text) || GetTextLengthWithEmoticons(text, u"@@", 10) != static_cast<int>(text.size());
            cost = (m_colour != 0 || emoticons) ? kRichHornCost : kHornCost;
            if (own->money < 0 || static_cast<std::uint32_t>(own->money) < cost) {
                AppendLine(GetBalanceTooLowText());
                return;
            }
        }
        line = u"{" + Decimal(own->userid) + u"," + own->nickname + u"," + Decimal(m_colour) + u"}" + text;
    } else {
        return;
    }
    CClientInputMsg* requests = g_pClientApp ? g_pClientApp->InputMsg() : nullptr;
    if (!requests) return;
    requests->SendChatMessage(roomId, kind, 0, line, cost, static_cast<std::uint32_t>(number));
    FinishRun();
}

void CWndHorn::FinishRun()
{
    m_lastText.clear();
    m_edit->ClearAll();
    m_edit->SetFocus();
    if (IsModal()) EndDialog(1);
    // The edit goes with the run; the next creation makes it again.
    DestroyParts();
}

void CWndHorn::OnLButtonDown(UINT flags, CPoint point)
{
    if (point.y < kCaptionHeight) SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(point.x, point.y));
    CRoomDialog::OnLButtonDown(flags, point);
}
