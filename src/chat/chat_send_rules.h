// The rules a line must pass before it is sent: the rights of the member's level for the kind of
// line, the main frame's word on the room's chat bans, the ten-minute mute a manager gave (kept
// in "usersetting.ini"), and the flood interval. The chat window runs them and shows the refusal
// line; this file holds them without the window so each rule is tested alone.
//
// Which thread calls: the UI thread. The time of the last accepted line is process-wide.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CUserObject;

namespace chatsend {

// What the rules decided: allowed, or refused with a line for the private pane (of the kind
// AppendChatLine takes: 1 system, 2 chat), or refused without a line (empty `line`).
struct Verdict {
    bool allowed = false;
    std::u16string line;
    int kind = 2;
};

// The member's line: its receiver (0 everyone) and whether it is private.
struct Line {
    std::int32_t receiverId = 0;
    bool privateLine = false;
};

// The main frame's answer to WM_PUBLIC_CHAT_FORBIDDEN for the line (non-zero allows it).
using AskMainFrame = std::function<std::uint32_t(bool privateLine)>;

// Runs the rules in their order. Without a member or a room (roomId 0 counts as none) the line is
// refused without a line. A line that passes them all becomes the last accepted one.
Verdict Check(const CUserObject* own, std::uint32_t roomId, const Line& line, const AskMainFrame& askMainFrame);

// Refusal texts, as the private pane shows them.
extern const char16_t kNeedRightToEveryone[];
extern const char16_t kNeedRightToMember[];
extern const char16_t kStillMuted[];
extern const char16_t kFlood[];
// A line typed while the room connection is away (closed, or being brought back), and the start
// of the line that quotes one the connection had taken but not written when it closed. Both are
// system lines (kind 1).
extern const char16_t kConnectionAway[];
extern const char16_t kNotSentBeforeClose[];

// The mute lasts this many seconds from "fbtime", the last second included.
constexpr std::int64_t kMuteSeconds = 600;
// Lines closer together than this (or than the level's right 70, in milliseconds) are refused.
// Both lines' times are whole seconds of the wall clock: the gap is counted in whole seconds, so
// two lines in one second are refused and two lines on either side of a second's end are not.
constexpr std::int64_t kFloodMs = 1000;

// "usersetting.ini" beside the executable, and the member's section "%d%d" of room and user id.
std::u16string UserSettingsFile();
std::u16string RoomUserSection(std::uint32_t roomId, std::int32_t userId);

// Forgets the last accepted line (a new session of tests).
void ForgetLastAccepted();

}  // namespace chatsend
