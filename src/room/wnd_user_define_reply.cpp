// The reply editor: its edit, the emoticon box, the save and the reading back.
#include "room/wnd_user_define_reply.h"

#include "chat/chat_edit_ctrl.h"
#include "chat/chat_input_text.h"
#include "chat/chat_markup.h"
#include "chat/chat_send_rules.h"
#include "chat/emotion_gather_box.h"
#include "chat/emotion_picker.h"
#include "platform/base/ini.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls/richedit.h"
#include "room/compose_edit.h"
#include "room/reply_text.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "session/client_application.h"
#include "session/user_object.h"

#include <algorithm>
#include <string>

namespace {

constexpr char16_t kTooMuch[] = u"您发送的文字或表情太多!";
constexpr char16_t kEmpty[] = u"请输入“自定义回复”内容。";
constexpr char16_t kContentKey[] = u"Content";
constexpr char16_t kIndexKey[] = u"IndexData";

// A reply's emoticons and weighted length (each emoticon counts 80).
constexpr int kMaxPictures = 5;
constexpr int kMaxWeightedLength = 450;

// Presses this close to the top edge drag the window.
constexpr int kCaptionHeight = 24;

std::u16string ReplySection(std::int32_t userId) { return u"AUTOCHAT-" + replytext::DecimalText(userId); }

}  // namespace

BEGIN_MESSAGE_MAP(CWndUserDefineReply, CRoomDialog)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_COMMAND(CWndUserDefineReply::kEmotionButton, OnEmotionButton)
ON_COMMAND(CWndUserDefineReply::kSaveButton, OnSave)
ON_MESSAGE(WM_EMOTION_PICKED, OnEmotionPicked)
END_MESSAGE_MAP()

CWndUserDefineReply::CWndUserDefineReply(CWndMainRoom* room)
    : CRoomDialog(room, 1216, {kDialogCloseButton, kCancelButton, kCloseButton}), m_room(room)
{ }

CWndUserDefineReply::~CWndUserDefineReply()
{
    DestroyParts();
    if (m_editFont) DeleteObject(m_editFont);
}

BOOL CWndUserDefineReply::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == 0 && HIWORD(wParam) == 0) {
        EndWithZero();
        return TRUE;
    }
    return CRoomDialog::OnCommand(wParam, lParam);
}

int CWndUserDefineReply::OnCreate(CREATESTRUCTW* cs)
{
    m_boxPlaced = false;
    if (CRoomDialog::OnCreate(cs) == -1) return -1;
    m_emotionButton = GetDlgItem(kEmotionButton);
    m_edit = CreateComposeEdit(this, kEditId, m_editFont);
    if (!m_edit) return -1;
    // The box is built (and its pictures known to the edit) before the stored reply needs them.
    ShowEmotionBox();
    LoadReply();
    return 0;
}

void CWndUserDefineReply::OnDestroy()
{
    DestroyParts();
    CRoomDialog::OnDestroy();
    // A run still going ends with 0.
    if (IsModal() && ContinueModal()) EndModalLoop(0);
}

void CWndUserDefineReply::DestroyParts()
{
    // The box and the edit go with the window; the next creation builds them again.
    if (m_emotionBox && m_emotionBox->GetSafeHwnd()) m_emotionBox->DestroyWindow();
    m_emotionBox.reset();
    if (m_edit && m_edit->GetSafeHwnd()) m_edit->DestroyWindow();
    m_edit.reset();
    m_emotionButton = nullptr;
}

BOOL CWndUserDefineReply::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    return CRoomDialog::PreTranslateMessage(msg);
}

void CWndUserDefineReply::OnLButtonDown(UINT flags, CPoint point)
{
    if (point.y < kCaptionHeight) SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(point.x, point.y));
    CRoomDialog::OnLButtonDown(flags, point);
}

// ---- emoticons -----------------------------------------------------------------------------------

void CWndUserDefineReply::ShowEmotionBox()
{
    if (!m_edit || !m_emotionButton) return;
    if (!m_emotionBox) {
        auto box = std::make_unique<CEmotionGatherBox>();
        const EmotionPickerBuild built = BuildEmotionPicker(*box, this, m_edit.get());
        if (built == EmotionPickerBuild::NoWindow) return;
        m_emotionBox = std::move(box);
    }
    if (!m_emotionBox->GetSafeHwnd()) return;
    RECT button{};
    m_emotionButton->GetWindowRect(&button);
    RECT box{};
    m_emotionBox->GetWindowRect(&box);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    // Above the button when the screen has room for it there, else below; its left edge at the
    // button's, moved back onto the screen when it would stand off either side.
    int left = button.left;
    const int top = button.top >= height ? button.top - height : button.bottom;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    if (left < 0) {
        left = 0;
    } else if (left + width > screenWidth) {
        left = std::max(0, screenWidth - width);
    }
    // Shown, it comes above the dialog that owns it.
    const bool show = m_boxPlaced;
    const UINT flags = SWP_NOSIZE | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_NOZORDER);
    m_emotionBox->SetWindowPos(nullptr, left, top, 0, 0, flags);
    m_boxPlaced = true;
    if (show) m_emotionBox->SetCapture();
}

