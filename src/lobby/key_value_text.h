// A small key/value text: tokens cut at any of a set of delimiter characters, taken in pairs
// (key, value). The lobby reads the game links of the navigation page with it, e.g.
// "{gamekey}{7}\r\n{width}{640}" gives gamekey -> 7 and width -> 640.
//
// Which thread calls: the UI thread (the object is plain data; any single thread may use it).
#pragma once

#include <map>
#include <string>

class CKeyValueText {
public:
    // Every character of `delimiters` cuts tokens on its own. An empty text is refused (0) and the
    // old set kept; otherwise 1.
    int SetDelimiters(const std::u16string& delimiters);
    // Empties the map and fills it from `text`: runs of delimiters make no empty tokens, the
    // 1st, 3rd, 5th ... tokens are keys and the token after each is its value; a key met again
    // keeps its first value; a trailing key without a value is dropped. Always 1.
    int Parse(const std::u16string& text);
    // The value of `key` (compared exactly), or the empty text.
    std::u16string Lookup(const std::u16string& key) const;

    const std::map<std::u16string, std::u16string>& Entries() const { return m_entries; }

private:
    std::u16string m_delimiters;
    std::map<std::u16string, std::u16string> m_entries;
};
