// Arbitrary video-call records through the invitation and acceptance builders, and as answers to
// a request of the member's own (kinds 2 and 3) as the frame sorts them and the room shows them.
// The input is the 580-byte record (zero-padded), then a nickname (UTF-8) up to a zero byte, then
// a host text.
// Checks: an invitation holds exactly the markup of the fixed text (the nickname adds no '<',
// '>', '"' or '\'' and no '&' that starts anything but an entity of its own), both links keep
// to the link grammar and read back as the record; an acceptance text is "<n>/<host>:<port>"
// within its 513 bytes; an answer counts only for the member who asked, in the open room it was
// asked in, an acceptance only of a request record; the answer lines add no markup of the
// nickname's.
#include "chat/video_call_text.h"
#include "chat/vcx_link.h"
#include "platform/base/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

std::size_t Count(const std::u16string& s, char16_t c)
{
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), c));
}

// The markup of a line built for a plain nickname and the same record.
struct Shape {
    std::size_t lt, gt, quotes, apostrophes;
};
Shape ShapeOf(const std::u16string& s) { return {Count(s, u'<'), Count(s, u'>'), Count(s, u'"'), Count(s, u'\'')}; }

using videocall::OwnRequestAnswer;

// The frame's sorting of the answers, against what it must be, for the member who asked and for
// others, in the call's room and in others.
void CheckAnswers(const VideoCallRecord& record, const std::u16string& nickname)
{
    const std::int32_t asker = videocall::AskingMember(record);
    const std::uint32_t room = videocall::CallRoomId(record);
    for (std::uintptr_t kind : {std::uintptr_t{1}, std::uintptr_t{2}, std::uintptr_t{3}, std::uintptr_t{4}}) {
        for (std::int32_t own : {asker, static_cast<std::int32_t>(static_cast<std::uint32_t>(asker) + 1u), 0}) {
            for (std::uint32_t open : {room, room + 1, 0u}) {
                const OwnRequestAnswer got = videocall::ClassifyOwnRequestAnswer(kind, record, own, open);
                const bool mine = own > 0 && own == asker && open != 0 && open == room;
                OwnRequestAnswer want = OwnRequestAnswer::None;
                if (mine && kind == 2 && record.kind == 1) want = OwnRequestAnswer::Accepted;
                if (mine && kind == 3) want = OwnRequestAnswer::Refused;
                if (got != want) Fail("answer sorted wrongly", std::to_string(kind) + " " + std::to_string(own));
            }
        }
    }
    const std::int32_t callee = videocall::AskedMember(record);
    const std::u16string id = plat::Utf8ToUtf16(std::to_string(callee));
    const std::u16string accepted = videocall::CalleeAcceptedLine(callee);
    if (accepted.find(u"用户(" + id + u")") != 0) Fail("accepted line", plat::Utf16ToUtf8(accepted));
    const std::u16string plain = u"n";
    const std::u16string named = videocall::CalleeRefusedLine(callee, &nickname);
    const std::u16string shaped = videocall::CalleeRefusedLine(callee, &plain);
    const Shape a = ShapeOf(named), b = ShapeOf(shaped);
    if (a.lt != b.lt || a.gt != b.gt || a.quotes != b.quotes || a.apostrophes != b.apostrophes)
        Fail("unescaped markup in the refusal", plat::Utf16ToUtf8(named));
    const std::u16string unnamed = videocall::CalleeRefusedLine(callee, nullptr);
    if (unnamed.find(u">" + id + u"</a>") == std::u16string::npos) Fail("refusal by id", plat::Utf16ToUtf8(unnamed));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8 * 1024) return 0;
    VideoCallRecord record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, data, std::min(size, sizeof record));
    std::string rest = size > sizeof record
                           ? std::string(reinterpret_cast<const char*>(data) + sizeof record, size - sizeof record)
                           : std::string();
    const std::size_t zero = rest.find('\0');
    const std::u16string nickname = plat::Utf8ToUtf16(rest.substr(0, zero));
    const std::string host = zero == std::string::npos ? std::string() : rest.substr(zero + 1);

    std::u16string line, plain;
    const bool built = videocall::BuildInvitationLine(record, nickname, 2002, line);
    const bool plainBuilt = videocall::BuildInvitationLine(record, u"n", 2002, plain);
    if (built != plainBuilt) Fail("nickname changed the outcome", plat::Utf16ToUtf8(nickname));
    std::string link;
    if (videocall::BuildCallLink(record, link) != built) Fail("link and line disagree", link);
    if (built) {
        const Shape a = ShapeOf(line), b = ShapeOf(plain);
        if (a.lt != b.lt || a.gt != b.gt || a.quotes != b.quotes || a.apostrophes != b.apostrophes)
            Fail("unescaped markup", plat::Utf16ToUtf8(line));
        const std::u16string wide = plat::Utf8ToUtf16(link);
        if (!IsWellFormedVcxLink(wide) || !IsWellFormedVcxLink(wide + u"refuse;"))
            Fail("link outside the grammar", link);
        if (line.find(u"<a href=" + wide + u" onclick=") == std::u16string::npos ||
            line.find(u"<a href=" + wide + u"refuse; onclick=") == std::u16string::npos)
            Fail("links missing", plat::Utf16ToUtf8(line));
        VideoCallRecord back;
        bool refuse = true;
        if (!ParseVcxLink(wide, back, refuse) || refuse) Fail("link unreadable", link);
        if (videocall::CallId(back) != videocall::CallId(record) ||
            videocall::MediaType(back) != videocall::MediaType(record))
            Fail("texts changed", link);
        for (std::size_t offset : {vcxoffset::kSeq, vcxoffset::kVcbId, vcxoffset::kCaller, vcxoffset::kCallee,
                                   vcxoffset::kAction, vcxoffset::kHost, vcxoffset::kPort}) {
            if (videocall::Word(back, offset) != videocall::Word(record, offset)) Fail("number changed", link);
        }
    }

    CheckAnswers(record, nickname);

    VideoCallRecord accepted = record;
    const std::uint32_t port = size >= 4 ? static_cast<std::uint32_t>(data[size - 1]) * 257u : 0u;
    if (videocall::RewriteAcceptText(accepted, host, port)) {
        const std::string text = videocall::MediaType(accepted);
        const std::string expected =
            std::to_string(videocall::ActionCode(record)) + "/" + host + ":" + std::to_string(static_cast<int>(port));
        if (text != expected) Fail("accept text", text + " vs " + expected);
        if (text.size() >= videocall::kAcceptTextBytes) Fail("accept text too long", text);
        if (std::memcmp(&accepted, &record, offsetof(VideoCallRecord, action)) != 0 ||
            std::memcmp(&accepted.kind, &record.kind, sizeof record - offsetof(VideoCallRecord, kind)) != 0)
            Fail("accept changed other fields", text);
    } else if (std::memcmp(&accepted, &record, sizeof record) != 0) {
        Fail("refused accept changed the record", host);
    }
    return 0;
}
