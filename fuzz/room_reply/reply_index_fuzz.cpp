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
#include <cstring>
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

bool IsBreakOrBlank(char16_t c)
{
    switch (c) {
    case u'\r':
    case u'\n':
    case u' ':
    case u'\v':
    case u'\f':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029': return true;
    default: return false;
    }
}

bool SameUnits(const char16_t* a, const char16_t* b, std::size_t units)
{
    return std::memcmp(a, b, units * sizeof(char16_t)) == 0;
}

// Where `what` first starts in `text`, or null. Walked with pointers and compared with memcmp:
// the harness runs this over every input, and the standard find compares unit by unit through
// calls the fuzzer's comparison tracing slows down many times.
const char16_t* Find(std::u16string_view text, std::u16string_view what)
{
    if (what.empty() || text.size() < what.size()) return nullptr;
    const char16_t* const last = text.data() + (text.size() - what.size());
    for (const char16_t* p = text.data(); p <= last; ++p)
        if (*p == what.front() && SameUnits(p, what.data(), what.size())) return p;
    return nullptr;
}

// In one pass: replacing in place moves the rest of the text at every occurrence.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to)
{
    std::u16string out;
    out.reserve(text.size());
    const char16_t* at = text.data();
    const char16_t* const end = at + text.size();
    for (const char16_t* found = Find(text, from); found;
         found = Find(std::u16string_view(at, static_cast<std::size_t>(end - at)), from)) {
        out.append(at, found);
        out += to;
        at = found + from.size();
    }
    out.append(at, end);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string input(std::min(size / 2, kMaxUnits), u'\0');
    const std::uint8_t* byte = data;
    for (char16_t& unit : input) {
        unit = static_cast<char16_t>(byte[0] | (byte[1] << 8));
        byte += 2;
    }

    const auto pieces = replytext::ParseIndexData(input);
    // The pieces, one after the other, are the input: each stands where the last one ended.
    std::size_t joined = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const replytext::Piece& p = pieces[i];
        Check(!p.text.empty());
        Check(p.text.size() <= input.size() - joined && SameUnits(p.text.data(), input.data() + joined, p.text.size()));
        joined += p.text.size();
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
    Check(joined == input.size());

    // Mapping every id to itself and keeping the skipped ones gives the input back, but for the
    // leading zeros of ids.
    const std::u16string same = replytext::MapEmoticonIds(input, [](std::int32_t id) { return std::int64_t{id}; });
    Check(replytext::ParseIndexData(same).size() == pieces.size());

    std::u16string line = input;
    replytext::RemoveBreaksAndBlanks(line);
    for (const char16_t c : line) Check(!IsBreakOrBlank(c));

    // The number: the input's first unit as a decimal text, 1 to 5 digits.
    if (!input.empty() && !Find(input, kMarker)) {
        const std::u16string number = replytext::DecimalText(input.front());
        const std::u16string marked = replytext::MarkMessageNumber(input, number, kMarker);
        const std::u16string back = ReplaceAll(marked, kMarker, number);
        Check(back.size() == input.size() && SameUnits(back.data(), input.data(), input.size()));
    }
    return 0;
}
