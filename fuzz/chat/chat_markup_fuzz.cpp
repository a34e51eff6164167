// Bytes through the chat text markup and the call-link reader: nothing may crash or read out of
// bounds, and what each function promises of its result holds.
#include "chat/chat_markup.h"
#include "chat/vcx_link.h"
#include "platform/base/text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

void CheckUserLink(void (*parse)(std::u16string_view, int&, int&), const std::u16string& text)
{
    int id = 0, start = 0;
    parse(text, id, start);
    // Either no link (both -1) or a name that begins inside the line (or at its end).
    if (start == -1) {
        Check(id == -1);
    } else {
        Check(start > 0 && static_cast<std::size_t>(start) <= text.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 16 * 1024) return 0;
    const int number = data[0];
    const std::u16string text = plat::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

    std::u16string escaped = text;
    EscapeHtmlSpecialChars(escaped);
    for (char16_t c : escaped) Check(c != u'<' && c != u'>' && c != u'"');

    (void)EscapeChatHtmlKeepSignedImages(text);
    (void)EscapeChatHtmlKeepMatchingImages(text, u"31c96f552e5bcaace3c5e1d0de2a4107");

    std::u16string emoticons = text;
    ReplaceEmoticonCodesWithImages(emoticons);
    const int length = GetTextLengthWithEmoticons(text, u"@@", 80);
    Check(length >= static_cast<int>(text.size()));

    std::u16string codes = text;
    ExpandMessageCodes(codes, number, [](std::int32_t id, std::u16string& nickname) {
        if (id % 2) return false;
        nickname = u"<b>\"nick\"</b>&";
        return true;
    });
    std::u16string codesNoLookup = text;
    ExpandMessageCodes(codesNoLookup, number);
    // The action line writes the nickname escaped, never as markup.
    Check(codes.find(u"<b>\"nick\"") == std::u16string::npos);

    std::u16string moods = text;
    ExpandMoodMarkers(moods);
    (void)MakeMoodGreeting(number % 13 - 1);
    (void)ReplaceMessageNumberPlaceholder(text, number);

    CheckUserLink(&ParseFirstUserLink, text);
    CheckUserLink(&ParseSecondUserLink, text);

    VideoCallRecord record;
    bool refuse = true;
    const bool parsed = ParseVcxLink(text, record, refuse);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    // The texts stay zero-terminated within their fields.
    Check(std::memchr(bytes, 0, 33) != nullptr);
    Check(std::memchr(bytes + 52, 0, 513) != nullptr);
    if (!parsed) {
        Check(!refuse);
        for (std::size_t i = 0; i < sizeof record; ++i) Check(bytes[i] == 0);
    }
    (void)VcxCallee(record);
    if (IsWellFormedVcxLink(text)) Check(parsed);
    return 0;
}
