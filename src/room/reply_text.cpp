// The stored automatic reply's two forms.
#include "room/reply_text.h"

#include <string>

namespace replytext {

namespace {

// The texts are walked with pointers, once: comparing pointers costs nothing beyond the compare,
// and no unit is looked at more than a few times however the openings and closings lie.

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Whether "{!" (or "!}") starts at `p`, before `end`. (The bounds are compared as pointers: the
// fuzzer's comparison tracing, which follows every integer compare, leaves those alone.)
bool OpensAt(const char16_t* p, const char16_t* end)
{
    return p != end && p + 1 != end && p[0] == u'{' && p[1] == u'!';
}
bool ClosesAt(const char16_t* p, const char16_t* end)
{
    return p != end && p + 1 != end && p[0] == u'!' && p[1] == u'}';
}

// The "!}" that ends the code opening at `open`, or null when that opening starts no code. A code
// holds one or more decimal digits and nothing else; as digits hold no '!', its closing is the
// first "!}" after the opening, right after the digits.
const char16_t* CodeClose(const char16_t* open, const char16_t* end)
{
    const char16_t* const digits = open + 2;
    const char16_t* p = digits;
    while (p != end && IsDigit(*p)) ++p;
    return p != digits && ClosesAt(p, end) ? p : nullptr;
}

void AddText(std::vector<Piece>& pieces, const char16_t* from, const char16_t* to)
{
    if (from == to) return;
    Piece piece;
    piece.text.assign(from, to);
    pieces.push_back(std::move(piece));
}

}  // namespace

std::u16string DecimalText(std::int64_t value)
{
    std::u16string out;
    for (char c : std::to_string(value)) out.push_back(static_cast<char16_t>(c));
    return out;
}

std::vector<Piece> ParseIndexData(std::u16string_view data)
{
    const char16_t* const begin = data.data();
    const char16_t* const end = begin + data.size();
    std::vector<Piece> pieces;
    // A code and the text before it for every opening at most, and the text after the last: room
    // for them all at once, rather than moving every piece made so far each time the list grows.
    std::size_t openings = 0;
    for (const char16_t* p = begin; p != end; ++p)
        if (OpensAt(p, end)) ++openings;
    pieces.reserve(2 * openings + 1);
    // The text not yet in a piece starts at `text`: it runs up to the next code, so no two text
    // pieces follow each other.
    const char16_t* text = begin;
    const char16_t* p = begin;
    while (p != end) {
        if (!OpensAt(p, end)) {
            ++p;
            continue;
        }
        const char16_t* const close = CodeClose(p, end);
        if (!close) {
            // Not a code, or one cut short: its opening is text, and the search goes on right
            // after it (the content may hold the next code's opening).
            p += 2;
            continue;
        }
        AddText(pieces, text, p);
        Piece code;
        code.text.assign(p, close + 2);
        // Leading zeros carry no value: the digits that count decide whether it is an id.
        const char16_t* digits = p + 2;
        while (close - digits > 1 && *digits == u'0') ++digits;
        if (close - digits > static_cast<std::ptrdiff_t>(kMaxIdDigits)) {
            code.kind = Piece::Skipped;
        } else {
            std::int32_t id = 0;
            for (const char16_t* d = digits; d != close; ++d) id = id * 10 + (*d - u'0');
            code.kind = Piece::Emoticon;
            code.id = id;
        }
        pieces.push_back(std::move(code));
        text = p = close + 2;
    }
    AddText(pieces, text, end);
    return pieces;
}

std::u16string MarkMessageNumber(std::u16string_view text, std::u16string_view number, std::u16string_view placeholder)
{
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();
    std::u16string out;
    out.reserve(text.size());
    // Everything before `copied` is in `out`.
    const char16_t* copied = begin;
    const char16_t* open = begin;
    while (open != end) {
        if (!OpensAt(open, end)) {
            ++open;
            continue;
        }
        // The code's content runs up to the first "!}" after its opening. A "{!" wholly inside
        // that content means a code opens again before this one closes: the later opening is the
        // code's.
        const char16_t* const inner = open + 2;
        const char16_t* close = inner;
        bool reopened = false;
        for (; close != end && close + 1 != end; ++close) {
            if (ClosesAt(close, end)) break;
            if (OpensAt(close, end) && !ClosesAt(close + 1, end)) {
                reopened = true;
                break;
            }
        }
        if (!ClosesAt(close, end) && !reopened) break;  // no closing: the rest stays as it is
        if (reopened) {
            open = close;
            continue;
        }
        // The third field: after the second '-', up to the next '-' or the end.
        const std::u16string_view body(inner, static_cast<std::size_t>(close - inner));
        const std::size_t first = body.find(u'-');
        const std::size_t second = first == std::u16string_view::npos ? first : body.find(u'-', first + 1);
        if (second != std::u16string_view::npos) {
            const std::size_t third = body.find(u'-', second + 1);
            const std::u16string_view field = body.substr(
                second + 1, third == std::u16string_view::npos ? std::u16string_view::npos : third - second - 1);
            if (!number.empty() && field == number) {
                out.append(copied, inner + second + 1);
                out += placeholder;
                copied = third == std::u16string_view::npos ? close : inner + third;
            }
        }
        open = close + 2;
    }
    out.append(copied, end);
    return out;
}

void RemoveBreaksAndBlanks(std::u16string& text)
{
    // In place: the units kept move down over the ones removed.
    char16_t* kept = text.data();
    for (const char16_t c : text) {
        switch (c) {
        case u'\r':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\u0085':
        case u'\u2028':
        case u'\u2029':
        case u' ': continue;
        default: *kept++ = c;
        }
    }
    text.resize(static_cast<std::size_t>(kept - text.data()));
}

}  // namespace replytext
