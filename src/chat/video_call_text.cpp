// The texts of a private video call: the call link, the invitation line, the accepted line and
// the media text of an automatic acceptance.
#include "chat/video_call_text.h"

#include "chat/vcx_link.h"
#include "media/manager/client_media_manager.h"
#include "platform/base/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace videocall {

namespace {

// One byte of each link field is kept for the closing zero, so a text that passes these limits
// still fits its field with its terminator.
constexpr std::size_t kMaxCallId = kVcxCallIdBytes - 1;
constexpr std::size_t kMaxMediaType = kVcxMediaTypeBytes - 1;
constexpr std::size_t kMaxLink = 1024;

constexpr char16_t kStyle[] = u"<style>#connect a:link {color:#FF0000;text-decoration:underline} "
                              u"a:visited{color:#999999;text-decoration:none}</style>";
// The first click marks the link disabled; a click on a link already disabled takes away its href
// and its handler.
constexpr char16_t kScript[] =
    u"<script>function Click(obj){if(obj.disabled==false){obj.disabled=true;}else{obj.removeAttribute(\"href\");"
    u"obj.onclick=null;}}</script>";

const unsigned char* Bytes(const VideoCallRecord& record) { return reinterpret_cast<const unsigned char*>(&record); }

// Text at `offset` up to its zero, at most `room` bytes.
std::string TextAt(const VideoCallRecord& record, std::size_t offset, std::size_t room)
{
    // The scan stops at `room`, so a text that arrives without a zero ends at its field's edge
    // instead of running into the next one.
    const auto* p = reinterpret_cast<const char*>(Bytes(record) + offset);
    return std::string(p, ::strnlen(p, room));
}

// The ';' that closes each field of the link is left out, and so are blanks, quotes and angle
// brackets: the link stands unquoted in the href of BuildInvitationLine, where any of these would
// end it early.
bool InAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == ':' || c == '/' || c == '+' || c == '-';
}

bool LinkText(const std::string& text, std::size_t maxLength)
{
    if (text.empty() || text.size() > maxLength) return false;
    for (char c : text) {
        if (!InAlphabet(c)) return false;
    }
    return true;
}

}  // namespace

// The room is kSeq itself, which is the distance to the sequence number only while the call id
// starts the record; a move of either field has to be followed here.
std::string CallId(const VideoCallRecord& record) { return TextAt(record, vcxoffset::kCallId, vcxoffset::kSeq); }

std::int32_t Word(const VideoCallRecord& record, std::size_t offset)
{
    std::int32_t value = 0;
    // The copy avoids an unaligned read. A field that would pass the record's end reads as 0: in
    // 580 bytes offset 576 is the last that is read, 577 gives 0.
    if (offset + sizeof value <= sizeof record) std::memcpy(&value, Bytes(record) + offset, sizeof value);
    return value;
}

std::string MediaType(const VideoCallRecord& record)
{
    return TextAt(record, vcxoffset::kMediaType, vcxoffset::kAction - vcxoffset::kMediaType);
}

// Reading stops at the first character that is no digit, so "2/host:80" gives 2; a text without a
// leading number gives 0.
int ActionCode(const VideoCallRecord& record) { return std::atoi(MediaType(record).c_str()); }

bool BuildCallLink(const VideoCallRecord& record, std::string& out)
{
    out.clear();
    const std::string callId = CallId(record), mediaType = MediaType(record);
    // Both texts are checked before anything is formatted, and `out` is already empty, so a
    // refusal leaves no half-built link behind.
    if (!LinkText(callId, kMaxCallId) || !LinkText(mediaType, kMaxMediaType)) return false;
    char link[kMaxLink];
    const int n = std::snprintf(link, sizeof link,
                                "VCX://callid:%s;seq:%d;caller:%d;callee:%d;vcbid:%d;action:%d;mediatype:%s;"
                                "host:%d;port:%d;",
                                callId.c_str(), Word(record, vcxoffset::kSeq), Word(record, vcxoffset::kCaller),
                                Word(record, vcxoffset::kCallee), Word(record, vcxoffset::kVcbId),
                                Word(record, vcxoffset::kAction), mediaType.c_str(), Word(record, vcxoffset::kHost),
                                Word(record, vcxoffset::kPort));
    // snprintf returns the length the whole link would have had. A link of 1023 characters still
    // fits beside its zero; from 1024 on it is refused, since a cut one would lose its last
    // fields.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof link) return false;
    out.assign(link, static_cast<std::size_t>(n));
    return true;
}

