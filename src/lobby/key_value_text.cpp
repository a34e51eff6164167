// The key/value text's tokenizer.
#include "lobby/key_value_text.h"

#include <vector>

int CKeyValueText::SetDelimiters(const std::u16string& delimiters)
{
    if (delimiters.empty()) return 0;
    m_delimiters = delimiters;
    return 1;
}

int CKeyValueText::Parse(const std::u16string& text)
{
    m_entries.clear();
    std::vector<std::u16string> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        // Before any SetDelimiters call the set is empty: the whole text then becomes one token,
        // and one token makes no pair.
        const std::size_t start = text.find_first_not_of(m_delimiters, at);
        if (start == std::u16string::npos) break;
        std::size_t end = text.find_first_of(m_delimiters, start);
        if (end == std::u16string::npos) end = text.size();
        tokens.push_back(text.substr(start, end - start));
        // `at` stays on the delimiter, which the next search skips; since a token has at least one
        // character, each round moves forward.
        at = end;
    }
    // With five tokens `i` takes 0 and 2, so the fifth is left out.
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) m_entries.emplace(tokens[i], tokens[i + 1]);
    return 1;
}

std::u16string CKeyValueText::Lookup(const std::u16string& key) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? std::u16string() : it->second;
}
