// Filling the fixed-size narrow text fields of wire records. A field of n bytes holds at most
// n - 1 bytes of text and always ends in a zero inside the field; UTF-8 is cut only between
// characters, so a cut text never ends in a broken sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Copies `text` (UTF-8 or plain bytes) into field[0..size), zero-filling the rest. Returns the
// number of text bytes copied. A size of 0 writes nothing.
std::size_t CopyTextField(std::uint8_t* field, std::size_t size, std::string_view text);
// The same after converting UTF-16 to UTF-8.
std::size_t CopyWideField(std::uint8_t* field, std::size_t size, std::u16string_view text);
// The longest prefix of `utf8` of at most `maxBytes` bytes that ends on a character boundary.
std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t maxBytes);
// A zero-terminated text read from a field of at most `size` bytes (no terminator needed).
std::string ReadTextField(const std::uint8_t* field, std::size_t size);
