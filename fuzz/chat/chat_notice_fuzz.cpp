// libFuzzer: 84 bytes as a server notice (user ids, two 32-byte UTF-8 nicknames with or without
// their zero, template number, amount, time) through the template formatter's reader and, without
// a resource manager, its line. Checks: nothing reads past a name's field (each name is at most
// its 32 bytes), names come out escaped, the six time tokens are plain numbers, and without a
// resource manager the line is empty.
#include "chat/chat_template.h"
#include "platform/base/text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size != sizeof(NoticeEntry)) return 0;
    // A heap copy of exactly the record's size, so the sanitizer sees any read past it.
    auto record = std::make_unique<NoticeEntry>();
    std::memcpy(record.get(), data, sizeof(NoticeEntry));
    ChatTemplate* formatter = GetChatTemplateFormatter();
    TokenMap tokens;
    if (!formatter->BuildServerNoticeTokens(record.get(), tokens)) std::abort();
    for (const char16_t* name : {u"{<!3!>}", u"{<!4!>}"}) {
        const std::u16string& value = tokens[name];
        if (value.find(u'<') != std::u16string::npos || value.find(u'>') != std::u16string::npos ||
            value.find(u'"') != std::u16string::npos)
            std::abort();
        // Unescaped, a name is at most its field's 32 bytes (32 units at most).
        std::u16string plain = value;
        for (const char16_t* entity : {u"&amp;", u"&lt;", u"&gt;", u"&quot;"})
            for (std::size_t at = plain.find(entity); at != std::u16string::npos; at = plain.find(entity, at + 1))
                plain.replace(at, std::char_traits<char16_t>::length(entity), u"x");
        if (plain.size() > 32) std::abort();
    }
    for (int token = 14; token <= 19; ++token) {
        const std::u16string& value = tokens[u"{<!" + plat::Utf8ToUtf16(std::to_string(token)) + u"!>}"];
        if (value.empty() || value.size() > 6) std::abort();
        for (char16_t c : value)
            if (c < u'0' || c > u'9') std::abort();
    }
    std::u16string line = u"old";
    formatter->FormatServerNotice(line, record.get());
    if (!line.empty()) std::abort();
    return 0;
}
