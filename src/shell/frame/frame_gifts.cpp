// The frame's gifts, money, effects, votes and room games, the handling group "GiftsAndGames" of
// the message table (app/frame_messages.h).
//
// A handler of the group is a CMainFrame member declared with the group's in main_frame.h and
// defined here; its entry goes in the list below (ON_MESSAGE(number, handler), which needs
// `using ThisClass = CMainFrame;` in the function). Until a row has its handler, the map's entry
// for it frees what the message carries, as the row says, and answers 0; a handler frees the
// record itself, on every way out (mainframe::FreeFrameMessageRecord).
#include "shell/frame/main_frame.h"

#include "app/frame_messages.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "session/client_application.h"
#include "session/user_object.h"

#include <cstdint>

namespace {

// The room window's own coin notice sends its amount with this in place of a gift-coin balance.
constexpr LPARAM kCoinsAdded = -3;

}  // namespace

const MsgMapEntry* CMainFrame::GiftMessageEntries()
{
    using ThisClass = CMainFrame;
    static const MsgMapEntry entries[] = {
        // clang-format off
        ON_MESSAGE(WM_BALANCE_CHANGED, OnBalanceChanged)
        {0, 0, 0, 0, nullptr},
        // clang-format on
    };
    return entries;
}

// The server's new balances (wParam coins, lParam gift coins), or coins the room window's notice
// added (wParam the amount, lParam -3): the control bar shows what the member now has. The day's
// spending totals and the treasure-box request come with the other gift handlers.
LRESULT CMainFrame::OnBalanceChanged(WPARAM wParam, LPARAM lParam)
{
    if (!m_roomWindow || m_roomWindow->RoomId() == 0) return 0;
    CWndRoomControl& bar = m_roomWindow->RoomControl();
    if (!bar.GetSafeHwnd()) return 0;
    const auto coins = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
    const auto giftCoins = static_cast<std::int32_t>(static_cast<std::uint32_t>(lParam));
    if (coins >= 0) {
        if (lParam == kCoinsAdded) {
            CUserObject* own = SessionOwnUser();
            if (!own) return 0;
            own->money =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(own->money) + static_cast<std::uint32_t>(coins));
            bar.ShowMoney(own->money);
            return 0;
        }
        bar.ShowMoney(coins);
    }
    if (lParam >= 0 && giftCoins >= 0) bar.ShowGiftMoney(giftCoins);
    return 0;
}
