// The stored automatic reply's two forms.
#include "room/reply_text.h"

#include <algorithm>
#include <string>

namespace replytext {

namespace {

constexpr std::u16string_view kOpen = u"{!";
constexpr std::u16string_view kClose = u"!}";

bool AllDigits(std::u16string_view text)
{
    if (text.empty()) return false;
    for (char16_t c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

void AddText(std::vector<Piece>& pieces, std::u16string_view text)
{
    if (text.empty()) return;
    if (!pieces.empty() && pieces.back().kind == Piece::Text) {
        pieces.back().text += text;
        return;
    }
    Piece piece;
    piece.text = std::u16string(text);
    pieces.push_back(std::move(piece));
}

// The first "!}" at or after a position, for positions that only grow: each search starts where
// the last one ended, so a text of many openings and one late closing is read once.
class ClosingFinder {
public:
    explicit ClosingFinder(std::u16string_view text) : m_text(text) { }
    std::size_t After(std::size_t from)
    {
        if (!m_searched || (m_found != std::u16string_view::npos && m_found < from)) {
            m_found = m_text.find(kClose, from);
            m_searched = true;
        }
        return m_found;
    }

private:
    std::u16string_view m_text;
    std::size_t m_found = std::u16string_view::npos;
    bool m_searched = false;
};

}  // namespace

std::u16string DecimalText(std::int64_t value)
{
    std::u16string out;
    for (char c : std::to_string(value)) out.push_back(static_cast<char16_t>(c));
    return out;
}

std::vector<Piece> ParseIndexData(std::u16string_view data)
{
    std::vector<Piece> pieces;
    // A code and the text before it for every opening at most, and the text after the last: room
    // for them all at once, rather than moving every piece made so far each time the list grows.
    std::size_t openings = 0;
    for (std::size_t at = data.find(kOpen); at != std::u16string_view::npos; at = data.find(kOpen, at + kOpen.size()))
        ++openings;
    pieces.reserve(2 * openings + 1);
    std::size_t at = 0;
    ClosingFinder closing(data);
    while (at < data.size()) {
        const std::size_t open = data.find(kOpen, at);
        if (open == std::u16string_view::npos) {
            AddText(pieces, data.substr(at));
            break;
        }
        const std::size_t close = closing.After(open + kOpen.size());
        if (close == std::u16string_view::npos) {
            // Cut short: the rest is text.
            AddText(pieces, data.substr(at));
            break;
        }
        const std::u16string_view number = data.substr(open + kOpen.size(), close - open - kOpen.size());
        if (!AllDigits(number)) {
            // Not a code: its opening is text, and the search goes on right after it (the
            // content may hold the next code's opening).
            AddText(pieces, data.substr(at, open + kOpen.size() - at));
            at = open + kOpen.size();
            continue;
        }
        AddText(pieces, data.substr(at, open - at));
        Piece code;
        code.text = std::u16string(data.substr(open, close + kClose.size() - open));
        // Leading zeros carry no value: the digits that count decide whether it is an id.
        std::u16string_view digits = number;
        while (digits.size() > 1 && digits.front() == u'0') digits.remove_prefix(1);
        if (digits.size() > kMaxIdDigits) {
            code.kind = Piece::Skipped;
        } else {
            std::int32_t id = 0;
            for (char16_t c : digits) id = id * 10 + (c - u'0');
            code.kind = Piece::Emoticon;
            code.id = id;
        }
        pieces.push_back(std::move(code));
        at = close + kClose.size();
    }
    return pieces;
}

std::u16string MarkMessageNumber(std::u16string_view text, std::u16string_view number, std::u16string_view placeholder)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t at = 0;
    ClosingFinder closing(text);
    while (at < text.size()) {
        const std::size_t open = text.find(kOpen, at);
        if (open == std::u16string_view::npos) break;
        const std::size_t close = closing.After(open + kOpen.size());
        if (close == std::u16string_view::npos) break;
        const std::size_t inner = open + kOpen.size();
        const std::u16string_view body = text.substr(inner, close - inner);
        if (body.find(kOpen) != std::u16string_view::npos) {
            // A code opens again before this one closes: the later opening is the code's.
            out += text.substr(at, inner - at);
            at = inner;
            continue;
        }
        // The third field: after the second '-', up to the next '-' or the end.
        const std::size_t first = body.find(u'-');
        const std::size_t second = first == std::u16string_view::npos ? first : body.find(u'-', first + 1);
        out += text.substr(at, inner - at);
        if (second != std::u16string_view::npos) {
            const std::size_t third = body.find(u'-', second + 1);
            const std::u16string_view field = body.substr(
                second + 1, third == std::u16string_view::npos ? std::u16string_view::npos : third - second - 1);
            if (!number.empty() && field == number) {
                out += body.substr(0, second + 1);
                out += placeholder;
                if (third != std::u16string_view::npos) out += body.substr(third);
                out += kClose;
                at = close + kClose.size();
                continue;
            }
        }
        out += body;
        out += kClose;
        at = close + kClose.size();
    }
    out += text.substr(std::min(at, text.size()));
    return out;
}

void RemoveBreaksAndBlanks(std::u16string& text)
{
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'\r':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\u0085':
        case u'\u2028':
        case u'\u2029':
        case u' ': continue;
        default: kept.push_back(c);
        }
    }
    text = std::move(kept);
}

}  // namespace replytext
