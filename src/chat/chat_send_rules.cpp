/*
 * Judges one typed line at a time and supplies the text to show when it is refused. Check asks the
 * level's rights, then the main frame, then the mute in the ini file, then the flood interval, and
 * stops at the first refusal. Only a line that passes them all updates g_lastAcceptedSecond, the
 * one value kept between calls, so a refused attempt does not push back the moment the next line
 * may go.
 */
#include "chat/chat_send_rules.h"

#include "app/config_values.h"
#include "foundation/util/net_utils.h"
#include "platform/base/clock.h"
#include "platform/base/ini.h"
#include "session/user_object.h"

#include <algorithm>
#include <atomic>

namespace chatsend {

const char16_t kNeedRightToEveryone[] =
    u"<font color=green>【系统】对不起,只有注册会员才可\"对大家\"公聊！！您可以选定对方昵称与对方说悄悄话。</font>";
const char16_t kNeedRightToMember[] =
    u"<font color=green>【系统】对不起,当前只有注册会员才可进行私聊！！您可以去掉\"悄悄话\"项与对方公聊。</font>";
const char16_t kStillMuted[] = u"<font color=green>对不起，你还在被禁言中，现在不能发言，请稍后再试!</font>";
const char16_t kFlood[] = u"<font color=green>请不要刷屏!</font>";
const char16_t kConnectionAway[] =
    u"<font color=green>对不起,与房间服务器的连接已断开,正在重新连接,您的消息没有发出,请稍后再发!</font>";
const char16_t kNotSentBeforeClose[] = u"<font color=green>对不起,与房间服务器的连接已断开,这条消息没有发出:</font>";

namespace {

// Wall-clock second (since 1970) of the last accepted line; unset at first.
constexpr std::int64_t kNever = INT64_MIN;
std::atomic<std::int64_t> g_lastAcceptedSecond{kNever};

Verdict Refuse(const char16_t* text, int kind) { return Verdict{false, text, kind}; }

bool Right(std::int32_t level, int right, int* value = nullptr) { return CheckUserRight(level, 0, right, value); }

// The mute a manager gave in this room: refused while it lasts; once over, the ini forgets it.
bool StillMuted(std::int32_t userId, std::uint32_t roomId, std::int64_t nowSeconds)
{
    const std::u16string file = UserSettingsFile();
    const std::u16string section = RoomUserSection(roomId, userId);
    const auto fbd = static_cast<INT>(GetPrivateProfileIntW(section.c_str(), u"fbd", 0, file.c_str()));
    const auto fbtime = static_cast<INT>(GetPrivateProfileIntW(section.c_str(), u"fbtime", 0, file.c_str()));
    const auto fbroom = static_cast<INT>(GetPrivateProfileIntW(section.c_str(), u"fbroom", 0, file.c_str()));
    // The entry counts only with fbd 1 and for this same room; missing keys read as 0, which means
    // no mute.
    if (fbd != 1 || static_cast<std::uint32_t>(fbroom) != roomId) return false;
    // With fbtime 1000 a line is refused up to second 1600; at 1601 fbd is set back to 0, so later
    // calls stop at the test above.
    if (nowSeconds - fbtime <= kMuteSeconds) return true;
    WritePrivateProfileStringW(section.c_str(), u"fbd", u"0", file.c_str());
    return false;
}

}  // namespace

std::u16string UserSettingsFile() { return GetModuleDirectory() + u"\\usersetting.ini"; }

std::u16string RoomUserSection(std::uint32_t roomId, std::int32_t userId)
{
    // Signed decimal digits joined without a separator: room 12 and user 345 give "12345".
    const std::string s = std::to_string(static_cast<std::int32_t>(roomId)) + std::to_string(userId);
    return std::u16string(s.begin(), s.end());
}

void ForgetLastAccepted() { g_lastAcceptedSecond = kNever; }

Verdict Check(const CUserObject* own, std::uint32_t roomId, const Line& line, const AskMainFrame& askMainFrame)
{
    if (!own || roomId == 0) return Verdict{};
    if (line.receiverId == 0) {
        if (!Right(own->level, 2)) return Refuse(kNeedRightToEveryone, 2);
    } else if (!Right(own->level, line.privateLine ? 3 : 1)) {
        return Refuse(kNeedRightToMember, 2);
    }
    // A missing callback refuses just like an answer of 0, with no text to show.
    if (!askMainFrame || askMainFrame(line.privateLine) == 0) return Verdict{};

    const std::int64_t now = plat_time(nullptr);
    if (StillMuted(own->userid, roomId, now)) return Refuse(kStillMuted, 1);

    const std::int64_t last = g_lastAcceptedSecond.load();
    if (last != kNever) {
        int interval = 0;
        std::int64_t least = kFloodMs;
        // The level's value can only lengthen the wait: 2500 needs a gap of 3 whole seconds, since
        // 2000 is still less, while 500 leaves the limit at 1000.
        if (Right(own->level, 70, &interval)) least = std::max<std::int64_t>(least, interval);
        if ((now - last) * 1000 < least) return Refuse(kFlood, 1);
    }
    g_lastAcceptedSecond = now;
    return Verdict{true, {}, 0};
}

}  // namespace chatsend
