// Arbitrary room records (any text length, lone surrogates, any words) through the control bar's
// copy and the properties request body. Either every text lies whole in its field, as well-formed
// UTF-8 ending in a zero inside the field, or the conversion refuses and leaves the body zero. The
// field bytes are decoded here by a decoder of this file's own and compared with the record's
// text (a lone surrogate read as U+FFFD), never with the conversion's own output.
#include "room/room_properties.h"
#include "session/room_object.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) { }
    std::uint32_t Word()
    {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return w;
    }
    // Up to 1023 UTF-16 units: far past the widest field.
    std::u16string Text()
    {
        const std::size_t n = (Byte() | (Byte() << 8)) & 0x3FF;
        std::u16string out;
        for (std::size_t i = 0; i < n && m_at < m_size; ++i)
            out.push_back(static_cast<char16_t>(Byte() | (Byte() << 8)));
        return out;
    }

private:
    unsigned Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The text with each lone surrogate replaced by U+FFFD, as code points.
std::u32string CodePoints(const std::u16string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(u);
        }
    }
    return out;
}

std::size_t Utf8Size(const std::u32string& points)
{
    std::size_t n = 0;
    for (char32_t c : points) n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    return n;
}

// Strict UTF-8 decoding of `bytes`; false on any ill-formed sequence (overlong forms, surrogates,
// values above U+10FFFF, a sequence cut at the end).
bool DecodeUtf8(const std::string& bytes, std::u32string& out)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = bytes[i];
        int extra = 0;
        char32_t c = 0, least = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = bytes[i + k];
            if ((n & 0xC0) != 0x80) return false;
            c = (c << 6) | (n & 0x3F);
        }
        if (extra > 0 && c < least) return false;
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out.push_back(c);
        i += 1 + extra;
    }
    return true;
}

// Whether the record's text was representable: no zero character and room for its terminator.
bool Fits(const std::u16string& text, std::size_t fieldSize)
{
    return text.find(u'\0') == std::u16string::npos && Utf8Size(CodePoints(text)) < fieldSize;
}

// The field holds exactly `text`, well-formed, then zeros to its end.
void CheckField(const char* field, std::size_t size, const std::u16string& text)
{
    const void* zero = std::memchr(field, 0, size);
    if (!zero) std::abort();
    const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(zero) - field);
    for (std::size_t i = n; i < size; ++i)
        if (field[i] != 0) std::abort();
    std::u32string decoded;
    if (!DecodeUtf8(std::string(field, n), decoded)) std::abort();
    if (decoded != CodePoints(text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    CRoomObject room(in.Word());
    room.roomword1 = in.Word();
    room.roomword2 = in.Word();
    room.flags = in.Word();
    const std::uint32_t ownId = in.Word();
    room.name = in.Text();
    room.text2 = in.Text();
    room.notice = in.Text();
    room.shorttext = in.Text();
    room.text4 = in.Text();

    RoomPropertiesRecord record;
    CopyRoomProperties(room, record);
    if (record.roomId != room.roomid || record.value2 != room.roomword1 || record.extra[3] != room.OwnerId() ||
        record.extra[4] != room.flags || record.roomName != room.name || record.text2 != room.text2 ||
        record.text3 != room.notice || record.text4 != room.text4 || record.password != room.shorttext)
        std::abort();

    roomwire::RoomPropertiesBody body;
    std::memset(&body, 0x5A, sizeof body);
    const bool built = BuildRoomPropertiesBody(record, ownId, body);
    const bool fits = Fits(record.roomName, sizeof body.name) && Fits(record.text2, sizeof body.text2) &&
                      Fits(record.text3, sizeof body.notice) && Fits(record.password, sizeof body.shortText) &&
                      Fits(record.text4, sizeof body.text4);
    if (built != fits) std::abort();
    if (!built) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&body);
        for (std::size_t i = 0; i < sizeof body; ++i)
            if (bytes[i] != 0) std::abort();
        return 0;
    }
    CheckField(body.name, sizeof body.name, record.roomName);
    CheckField(body.text2, sizeof body.text2, record.text2);
    CheckField(body.notice, sizeof body.notice, record.text3);
    CheckField(body.shortText, sizeof body.shortText, record.password);
    CheckField(body.text4, sizeof body.text4, record.text4);
    if (body.roomId != room.roomid || body.roomWord1 != room.roomword1 || body.roomWord2 != room.roomword2 ||
        body.flags != room.flags || body.senderId != ownId)
        std::abort();
    return 0;
}
