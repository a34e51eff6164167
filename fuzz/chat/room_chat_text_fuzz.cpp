// libFuzzer: bytes as the text of a received public line, private line or owner post through the
// main frame's rendering (chat/room_chat_text.h). The first two bytes choose the kind, the sender
// level (a few with and without the rights asked, and the two short levels), the rights granted
// and the member's blocks; the rest is the text (UTF-8). Checks: nothing crashes; what the text
// typed never leaves the text as markup (every "<" of the line is one of the line's own tags);
// a short level's line keeps at most its limit of the message's characters; a line never grows
// beyond a fixed frame around the escaped text.
#include "chat/chat_markup.h"
#include "chat/room_chat_text.h"
#include "platform/base/text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool StartsWithAt(std::u16string_view text, std::size_t at, std::u16string_view part)
{
    return text.compare(at, part.size(), part) == 0;
}

// The tags the rendering writes itself.
bool OwnTag(std::u16string_view line, std::size_t at)
{
    static constexpr std::u16string_view kTags[] = {u"<font face=\"",
                                                    u"</font>",
                                                    u"<b>",
                                                    u"</b>",
                                                    u"<u>",
                                                    u"</u>",
                                                    u"<i>",
                                                    u"</i>",
                                                    u"<s>",
                                                    u"</s>",
                                                    u"<a href=ormaid://",
                                                    u"</a>",
                                                    u"<font color=black>"};
    for (std::u16string_view tag : kTags)
        if (StartsWithAt(line, at, tag)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::uint32_t kind = data[0] % 4;  // 0: not a chat kind
    const std::int32_t levels[] = {1, 2, 3, 71, roomchat::kShortLevel, roomchat::kLongerLevel, -1, 0x7FFFFFFF};
    const std::int32_t level = levels[(data[0] >> 2) % 8];
    const std::uint8_t flags = data[1];
    roomchat::Blocks blocks;
    blocks.publicChat = flags & 1;
    blocks.privateChat = flags & 2;
    blocks.ownerPosts = flags & 4;
    blocks.moodBars = flags & 8;
    const bool fontRight = flags & 16, codesRight = flags & 32;
    const roomchat::LevelRight rights = [&](std::int32_t, int right) {
        return right == roomchat::kRightFontLine ? fontRight : right == roomchat::kRightEmoticons && codesRight;
    };
    const std::u16string text = plat::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    const roomchat::WordMask mask = [](std::u16string& t) {
        for (std::size_t at = t.find(u"bad"); at != std::u16string::npos; at = t.find(u"bad", at))
            t.replace(at, 3, u"***");
    };

    const std::u16string line = roomchat::RenderChatText(kind, level, text, blocks, rights, mask);
    if (kind == 0 && !line.empty()) std::abort();

    // Every "<" is one of the line's own tags; every "&" starts one of the four entities.
    for (std::size_t at = line.find(u'<'); at != std::u16string::npos; at = line.find(u'<', at + 1))
        if (!OwnTag(line, at)) std::abort();
    for (std::size_t at = line.find(u'&'); at != std::u16string::npos; at = line.find(u'&', at + 1))
        if (!StartsWithAt(line, at, u"&amp;") && !StartsWithAt(line, at, u"&lt;") && !StartsWithAt(line, at, u"&gt;") &&
            !StartsWithAt(line, at, u"&quot;"))
            std::abort();

    // A line is the escaped text (at most six units a character) in a bounded frame; an owner
    // post whose first "}" stands before its name's "," shows the name inside its message too.
    if (line.size() > 256 + 2 * 6 * text.size()) std::abort();

    // The pieces on their own, on the raw text too.
    const std::u16string cut = roomchat::CutMessage(text, roomchat::kShortLimit);
    if (cut.size() > text.size()) std::abort();
    if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF) std::abort();
    if (cut.size() > roomchat::kShortLimit && !(text.size() >= 2 && text[0] == u'{' && text[1] == u'!')) std::abort();
    std::int32_t id = 0;
    std::u16string name;
    roomchat::FormatOwnerLine(text, &id, &name);
    roomchat::FormatFontLine(text);
    roomchat::CountEmoticonCodes(text);
    roomchat::IsMoodBarCode(text);
    return 0;
}
