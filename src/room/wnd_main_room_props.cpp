// The room window's props window: shown on the member's request (the chat input's props button,
// through the frame) to those whose level may give props.
#include "room/wnd_main_room.h"

#include "app/config_values.h"
#include "chat/chat_lines.h"
#include "chat/chat_window.h"
#include "room/wnd_props_package.h"
#include "session/user_object.h"

namespace {

// May give props.
constexpr int kRightProps = 74;
constexpr char16_t kNoPropsRight[] = u"<font color=green>您没有权限赠送道具！</font>";

}  // namespace

void CWndMainRoom::ShowPropsWindow()
{
    int value = 0;
    const bool granted = m_ownUser && CheckUserRight(m_ownUser->level, 0, kRightProps, &value) && value != 0;
    if (!granted) {
        if (m_chatWindow)
            m_chatWindow->AppendChatLine(kNoPropsRight, GetSafeHwnd(), chatlines::kSystemLine, chatlines::kPrivatePane);
        return;
    }
    if (!m_propsWindow || !m_propsWindow->GetSafeHwnd()) return;
    // The counts may have changed since the page was loaded.
    m_propsWindow->RefreshPage();
    if (m_propsWindow->IsWindowVisible()) return;
    m_propsWindow->CenterWindow();
    m_propsWindow->ShowWindow(SW_SHOW);
}
