/*
 * Reads video-call links in two ways over one key table. ParseVcxLink is lenient: it finds the
 * scheme anywhere, skips fields it doesn't know and writes values into the record by byte offset.
 * IsWellFormedVcxLink is strict and writes nothing. Neither calls the other, so a link can parse
 * and still fail the strict test.
 */
#include "chat/vcx_link.h"

#include "platform/base/text.h"

#include <cstring>
#include <string>

namespace {

constexpr std::u16string_view kScheme = u"vcx://";

enum class FieldKind { Number, Text };

struct Key {
    std::u16string_view name;  // with its colon
    std::size_t offset;
    FieldKind kind;
    std::size_t bytes;  // texts: the room, zero included
};

// Both readers take the first key that a field begins with. The colon is part of each name, so no
// entry is a prefix of another and their order doesn't matter.
constexpr Key kKeys[] = {
    {u"callid:", vcxoffset::kCallId, FieldKind::Text, kVcxCallIdBytes},
    {u"seq:", vcxoffset::kSeq, FieldKind::Number, 4},
    {u"vcbid:", vcxoffset::kVcbId, FieldKind::Number, 4},
    {u"caller:", vcxoffset::kCaller, FieldKind::Number, 4},
    {u"callee:", vcxoffset::kCallee, FieldKind::Number, 4},
    {u"mediatype:", vcxoffset::kMediaType, FieldKind::Text, kVcxMediaTypeBytes},
    {u"action:", vcxoffset::kAction, FieldKind::Number, 4},
    {u"host:", vcxoffset::kHost, FieldKind::Number, 4},
    {u"port:", vcxoffset::kPort, FieldKind::Number, 4},
};
constexpr std::u16string_view kRefuse = u"refuse";

// Where the fields begin: just after the first "vcx://" of any case; npos without one.
std::size_t FieldsStart(std::u16string_view url)
{
    if (url.size() < kScheme.size()) return std::u16string_view::npos;
    for (std::size_t i = 0; i + kScheme.size() <= url.size(); ++i) {
        if (plat::EqualsNoCase(url.substr(i, kScheme.size()), kScheme)) return i + kScheme.size();
    }
    return std::u16string_view::npos;
}

unsigned char* Place(VideoCallRecord& record, std::size_t offset)
{
    return reinterpret_cast<unsigned char*>(&record) + offset;
}

void PutNumber(VideoCallRecord& record, std::size_t offset, std::u16string_view digits)
{
    // The copy supplies the ending zero that _wtoi needs, since the view may stop in the middle of
    // the link. Text without leading digits gives 0.
    const std::int32_t value = _wtoi(std::u16string(digits).c_str());
    std::memcpy(Place(record, offset), &value, sizeof value);
}

// The UTF-8 text cut at a character boundary to at most room - 1 bytes, then its zero.
void PutText(VideoCallRecord& record, std::size_t offset, std::size_t room, std::u16string_view text)
{
    std::string bytes = plat::Utf16ToUtf8(text);
    if (bytes.size() > room - 1) {
        // With room for 33 bytes the cut starts at 32; if a three-byte character began at 31, it
        // moves back to 31 and drops that character whole.
        std::size_t cut = room - 1;
        // Back to the first byte of the character the cut falls into.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
        bytes.resize(cut);
    }
    unsigned char* place = Place(record, offset);
    // Clearing the full room ends the text and wipes the rest of a longer value when a key comes
    // twice.
    std::memset(place, 0, room);
    std::memcpy(place, bytes.data(), bytes.size());
}

bool IsTextChar(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' ||
           c == u':' || c == u'/' || c == u'+' || c == u'-';
}

bool IsNumberValue(std::u16string_view v)
{
    if (!v.empty() && v[0] == u'-') v.remove_prefix(1);
    if (v.empty() || v.size() > 10) return false;
    for (char16_t c : v) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

bool IsTextValue(std::u16string_view v, std::size_t room)
{
    // The allowed characters each take one byte in UTF-8, so this count is also the byte count and
    // PutText never has to cut such a value.
    if (v.empty() || v.size() > room - 1) return false;
    for (char16_t c : v) {
        if (!IsTextChar(c)) return false;
    }
    return true;
}

}  // namespace

bool ParseVcxLink(std::u16string_view url, VideoCallRecord& record, bool& refuse)
{
    std::memset(&record, 0, sizeof record);
    refuse = false;
    const std::size_t start = FieldsStart(url);
    if (start == std::u16string_view::npos) return false;
    std::u16string_view rest = url.substr(start);
    // Empty, unknown and refusing fields use up the count too; fields past the limit are ignored
    // and the result is still true.
    for (std::size_t n = 0; n < kVcxMaxFields; ++n) {
        const std::size_t semi = rest.find(u';');
        const std::u16string_view field = rest.substr(0, semi);
        // A prefix is enough here, while the strict test wants the exact word. The loop goes on,
        // so later fields still fill the record.
        if (field.substr(0, kRefuse.size()) == kRefuse) {
            refuse = true;
        } else {
            for (const Key& key : kKeys) {
                if (field.substr(0, key.name.size()) != key.name) continue;
                const std::u16string_view value = field.substr(key.name.size());
                if (key.kind == FieldKind::Number)
                    PutNumber(record, key.offset, value);
                else
                    PutText(record, key.offset, key.bytes, value);
                break;
            }
        }
        if (semi == std::u16string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    return true;
}

bool IsWellFormedVcxLink(std::u16string_view url)
{
    if (url.size() < kScheme.size() || !plat::EqualsNoCase(url.substr(0, kScheme.size()), kScheme)) return false;
    std::u16string_view rest = url.substr(kScheme.size());
    for (std::size_t n = 0; n < 64; ++n) {
        const std::size_t semi = rest.find(u';');
        const std::u16string_view field = rest.substr(0, semi);
        if (!field.empty() && field != kRefuse) {
            const Key* found = nullptr;
            for (const Key& key : kKeys) {
                if (field.substr(0, key.name.size()) == key.name) {
                    found = &key;
                    break;
                }
            }
            if (!found) return false;
            const std::u16string_view value = field.substr(found->name.size());
            if (found->kind == FieldKind::Number ? !IsNumberValue(value) : !IsTextValue(value, found->bytes))
                return false;
        }
        if (semi == std::u16string_view::npos) return true;
        rest.remove_prefix(semi + 1);
    }
    return false;
}

std::uint32_t VcxCallee(const VideoCallRecord& record)
{
    std::uint32_t value = 0;
    // Copies the same four bytes PutNumber wrote; a callee of -1 comes back as 4294967295.
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + vcxoffset::kCallee, sizeof value);
    return value;
}