std::u16string EscapeNickname(const std::u16string& nickname)
{
    std::u16string out;
    // The cut comes before the escaping, so it can't split an entity; the result may therefore be
    // longer than the limit, as 32 '&' become 160 units.
    const std::size_t n = std::min(nickname.size(), kMaxNickname);
    for (std::size_t i = 0; i < n; ++i) {
        switch (nickname[i]) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&#39;"; break;
        default: out += nickname[i];
        }
    }
    return out;
}

bool BuildInvitationLine(const VideoCallRecord& record, const std::u16string& nickname, std::int32_t callerId,
                         std::u16string& out)
{
    out.clear();
    std::string narrow;
    if (!BuildCallLink(record, narrow)) return false;
    const std::u16string link = plat::Utf8ToUtf16(narrow);
    // Both anchors carry the same link; the refusing one has "refuse;" added after the last field,
    // and that suffix alone tells the two answers apart. The nickname is the one free text in the
    // line, hence its escaping.
    out = std::u16string(kStyle) + u"<span id=\"connect\"><font color=green>" + EscapeNickname(nickname) + u"[" +
          plat::Utf8ToUtf16(std::to_string(callerId)) + u"]请求与你进行视频连接，" + kScript + u"<a href=" + link +
          u" onclick=\"Click(this)\"><u>接受</u></a></font> 或者 <a href=" + link +
          u"refuse; onclick=\"Click(this)\"><u>拒绝</u></a></font></span>";
    return true;
}

std::u16string AcceptedLine(std::int32_t callerId)
{
    return u"<font color=green>你接受了用户(" + plat::Utf8ToUtf16(std::to_string(callerId)) +
           u")的视频连接请求.</font>";
}

bool RewriteAcceptText(VideoCallRecord& record, const std::string& host, std::uint32_t port)
{
    if (!LinkText(host, MediaServerAddress::kMaxTextLength)) return false;
    char text[kAcceptTextBytes];
    // The action code is read out of the old media-type text here, so this must run before that
    // text is cleared. Code 1, host "media" and port 9000 give "1/media:9000".
    const int n =
        std::snprintf(text, sizeof text, "%d/%s:%d", ActionCode(record), host.c_str(), static_cast<int>(port));
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) return false;
    static_assert(kAcceptTextBytes <= sizeof(VideoCallRecord::action));
    // The record is first touched here, after the last check that can fail. Clearing the whole
    // field ends the new text with a zero and leaves nothing of a longer old one.
    std::memset(record.action, 0, sizeof record.action);
    std::memcpy(record.action, text, static_cast<std::size_t>(n));
    return true;
}

OwnRequestAnswer ClassifyOwnRequestAnswer(std::uintptr_t kind, const VideoCallRecord& record, std::int32_t ownId,
                                          std::uint32_t openRoomId)
{
    // The test for 0 is needed beside the comparison: with no room open, a record whose room id is
    // 0 would otherwise match.
    if (ownId <= 0 || openRoomId == 0 || CallRoomId(record) != openRoomId || AskingMember(record) != ownId)
        return OwnRequestAnswer::None;
    // A kind 2 whose record has another kind than 1 falls through to None, while a refusal is
    // taken from the message kind alone.
    if (kind == 2 && record.kind == 1) return OwnRequestAnswer::Accepted;
    if (kind == 3) return OwnRequestAnswer::Refused;
    return OwnRequestAnswer::None;
}

std::u16string CalleeAcceptedLine(std::int32_t calleeId)
{
    return u"用户(" + plat::Utf8ToUtf16(std::to_string(calleeId)) + u") <font color=green>同意了建立与你连接</font>";
}

std::u16string CalleeRefusedLine(std::int32_t calleeId, const std::u16string* nickname)
{
    const std::u16string id = plat::Utf8ToUtf16(std::to_string(calleeId));
    // Without a nickname the id stands in as the link's text. The id is plain decimal and needs no
    // escaping; the nickname does.
    if (nickname)
        return u"<a style='color:#0066CC' href=ormaid://" + id + u" oncontextmenu=getMousePoint('" + id + u"')>" +
               EscapeNickname(*nickname) + u" </a><font color=black>(" + id +
               u")</font><font color=green>拒绝了和你连接.</font>";
    return u"<a href=ormaid://" + id + u" oncontextmenu=getMousePoint('" + id + u"')>" + id +
           u"</a><font color=green> 拒绝了和你连接.</font>";
}

}  // namespace videocall
