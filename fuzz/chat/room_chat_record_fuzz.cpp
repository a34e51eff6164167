// libFuzzer: bytes as a received chat record of any kind (public and private lines, owner posts,
// horn and plain broadcasts, big presents, treasure boxes) through the main frame's rendering
// (chat/room_chat_text.h). Byte 0 chooses the kind and the sender level, byte 1 the rights and
// the member's blocks, bytes 2-9 the present id, count and box flags; the rest is split at the
// first two zero bytes into the sender's name, the receiver's name and the text (UTF-8), so texts
// full of "{", ",", "}", "{!", "!}" and overlong fields reach every line. Checks: nothing crashes;
// a name or text never enters the line as markup (every "<" is one of the line's own tags; every
// "&" starts an entity); blocked broadcasts and unknown kinds give nothing; a line stays within a
// bounded frame around its escaped pieces.
#include "chat/room_chat_text.h"
#include "platform/base/text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool StartsWithAt(std::u16string_view text, std::size_t at, std::u16string_view part)
{
    return text.compare(at, part.size(), part) == 0;
}

// The tags the rendering writes itself, up to their first variable piece.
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
                                                    u"<font color=black>",
                                                    u"<{image_horn}>",
                                                    u"<{image_gift}>",
                                                    u"<font color=#FF0099>",
                                                    u"<font color=#",
                                                    u"<font color=LightSkyBlue >",
                                                    u"<bigpresent sid=",
                                                    u"<font color=#7EB9F3>",
                                                    u"<font color=#FF0000>"};
    for (std::u16string_view tag : kTags)
        if (StartsWithAt(line, at, tag)) return true;
    return false;
}

std::uint32_t Word(const std::uint8_t* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The present templates as a pack has them: the tokens, replaced by their values.
bool Template(std::u16string& out, int id, const TokenMap& tokens, int kind)
{
    if (kind != 3 || id % 3 == 0) return false;
    out.clear();
    for (const auto& [token, value] : tokens) out += value + u" ";
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 10) return 0;
    roomchat::ChatRecordFields record;
    record.kind = data[0] % 9;  // 0 and 8: not chat kinds
    const std::int32_t levels[] = {1, 2, 3, 71, roomchat::kShortLevel, roomchat::kLongerLevel, -1, 0x7FFFFFFF};
    record.senderLevel = levels[(data[0] >> 4) % 8];
    const std::uint8_t flags = data[1];
    roomchat::RenderContext context;
    context.blocks.publicChat = flags & 1;
    context.blocks.privateChat = flags & 2;
    context.blocks.ownerPosts = flags & 4;
    context.blocks.moodBars = flags & 8;
    context.blocks.broadcasts = flags & 16;
    const bool fontRight = flags & 32, codesRight = flags & 64;
    context.hasRight = [&](std::int32_t, int right) {
        return right == roomchat::kRightFontLine ? fontRight : right == roomchat::kRightEmoticons && codesRight;
    };
    context.mask = [](std::u16string& t) {
        for (std::size_t at = t.find(u"bad"); at != std::u16string::npos; at = t.find(u"bad", at))
            t.replace(at, 3, u"***");
    };
    context.templates = Template;
    context.now = 1700000000;
    record.present.presentId = Word(data + 2) & 0xFFFF;
    record.present.presentCount = Word(data + 2) >> 16;
    record.boxFlags = Word(data + 6);
    record.present.senderId = Word(data + 2);
    record.present.receiverId = Word(data + 6);

    std::string_view rest(reinterpret_cast<const char*>(data + 10), size - 10);
    std::string pieces[3];
    for (int i = 0; i < 2; ++i) {
        const std::size_t zero = rest.find('\0');
        if (zero == std::string_view::npos) break;
        pieces[i] = rest.substr(0, zero);
        rest.remove_prefix(zero + 1);
    }
    pieces[2] = rest;
    record.present.senderName = plat::Utf8ToUtf16(pieces[0]);
    record.present.receiverName = plat::Utf8ToUtf16(pieces[1]);
    record.present.roomName = record.present.receiverName;
    const std::u16string text = plat::Utf8ToUtf16(pieces[2]);
    record.text = text;

    const std::u16string line = roomchat::RenderRoomChat(record, context);
    if ((record.kind == 0 || record.kind == 8) && !line.empty()) std::abort();
    if ((record.kind == roomchat::kKindHorn || record.kind == roomchat::kKindBroadcast) && context.blocks.broadcasts &&
        !line.empty())
        std::abort();

    for (std::size_t at = line.find(u'<'); at != std::u16string::npos; at = line.find(u'<', at + 1))
        if (!OwnTag(line, at)) std::abort();
    for (std::size_t at = line.find(u'&'); at != std::u16string::npos; at = line.find(u'&', at + 1))
        if (!StartsWithAt(line, at, u"&amp;") && !StartsWithAt(line, at, u"&lt;") && !StartsWithAt(line, at, u"&gt;") &&
            !StartsWithAt(line, at, u"&quot;"))
            std::abort();
    // A present line names its people twice (the data element and the template; the receiver's
    // name stands in for the room's name here too, so four times). A horn line's name is cut from
    // the text, and the message after the text's first "}" may hold it again: the text twice.
    const std::size_t pieceUnits =
        2 * text.size() + 4 * (record.present.senderName.size() + record.present.receiverName.size());
    if (line.size() > 512 + 6 * pieceUnits) std::abort();

    // The line formats on their own, on the raw text.
    std::int32_t id = 0;
    std::u16string name;
    std::uint32_t colour = 0;
    roomchat::FormatHornLine(text, &id, &name, &colour);
    if (name.size() > text.size()) std::abort();
    roomchat::FormatTreasureBoxes(record.boxFlags, record.present.senderId, text);
    return 0;
}
