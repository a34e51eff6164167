/*
 * Builds the upload's file name from two ids and a local time, and shortens UTF-8 without
 * splitting a character.
 */
#include "room/upload_picture_name.h"

#include "platform/base/text.h"

#include <cstdio>
#include <ctime>

std::u16string UploadPictureName(std::int32_t ownId, std::int32_t roomId, std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return {};
    char name[96];
    std::snprintf(name, sizeof name, "%d-%d-%d-%02d-%02d-%02d-%02d-%02d.jpg", ownId, roomId, local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return plat::Utf8ToUtf16(name);
}

std::string CutUtf8(const std::string& utf8, std::size_t maxBytes)
{
    if (utf8.size() <= maxBytes) return utf8;
    // utf8[end] is the first byte left out and exists because of the size test above. "aé" is 61
    // C3 A9: a limit of 2 steps back from A9 to C3 and keeps "a".
    std::size_t end = maxBytes;
    // Back over continuation bytes to the start of the character the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}
