// libFuzzer: the template token rule over arbitrary texts and maps. The first byte chooses how
// many map entries follow; entries and the template are split at 0xFF bytes. Checks that a value
// that holds a token is never scanned again, and that a text without "{<!" comes back as it was.
#include "platform/base/text.h"
#include "platform/respack/token_fill.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::vector<std::string> parts(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF)
            parts.emplace_back();
        else
            parts.back().push_back(static_cast<char>(data[i]));
    }
    const std::size_t entries = std::min<std::size_t>(data[0] % 8, (parts.size() - 1) / 2);
    TokenMap map;
    for (std::size_t i = 0; i < entries; ++i) {
        map[u"{<!" + plat::Utf8ToUtf16(std::to_string(i)) + u"!>}"] = plat::Utf8ToUtf16(parts[2 * i + 1]);
        map[plat::Utf8ToUtf16(parts[2 * i])] = plat::Utf8ToUtf16(parts[2 * i + 1]);
    }
    const std::u16string text = plat::Utf8ToUtf16(parts.back());
    const std::u16string out = FillTokens(text, map);
    if (text.find(u"{<!") == std::u16string::npos && out != text) std::abort();
    // Filling a text that is exactly one known token gives exactly its value, tokens and all.
    for (const auto& [token, value] : map) {
        if (token.rfind(u"{<!", 0) == 0 && FillTokens(token, map) != value && token.size() > 5) {
            bool isToken = token.substr(token.size() - 3) == u"!>}";
            for (std::size_t i = 3; isToken && i + 3 < token.size(); ++i)
                isToken = token[i] >= u'0' && token[i] <= u'9';
            if (isToken && token.size() > 6) std::abort();
        }
    }
    ReplaceAll(out, u"{<!1!>}", u"{<!1!>}{<!1!>}");
    return 0;
}
