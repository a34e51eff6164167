// The video-call link of a call invitation: "vcx://" and ";"-separated fields "key:value"
// (callid, seq, vcbid, caller, callee, mediatype, action, host, port) and the bare field
// "refuse" that marks the refusing link. The scheme matches without case ("VCX://").
//
// API (stable):
//   bool ParseVcxLink(std::u16string_view url, VideoCallRecord& record, bool& refuse);
//   bool IsWellFormedVcxLink(std::u16string_view url);
//   std::uint32_t VcxCallee(const VideoCallRecord& record);
//
// The record is the session's 580-byte VideoCallRecord, filled by offset: call id at 0 (text of
// up to 33 bytes with its zero), seq 36, vcbid 40, caller 44, callee 48, media type at 52 (text
// of up to 513 bytes), action 568, host 572, port 576 (the session names these places
// differently; the main frame hands the record to SendVideoCallAccept as it is).
//
// Which thread calls: any.
#pragma once

#include "session/room_records.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kVcxMaxFields = 11;
inline constexpr std::size_t kVcxCallIdBytes = 33;      // the zero included
inline constexpr std::size_t kVcxMediaTypeBytes = 513;  // the zero included

namespace vcxoffset {
constexpr std::size_t kCallId = 0;
constexpr std::size_t kSeq = 36;
constexpr std::size_t kVcbId = 40;
constexpr std::size_t kCaller = 44;
constexpr std::size_t kCallee = 48;
constexpr std::size_t kMediaType = 52;
constexpr std::size_t kAction = 568;
constexpr std::size_t kHost = 572;
constexpr std::size_t kPort = 576;
}  // namespace vcxoffset
static_assert(vcxoffset::kMediaType + kVcxMediaTypeBytes <= vcxoffset::kAction);
static_assert(vcxoffset::kPort + 4 == sizeof(VideoCallRecord));

// Reads the link as the chat view does: the text after the first "vcx://" is split at ";"; the
// first 11 fields count, each one that begins with a key fills its place (numbers as _wtoi
// reads them; texts as UTF-8 cut at a character boundary to leave room for the zero); a field
// that begins with "refuse" sets `refuse`. The record is zeroed first. False (record zeroed,
// refuse false) when the text holds no "vcx://".
bool ParseVcxLink(std::u16string_view url, VideoCallRecord& record, bool& refuse);

// Whether a link keeps to the call-link grammar: "vcx://" (any case), then fields separated by
// ";" (empty fields allowed), each "refuse" or key ":" value with a known key; numbers are an
// optional "-" and 1 to 10 digits, texts 1 to 32 (call id) or 512 (media type) characters of
// [A-Za-z0-9._:/+-]; at most 64 fields.
bool IsWellFormedVcxLink(std::u16string_view url);

// The callee's user id in a filled record.
std::uint32_t VcxCallee(const VideoCallRecord& record);
