// The texts of a private video call and the rule that answers an incoming one: the call link of
// the invitation (read back by the chat view, chat/vcx_link.h), the invitation line, the media
// text of an automatic acceptance, and the choice between accepting, refusing and inviting.
//
// A record's texts come from the network: the link carries them only when they keep to the
// call-link alphabet ([A-Za-z0-9._:/+-], call id 1 to 32 characters, media type 1 to 512), and the
// nickname goes into the line escaped. Every text is bounded.
//
// Which thread calls: any (the rights query goes through the resource manager's own lock).
#pragma once

#include "session/room_records.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace videocall {

// The record's fields by their place in the 580-byte layout.
std::string CallId(const VideoCallRecord& record);  // up to the zero, before the sequence number
std::int32_t Word(const VideoCallRecord& record, std::size_t offset);
std::string MediaType(const VideoCallRecord& record);  // the text at 52, up to its zero
// The leading number of the media-type text, as atoi reads it.
int ActionCode(const VideoCallRecord& record);

// "VCX://callid:%s;seq:%d;caller:%d;callee:%d;vcbid:%d;action:%d;mediatype:%s;host:%d;port:%d;";
// false (out empty) when the call id or the media type is empty, too long, or holds a character
// outside the alphabet.
bool BuildCallLink(const VideoCallRecord& record, std::string& out);

// The nickname with '&', '<', '>', '"' and '\'' as entities, cut first to kMaxNickname units.
constexpr std::size_t kMaxNickname = 32;
std::u16string EscapeNickname(const std::u16string& nickname);

// The invitation line of the private pane for a request of `callerId` named `nickname`, with
// its accepting and its refusing link; false (out empty) when the link cannot be built.
bool BuildInvitationLine(const VideoCallRecord& record, const std::u16string& nickname, std::int32_t callerId,
                         std::u16string& out);

// The line shown once the member accepted a call of `callerId`.
std::u16string AcceptedLine(std::int32_t callerId);

// Rewrites the media-type text as "<action code>/<host>:<port>" (in the 513 bytes the request
// builder sends); false, record untouched, when it would not fit or the host is not a plain
// host text.
constexpr std::size_t kAcceptTextBytes = 513;
bool RewriteAcceptText(VideoCallRecord& record, const std::string& host, std::uint32_t port);

// What an answer to one of the member's own requests (WM_VIDEO_CALL_REQUEST kinds 2 and 3) is for
// the room he is in: an acceptance (kind 2 of a request record, action 1), a refusal (kind 3), or
// nothing when he did not ask, asked in another room, or no room is open (`openRoomId` 0).
enum class OwnRequestAnswer { None, Accepted, Refused };
OwnRequestAnswer ClassifyOwnRequestAnswer(std::uintptr_t kind, const VideoCallRecord& record, std::int32_t ownId,
                                          std::uint32_t openRoomId);
// The room id the record's call belongs to, the member who asked and the one asked.
inline std::uint32_t CallRoomId(const VideoCallRecord& record) { return record.caller; }
inline std::int32_t AskingMember(const VideoCallRecord& record) { return static_cast<std::int32_t>(record.sender); }
inline std::int32_t AskedMember(const VideoCallRecord& record) { return static_cast<std::int32_t>(record.target); }

// The private pane's lines of the answers: the member asked accepted, or refused (with his
// escaped nickname while he is in the room, by his id otherwise).
std::u16string CalleeAcceptedLine(std::int32_t calleeId);
std::u16string CalleeRefusedLine(std::int32_t calleeId, const std::u16string* nickname);

}  // namespace videocall
