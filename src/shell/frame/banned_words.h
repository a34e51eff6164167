// The banned-word list of the room chat and the masking of a chat text against it.
//
// The list is the built-in words followed by the configured text of the settings block, all
// ';'-separated; at most 512 entries. Masking overwrites every occurrence of an entry in the
// text's lower-case copy with '*' (one per character, so the next search starts after it) and
// then stars every character of the text whose copy character is '*'. Entries are compared as
// stored with the lower-case text, so an entry holding upper-case letters never matches.
//
// Which thread calls: the UI thread.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class CBannedWords {
public:
    static constexpr std::size_t kMaxEntries = 512;
    static constexpr std::size_t kBuiltInCount = 115;

    // The built-in words, each followed by ';'.
    static std::u16string_view BuiltInText();

    // The built-in words, then `configured` (with a ';' added when it is not empty and does not
    // end in one), cut at each ';'. Whatever follows the last ';' is dropped, and so are empty
    // pieces (";;"): an empty entry would end the masking there and leave every later word
    // unmasked.
    void Build(std::u16string_view configured);

    // out := text with every banned word starred.
    void Mask(std::u16string& out, std::u16string_view text) const;

    std::size_t Count() const { return m_count; }
    const std::u16string& Entry(std::size_t i) const { return m_entries[i]; }

private:
    std::array<std::u16string, kMaxEntries> m_entries;
    std::size_t m_count = 0;
};
