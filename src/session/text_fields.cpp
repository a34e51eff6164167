/*
 * Moves text into and out of fixed-size byte fields. The wide copy converts to UTF-8 and hands
 * over to the narrow copy, which asks the prefix function for a cut that leaves one byte for the
 * closing zero.
 */
#include "session/text_fields.h"

#include "platform/base/text.h"

#include <cstring>

std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t maxBytes)
{
    if (utf8.size() <= maxBytes) return utf8.size();
    // utf8[n] is the first byte dropped, so a continuation byte there means the cut splits a
    // character. For the five bytes of "ab€" and a limit of 4, n steps 4, 3, 2 and "ab" stays.
    std::size_t n = maxBytes;
    // Step back over continuation bytes so the cut lands before a lead byte.
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    return n;
}

std::size_t CopyTextField(std::uint8_t* field, std::size_t size, std::string_view text)
{
    if (!field || size == 0) return 0;
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    const std::size_t n = Utf8PrefixLength(text, size - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
    return n;
}

std::size_t CopyWideField(std::uint8_t* field, std::size_t size, std::u16string_view text)
{
    return CopyTextField(field, size, plat::Utf16ToUtf8(text));
}

std::string ReadTextField(const std::uint8_t* field, std::size_t size)
{
    if (!field) return {};
    const void* z = std::memchr(field, 0, size);
    const std::size_t n = z ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - field) : size;
    return std::string(reinterpret_cast<const char*>(field), n);
}
