// The room window's operations that the frame already forwards to but whose work comes with the
// room events: each notes its call and returns. Replace a body by the real one and drop its note.
#include "room/wnd_main_room.h"

#include <cstring>
#include <string>

namespace {

std::int32_t Word(const std::uint8_t* record, std::size_t offset)
{
    std::int32_t w = 0;
    std::memcpy(&w, record + offset, sizeof w);
    return w;
}

}  // namespace

void CWndMainRoom::OnUserInfoChanged(std::int32_t userId)
{
    m_pendingCalls.push_back("OnUserInfoChanged(" + std::to_string(userId) + ")");
}

void CWndMainRoom::UpdateRoomTitle() { m_pendingCalls.push_back("UpdateRoomTitle()"); }

// Noted with the entry count.
void CWndMainRoom::ShowBannerMessage(const std::uint8_t* record)
{
    m_pendingCalls.push_back("ShowBannerMessage(" + (record ? std::to_string(Word(record, 4)) : std::string()) + ")");
}

// Noted with the entry's first user id.
void CWndMainRoom::ShowSiegeBanner(const std::uint8_t* record)
{
    m_pendingCalls.push_back("ShowSiegeBanner(" + (record ? std::to_string(Word(record, 4)) : std::string()) + ")");
}

void CWndMainRoom::SendShake() { m_pendingCalls.push_back("SendShake()"); }
