// The answer to an incoming private video call.
#include "chat/video_call_rule.h"

#include "app/config_values.h"

namespace videocall {

Answer Decide(bool statusKnown, std::uint32_t ownStatus, int callerLevel, int ownLevel)
{
    // An unknown status counts as all bits set, so the first test can't answer and the two rights
    // decide. Without right 52 the call is refused; right 68 turns acceptance into an invitation.
    const std::uint32_t status = statusKnown ? ownStatus : 0xFFFFFFFFu;
    if (!(status & 0x0600)) return (status & 0x0101) ? Answer::Accept : Answer::Refuse;
    int value = 0;
    if (!CheckUserRight(callerLevel, ownLevel, 52, &value)) return Answer::Refuse;
    return CheckUserRight(callerLevel, ownLevel, 68, &value) ? Answer::Invite : Answer::Accept;
}

}  // namespace videocall