LRESULT CWndUserDefineReply::OnEmotionPicked(WPARAM wParam, LPARAM)
{
    return TakeEmotionPicked(m_emotionBox.get(), m_edit.get(), wParam);
}

// ---- the save ------------------------------------------------------------------------------------

void CWndUserDefineReply::ShowTooMuch()
{
    CWndMessageBox box(this);
    box.SetTexts(kTooMuch, u"", u"");
    box.DoModal();
}

void CWndUserDefineReply::OnSave()
{
    CUserObject* own = m_room ? m_room->OwnUser() : nullptr;
    if (!own && g_pClientApp) own = g_pClientApp->OwnUser();
    if (!own || !m_edit || !m_edit->GetSafeHwnd()) return;

    // What the member typed (the pictures read as nothing) and whether there are pictures, before
    // the pictures turn into their codes.
    std::u16string typed = m_edit->GetWindowText();
    replytext::RemoveBreaksAndBlanks(typed);
    typed = chatinput::Trim(typed);
    const bool pictures = RichEditHasObjects(m_edit.get());

    const std::u16string number = replytext::DecimalText(plat::Rand());
    std::u16string indexText, fullText;
    if (m_edit->GetTextWithEmotionCodes(indexText, fullText, number) > kMaxPictures) {
        m_edit->ClearAll();
        ShowTooMuch();
        if (m_edit) m_edit->SetFocus();
        return;
    }
    replytext::RemoveBreaksAndBlanks(indexText);
    replytext::RemoveBreaksAndBlanks(fullText);
    fullText = chatinput::Trim(fullText);

    if (typed.empty()) {
        CWndMessageBox box(this);
        box.SetTexts(kEmpty, u"", u"");
        box.DoModal();
        if (!m_edit) return;
        // Emoticons alone are a reply; nothing at all is not.
        if (!pictures || fullText.empty()) {
            m_edit->SetFocus();
            return;
        }
    }
    if (GetTextLengthWithEmoticons(fullText, kEmoticonCodeMarker, kEmoticonCodeWeight) > kMaxWeightedLength) {
        m_edit->ClearAll();
        m_edit->SetFocus();
        ShowTooMuch();
        return;
    }

    // The short form names each picture by its emoticon id, which stays when the catalogue's
    // order changes; the edit gave it by its place in the picture table.
    const auto& table = m_edit->PictureTable();
    const std::u16string indexData = replytext::MapEmoticonIds(indexText, [&table](std::int32_t place) {
        return place >= 0 && static_cast<std::size_t>(place) < table.size()
                   ? static_cast<std::int64_t>(table[static_cast<std::size_t>(place)].emotionId)
                   : std::int64_t{-1};
    });
    const std::u16string content = replytext::MarkMessageNumber(fullText, number, kMessageNumberPlaceholder);

    const std::u16string file = chatsend::UserSettingsFile();
    const std::u16string section = ReplySection(own->userid);
    WritePrivateProfileStringW(section.c_str(), kContentKey, content.c_str(), file.c_str());
    WritePrivateProfileStringW(section.c_str(), kIndexKey, indexData.c_str(), file.c_str());

    m_edit->ClearAll();
    m_edit->SetFocus();
    if (IsModal()) EndDialog(1);
    DestroyParts();
}

// ---- reading back --------------------------------------------------------------------------------

void CWndUserDefineReply::LoadReply()
{
    CUserObject* own = m_room ? m_room->OwnUser() : nullptr;
    if (!own && g_pClientApp) own = g_pClientApp->OwnUser();
    if (!own || !m_edit || !m_edit->GetSafeHwnd()) return;
    char16_t stored[replytext::kIndexDataBuffer] = {};
    GetPrivateProfileStringW(ReplySection(own->userid).c_str(), kIndexKey, u"", stored, replytext::kIndexDataBuffer,
                             chatsend::UserSettingsFile().c_str());
    const auto& table = m_edit->PictureTable();
    for (const replytext::Piece& piece : replytext::ParseIndexData(stored)) {
        if (piece.kind == replytext::Piece::Text) {
            m_edit->ReplaceSel(piece.text.c_str(), FALSE);
            continue;
        }
        if (piece.kind != replytext::Piece::Emoticon) continue;
        // An id the catalogue does not have is left out.
        const auto entry = std::find_if(table.begin(), table.end(),
                                        [&piece](const EmotionPictureEntry& e) { return e.emotionId == piece.id; });
        if (entry != table.end()) m_edit->InsertEmotion(entry->tableIndex);
    }
}
