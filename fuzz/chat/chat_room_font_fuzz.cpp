// Bytes as the "ROOMFONT" section of "usersetting.ini" through the font read, then the room font
// through the texts the chat bar builds of it, and the bytes as a typed line through the level
// cut: nothing may crash or read out of bounds, and what each text promises holds.
#include "chat/chat_input_text.h"
#include "platform/base/text.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

const std::string& IniPath()
{
    static const std::string path = "/tmp/orma_room_font_fuzz_" + std::to_string(::getpid()) + ".ini";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8 * 1024) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(IniPath(), std::ios::binary | std::ios::trunc);
        out << "[ROOMFONT]\r\n" << bytes;
    }
    RoomFontRecord font{};
    chatinput::ReadRoomFont(plat::Utf8ToUtf16(IniPath()), font);
    // The face is read into its 32 characters, always ended.
    bool ended = false;
    for (char16_t c : font.faceName) ended = ended || c == 0;
    Check(ended);

    const std::u16string header = chatinput::FontHeader(font);
    Check(header.size() >= 2 && header.front() == u'{' && header.back() == u'}');
    const std::u16string html = chatinput::FontHtml(font, u"x");
    Check(html.rfind(u"<font face=\"", 0) == 0);
    Check(html.size() >= 7 && html.compare(html.size() - 7, 7, u"</font>") == 0);
    // The face cannot leave its attribute.
    const std::size_t faceEnd = html.find(u'"', 12);
    Check(faceEnd != std::u16string::npos && html.compare(faceEnd, 9, u"\" style=\"") == 0);

    const std::u16string typed = plat::Utf8ToUtf16(bytes);
    for (std::size_t limit : {std::size_t{15}, std::size_t{25}}) {
        const std::u16string cut = chatinput::CutTypedText(typed, limit);
        Check(cut.size() <= limit || cut == typed);
        Check(typed.compare(0, cut.size(), cut) == 0);
        if (cut.size() < typed.size() && !cut.empty()) Check(!(cut.back() >= 0xD800 && cut.back() <= 0xDBFF));
    }
    return 0;
}
