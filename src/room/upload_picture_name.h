// The name under which the own camera picture is uploaded: "<own id>-<room id>-<year>-<month>-
// <day>-<hour>-<minute>-<second>.jpg" in local time, the fields after the year two digits wide.
// The image message has room for 39 bytes of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kUploadNameBytes = 39;

// The name for `seconds` (since 1970, UTC) in the process's local time zone.
std::u16string UploadPictureName(std::int32_t ownId, std::int32_t roomId, std::int64_t seconds);

// `utf8` cut to at most `maxBytes` bytes, never inside a character: a character that would not
// fit whole is left out.
std::string CutUtf8(const std::string& utf8, std::size_t maxBytes);
