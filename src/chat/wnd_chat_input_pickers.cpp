// The chat input bar's emoticon box and action-emoticon picker: building them, placing them at
// their buttons and taking them down.
#include "chat/wnd_chat_input.h"

#include "app/frame_messages.h"
#include "chat/act_emotion_catalog.h"
#include "chat/chat_lines.h"
#include "chat/emotion_loader.h"
#include "chat/emotion_picker.h"
#include "chat/emotion_viewer.h"

namespace {

constexpr char16_t kVipOnly[] = u"<font color=green>【系统】对不起,只有VIP会员才有此功能.</font>";

}  // namespace

void CWndChatInput::OnEmotion()
{
    if (!CreateEmotionBox()) return;
    if (!Ask(WM_UI_CHAT_CMD_7444)) {
        ShowLine(kVipOnly, chatlines::kChatLine);
        return;
    }
    // The run at creation only places the box; every later one shows it.
    ShowEmotionBox(m_boxPlaced != 0);
    m_boxPlaced = 1;
}

bool CWndChatInput::CreateEmotionBox()
{
    if (m_emotionBox) return true;
    auto box = std::make_unique<CEmotionGatherBox>();
    // The box, its pages and the edit's picture table are built once; a catalogue that cannot be
    // read leaves the empty box standing, which later runs still place and show.
    if (BuildEmotionPicker(*box, this, m_edit.get()) == EmotionPickerBuild::NoWindow) return false;
    m_emotionBox = std::move(box);
    return true;
}

void CWndChatInput::ShowEmotionBox(bool show)
{
    if (!m_emotionBox || !m_emotionBox->GetSafeHwnd()) return;
    RECT client{};
    m_emotionBox->GetClientRect(&client);
    RECT place{};
    PlaceAtButton(kEmotionButton, SIZE{client.right - client.left, client.bottom - client.top}, place);
    m_emotionBox->SetWindowPos(nullptr, place.left, place.top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    if (!show) return;
    m_emotionBox->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_emotionBox->SetCapture();
}

LRESULT CWndChatInput::OnEmotionPicked(WPARAM wParam, LPARAM)
{
    // Without a box there is no page the record can name; it is freed all the same.
    if (!m_emotionBox) {
        delete reinterpret_cast<EmotionPickedRecord*>(wParam);
        return 0;
    }
    return HandleEmotionPicked(*m_emotionBox, m_edit.get(), wParam);
}

void CWndChatInput::ShowActEmotionPicker()
{
    if (!m_actPicker) {
        auto picker = std::make_unique<CActEmotionViewer>(this);
        if (!picker->CreatePicker(this)) return;
        // The picker's list: the resource manager's action emoticons, then the member's own file
        // beside the program (a path under the program folder, never an absolute one).
        CEmotionLoader loader;
        if (!loader.SetIniPath(kActEmotionIniPath) || !loader.LoadActEmotions()) {
            picker->DestroyWindow();
            return;
        }
        const auto& entries = loader.ActEmotions();
        // The first page's tooltips are added at once; the picker adds the others per page.
        for (std::size_t i = 0; i < entries.size(); ++i) picker->AddItem(entries[i], i < 20);
        m_actPicker = std::move(picker);
    }
    m_actPicker->ShowWindow(SW_HIDE);
    RECT frame{};
    m_actPicker->GetWindowRect(&frame);
    RECT place{};
    PlaceAtButton(kActionButton, SIZE{frame.right - frame.left, frame.bottom - frame.top}, place);
    m_actPicker->SetWindowPos(nullptr, place.left, place.top, 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    m_actPicker->ShowWindow(SW_SHOW);
}

void CWndChatInput::DestroyPickers()
{
    // Destroying the box destroys its pages.
    if (m_emotionBox && m_emotionBox->GetSafeHwnd()) m_emotionBox->DestroyWindow();
    m_emotionBox.reset();
    if (m_actPicker && m_actPicker->GetSafeHwnd()) m_actPicker->DestroyWindow();
    m_actPicker.reset();
}
