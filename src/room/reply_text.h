// The member's own automatic reply as "usersetting.ini" keeps it, read and written without a
// window: the short form the editor rebuilds its text from ("IndexData": text with "{!<id>!}"
// codes) and the reply as it is sent ("Content": full emoticon codes whose message number is
// the placeholder the chat input fills at sending time).
//
// The file is the member's own and may be edited by hand, so the reader takes anything: a code
// cut short stays text, a code whose number is too long to be an id is skipped, and nothing here
// looks anything up.
//
// Which thread calls: any (no state).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace replytext {

// Longest "IndexData" read back, in UTF-16 units (the buffer, its terminating zero included).
constexpr std::size_t kIndexDataBuffer = 520;

// The longest id a code may carry; more digits than this skip the code.
constexpr std::size_t kMaxIdDigits = 9;

struct Piece {
    enum Kind {
        Text,      // `text` goes in as typed
        Emoticon,  // `id` names the emoticon; `text` is the code as it stood
        Skipped,   // a code whose number is no id (too many digits); `text` is the code
    };
    Kind kind = Text;
    std::int32_t id = 0;
    std::u16string text;
};

// Cuts `data` into runs of text and "{!" digits "!}" codes, in order. A "{!" with no "!}" after
// it, or whose content is empty or holds anything but decimal digits, is text. Neighbouring text
// runs are merged, so no two Text pieces follow each other.
std::vector<Piece> ParseIndexData(std::u16string_view data);

// `data` with each emoticon code's number passed through `map` (answering -1 keeps the code as
// it stood). Text and skipped codes are kept.
template <typename Map>
std::u16string MapEmoticonIds(std::u16string_view data, Map&& map);

// In every message code "{!type-id-number...!}" whose number (third field) is `number`, the
// number becomes `placeholder`. Everything else, digits the member typed included, is kept.
std::u16string MarkMessageNumber(std::u16string_view text, std::u16string_view number, std::u16string_view placeholder);

// Removes every line break character (CR, LF, VT, FF, NEL, U+2028, U+2029) and every U+0020
// blank: the stored reply is one ini line.
void RemoveBreaksAndBlanks(std::u16string& text);

// ---- template definition ----

std::u16string DecimalText(std::int64_t value);

template <typename Map>
std::u16string MapEmoticonIds(std::u16string_view data, Map&& map)
{
    std::u16string out;
    out.reserve(data.size());
    for (const Piece& piece : ParseIndexData(data)) {
        if (piece.kind != Piece::Emoticon) {
            out += piece.text;
            continue;
        }
        const std::int64_t mapped = map(piece.id);
        if (mapped < 0) {
            out += piece.text;
        } else {
            out += u"{!";
            out += DecimalText(mapped);
            out += u"!}";
        }
    }
    return out;
}

}  // namespace replytext
