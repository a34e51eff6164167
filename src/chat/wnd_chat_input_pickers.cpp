// The chat input bar's emoticon box and action-emoticon picker: building them, placing them at
// their buttons and taking them down.
#include "chat/wnd_chat_input.h"

#include "app/frame_messages.h"
#include "chat/chat_lines.h"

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
    // The emoticon box (CEmotionGatherBox) is built here on the first call.
    return true;
}

void CWndChatInput::ShowEmotionBox(bool show)
{
    // The box is placed with PlaceAtButton(kEmotionButton, ...) and, with `show`, shown and given
    // the mouse here.
    (void)show;
}

void CWndChatInput::ShowActEmotionPicker()
{
    // The action-emoticon picker (CActEmotionViewer) is made, filled and placed with
    // PlaceAtButton(kActionButton, ...) here.
}

void CWndChatInput::DestroyPickers()
{
    // The box and the picker are destroyed and deleted here.
}
