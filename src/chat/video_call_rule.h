// The rule that answers an incoming private video call, by the member's microphone state and the
// rights the caller's level has over the member's (asked of the resource manager).
//
// Which thread calls: any (the rights query goes through the resource manager's own lock).
#pragma once

#include <cstdint>

namespace videocall {

enum class Answer { Accept, Refuse, Invite };
// How the member answers an incoming request: without microphone kinds 0x0600 the public (0x1) or
// the private (0x100) microphone accepts and anything else refuses; on 0x0200 or 0x0400 the
// caller's right 52 over the member is needed, and right 68 then asks the member (an invitation)
// while its absence accepts. `statusKnown` false counts as every bit set.
Answer Decide(bool statusKnown, std::uint32_t ownStatus, int callerLevel, int ownLevel);

}  // namespace videocall
