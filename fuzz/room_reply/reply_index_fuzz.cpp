// Arbitrary "IndexData" (UTF-16 units, two bytes each) through the reader the reply editor uses,
// up to 10 000 units: the pieces must put the input back together unit for unit (no text is
// lost or invented), no two text runs follow each other, each code is "{!" decimal digits "!}"
// with its id read right, and only codes too long for an id are skipped. The same input then
// goes through the save's steps: the line joining leaves no break or blank, and marking a
// message number is undone exactly by putting the number back.
#include "room/reply_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kMaxUnits = 10000;
constexpr char16_t kMarker[] = u"*#$bo@&*";

void Check(bool ok)
{
    if (!ok) std::abort();
}

bool IsDigits(std::u16string_view text)
{
    if (text.empty()) return false;
    for (char16_t c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// In one pass: replacing in place moves the rest of the text at every occurrence.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t found = text.find(from); found != std::u16string_view::npos; found = text.find(from, at)) {
        out.append(text, at, found - at);
        out += to;
        at = found + from.size();
    }
    out.append(text, at);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string input;
    input.reserve(std::min(size / 2, kMaxUnits));
    for (std::size_t i = 0; i + 1 < size && input.size() < kMaxUnits; i += 2)
        input.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    const auto pieces = replytext::ParseIndexData(input);
    std::u16string joined;
    joined.reserve(input.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const replytext::Piece& p = pieces[i];
        Check(!p.text.empty());
        joined += p.text;
        if (p.kind == replytext::Piece::Text) {
            Check(i == 0 || pieces[i - 1].kind != replytext::Piece::Text);
            continue;
        }
        Check(p.text.size() >= 5 && p.text.compare(0, 2, u"{!") == 0 &&
              p.text.compare(p.text.size() - 2, 2, u"!}") == 0);
        const std::u16string_view digits = std::u16string_view(p.text).substr(2, p.text.size() - 4);
        Check(IsDigits(digits));
        std::size_t first = 0;
        while (first + 1 < digits.size() && digits[first] == u'0') ++first;
        const std::size_t significant = digits.size() - first;
        if (p.kind == replytext::Piece::Skipped) {
            Check(significant > replytext::kMaxIdDigits);
            continue;
        }
        Check(p.kind == replytext::Piece::Emoticon && significant <= replytext::kMaxIdDigits);
        std::int64_t value = 0;
        for (std::size_t k = first; k < digits.size(); ++k) value = value * 10 + (digits[k] - u'0');
        Check(p.id >= 0 && p.id == value);
    }
    Check(joined == input);

    // Mapping every id to itself and keeping the skipped ones gives the input back, but for the
    // leading zeros of ids.
    const std::u16string same = replytext::MapEmoticonIds(input, [](std::int32_t id) { return std::int64_t{id}; });
    Check(replytext::ParseIndexData(same).size() == pieces.size());

    std::u16string line = input;
    replytext::RemoveBreaksAndBlanks(line);
    for (char16_t c : line)
        Check(c != u'\r' && c != u'\n' && c != u' ' && c != u'\v' && c != u'\f' && c != u'\u0085' && c != u'\u2028' &&
              c != u'\u2029');

    // The number: the input's first unit as a decimal text, 1 to 5 digits.
    if (!input.empty() && input.find(kMarker) == std::u16string::npos) {
        const std::u16string number = replytext::DecimalText(input.front());
        const std::u16string marked = replytext::MarkMessageNumber(input, number, kMarker);
        Check(ReplaceAll(marked, kMarker, number) == input);
    }
    return 0;
}
