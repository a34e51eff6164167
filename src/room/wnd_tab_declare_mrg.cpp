// The room management dialog's declaration page.
#include "room/wnd_tab_declare_mrg.h"

#include "app/config_values.h"
#include "chat/chat_markup.h"
#include "platform/base/random.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/msgbox.h"
#include "room/room_properties.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"

#include <cstring>

namespace {

// Shows the room's notice and welcome text in two edit boxes and writes them back into the room's
// properties record. LoadTexts undoes the chat escaping for display, and IsChanged compares
// against that same unescaped form. SaveTexts escapes and measures both texts before handing the
// record to SendStoredProperties, while ConfirmSave asks the member first. The record is fetched
// from the room on each use rather than kept, and without a room the page has nothing to load or
// save.
constexpr char16_t kNoticeTooLong[] = u"您的公告消息太长啦,200字符就够了!";
constexpr char16_t kWelcomeTooLong[] = u"您的欢迎消息太长啦,%d字符就够了!";
constexpr char16_t kSaveQuestion[] = u"您当前页面的设置已经更改,是否保存设置?";
constexpr char16_t kEmoticonMarker[] = u"@@";

std::u16string WelcomeTooLong(int most)
{
    const std::u16string format = kWelcomeTooLong;
    const std::size_t at = format.find(u"%d");
    const std::string number = std::to_string(most);
    // Resumes two characters past the marker, so 42 takes the exact place of "%d".
    return format.substr(0, at) + std::u16string(number.begin(), number.end()) + format.substr(at + 2);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndTabDeclareMrg, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CWndTabDeclareMrg::CWndTabDeclareMrg(CWndMainRoom* room) : CSkinBaseWnd(room), m_room(room) { }

CWndTabDeclareMrg::~CWndTabDeclareMrg()
{
    // The window goes before the font, because the boxes are still using the font until they are
    // destroyed.
    if (GetSafeHwnd()) DestroyWindow();
    if (m_font) DeleteObject(m_font);
}

int CWndTabDeclareMrg::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    m_noticeBox = GetDlgItem(kNoticeBox);
    m_welcomeBox = GetDlgItem(kWelcomeBox);
    if (!m_font) {
        LOGFONTW lf{};
        // The 36 rounds to the nearest whole before the division by 72: a reading of 96 gives
        // -(960 + 36) / 72 = -13. The minus sign asks for character height rather than cell
        // height.
        lf.lfHeight = -(10 * GetDeviceCaps(nullptr, LOGPIXELSY) + 36) / 72;  // 10 points
        lf.lfWeight = 400;
        std::memcpy(lf.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
        m_font = CreateFontIndirectW(&lf);
    }
    for (CWnd* box : {m_noticeBox, m_welcomeBox})
        if (box && m_font) box->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
    LoadTexts();
    return 0;
}

void CWndTabDeclareMrg::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    // The boxes died with the page, so these pointers must not outlive it; the other methods test
    // them for null.
    m_noticeBox = nullptr;
    m_welcomeBox = nullptr;
}

BOOL CWndTabDeclareMrg::PreTranslateMessage(MSG* msg)
{
    // Returning TRUE swallows Escape here, before the base class can act on it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    return CSkinBaseWnd::PreTranslateMessage(msg);
}

RoomPropertiesRecord* CWndTabDeclareMrg::Record() const
{
    return m_room ? &m_room->RoomControl().EditedProperties() : nullptr;
}

std::u16string CWndTabDeclareMrg::BoxText(UINT id) const
{
    // Any id other than the notice box's means the welcome box.
    const CWnd* box = id == kNoticeBox ? m_noticeBox : m_welcomeBox;
    return box && box->GetSafeHwnd() ? box->GetWindowText() : std::u16string();
}

void CWndTabDeclareMrg::LoadTexts()
{
    const RoomPropertiesRecord* record = Record();
    if (!record) return;
    if (m_noticeBox) m_noticeBox->SetWindowText(UndoChatHtmlEscape(record->text3).c_str());
    if (m_welcomeBox) m_welcomeBox->SetWindowText(UndoChatHtmlEscape(record->text4).c_str());
}

bool CWndTabDeclareMrg::IsChanged() const
{
    const RoomPropertiesRecord* record = Record();
    if (!record) return false;
    // Against the form the boxes show, so that an untouched escaped text is no change.
    return BoxText(kNoticeBox) != UndoChatHtmlEscape(record->text3) ||
           BoxText(kWelcomeBox) != UndoChatHtmlEscape(record->text4);
}

void CWndTabDeclareMrg::Refuse(UINT id, const std::u16string& text)
{
    MessageBoxW(GetSafeHwnd(), text.c_str(), g_szAppName, MB_OK);
    CWnd* box = id == kNoticeBox ? m_noticeBox : m_welcomeBox;
    if (!box || !box->GetSafeHwnd()) return;
    box->SetFocus();
    box->SendMessage(EM_SETSEL, 0, -1);
}

int CWndTabDeclareMrg::SaveTexts(bool tell)
{
    RoomPropertiesRecord* record = Record();
    if (!record || !IsChanged()) return 1;
    // BoxText returns an empty string for a missing box, which would differ from a filled record
    // and then overwrite it. This check keeps that from being saved.
    if (!m_noticeBox || !m_welcomeBox || !m_noticeBox->GetSafeHwnd() || !m_welcomeBox->GetSafeHwnd()) return 0;

    // One image key for both texts of this save.
    const std::string number = std::to_string(plat::Rand());
    const std::u16string key(number.begin(), number.end());

    const std::u16string notice = EscapeChatHtmlKeepMatchingImages(BoxText(kNoticeBox), key);
    // A total equal to the limit passes: four emoticon codes at 50 make 200, and one more
    // character is refused.
    if (GetTextLengthWithEmoticons(notice, kEmoticonMarker, kNoticeEmoticonWeight) > kNoticeMost) {
        Refuse(kNoticeBox, kNoticeTooLong);
        return 0;
    }
    record->text3 = notice;

    const std::u16string welcome = EscapeChatHtmlKeepMatchingImages(BoxText(kWelcomeBox), key);
    if (GetTextLengthWithEmoticons(welcome, kEmoticonMarker, kWelcomeEmoticonWeight) > kWelcomeMost) {
        Refuse(kWelcomeBox, WelcomeTooLong(kWelcomeMost));
        return 0;
    }
    record->text4 = welcome;

    // The unsent field tells which text did not fit. None means the sending failed for another
    // reason, and then no message is shown.
    if (SendStoredProperties(*record)) return 1;
    if (tell && record->unsent != RoomPropertiesText::None)
        ShowSkinnedMessage(this, TextTooLongMessage(record->unsent));
    return 0;
}

int CWndTabDeclareMrg::ConfirmSave()
{
    if (!IsChanged()) return 1;
    if (MessageBoxW(GetSafeHwnd(), kSaveQuestion, g_szAppName, MB_YESNO) == IDYES) return SaveTexts();
    // Declining puts the record's texts back in the boxes, so the dropped edits don't raise the
    // question again.
    LoadTexts();
    return 1;
}
