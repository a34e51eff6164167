/*
 * Carries a connection's bytes to a parsed request and builds the text that goes back. Bytes go in
 * through Append, Take cuts them into lines, and ParseRequest turns a line into a Request whose
 * kind stays Invalid, with the reason in its error, when the line is refused. JsonString and
 * ErrorAnswer make the reply text. SequenceAt is the one UTF-8 decoder: IsUtf8 and JsonString both
 * step through text with it, so requests and answers follow the same rules.
 */
#include "platform/base/inspect_request.h"

#include <charconv>

namespace plat::inspect {

namespace {

// The length of the well-formed UTF-8 sequence at `s[i]`, or 0 when it is ill-formed there.
std::size_t SequenceAt(std::string_view s, std::size_t i)
{
    // Plain char may be signed, and a negative value would pass the test below 0x80, so bytes are
    // compared as unsigned.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is ill-formed; this test also keeps the loop from
    // reading past the end.
    if (s.size() - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80. ED A0 80 decodes to
    // 0xD800, a surrogate, and is refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// A decimal window handle: digits only, no sign, fitting 64 bits.
bool ReadWindow(std::string_view text, std::uint64_t* out)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits. A larger number of 20 digits
    // gets past this test and is refused by from_chars as out of range.
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

Request Invalid(const char* why)
{
    Request r;
    r.error = why;
    return r;
}

}  // namespace

bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = SequenceAt(text, i);
        if (!len) return false;
        i += len;
    }
    return true;
}

Request ParseRequest(std::string_view line)
{
    if (line.empty()) return Invalid("empty request");
    if (!IsUtf8(line)) return Invalid("request is not UTF-8");
    // NUL is well-formed UTF-8, so the check before this one lets it through.
    if (line.find('\0') != std::string_view::npos) return Invalid("request holds a NUL");

    // Only the first blank splits the line, so "shot a b" has the path "a b".
    const std::size_t blank = line.find(' ');
    const std::string_view verb = line.substr(0, blank);
    const std::string_view rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    // Tells "tree" from "tree " with a trailing blank: the rest is empty in both, but only the
    // first is accepted.
    const bool hasRest = blank != std::string_view::npos;

    Request r;
    if (verb == "tree") {
        if (hasRest) return Invalid("tree takes nothing");
        r.kind = RequestKind::Tree;
        return r;
    }
    if (verb == "chat" || verb == "rows" || verb == "latency") {
        // A missing window leaves the rest empty, which ReadWindow refuses, as it does "12 " for
        // its blank.
        if (!ReadWindow(rest, &r.window)) return Invalid("bad window");
        r.kind = verb == "chat" ? RequestKind::Chat : verb == "rows" ? RequestKind::Rows : RequestKind::Latency;
        return r;
    }
    if (verb == "link") {
        // For "link 42 a b" the rest is "42 a b": the window is 42 and the href "a b". "link 42 "
        // is accepted with an empty href.
        const std::size_t second = rest.find(' ');
        if (!hasRest || second == std::string_view::npos) return Invalid("link needs a window and a href");
        if (!ReadWindow(rest.substr(0, second), &r.window)) return Invalid("bad window");
        r.text = std::string(rest.substr(second + 1));
        r.kind = RequestKind::Link;
        return r;
    }
    if (verb == "shot") {
        if (rest.empty()) return Invalid("shot needs a path");
        r.text = std::string(rest);
        r.kind = RequestKind::Shot;
        return r;
    }
    return Invalid("unknown request");
}

std::string JsonString(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = SequenceAt(text, i);
        if (!len) {
            // Only one byte is skipped, so a three-byte sequence cut to two bytes gives two
            // replacement characters.
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (len == 1) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
            }
        } else if (len == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    out.push_back('"');
    return out;
}

std::string ErrorAnswer(std::string_view text) { return "{\"ok\":false,\"error\":" + JsonString(text) + "}\n"; }

void LineBuffer::Append(const char* data, std::size_t size)
{
    if (m_tooLong || !size) return;
    // Taken lines are dropped from the front once they make up half of what is kept.
    if (m_start && m_start >= m_data.size() / 2) {
        // m_scanned counts from m_start, so it stays right when the front is dropped.
        m_data.erase(0, m_start);
        m_start = 0;
    }
    m_data.append(data, size);
}

LineBuffer::Next LineBuffer::Take(std::string* line)
{
    if (m_tooLong) return Next::TooLong;
    // The search resumes where the last one stopped, so a line arriving in small pieces is not
    // searched from its start each time.
    const std::size_t from = m_start + m_scanned;
    const std::size_t newline = m_data.find('\n', from);
    if (newline == std::string::npos) {
        m_scanned = m_data.size() - m_start;
        if (m_scanned > kMaxRequestLine) {
            m_tooLong = true;
            // Swapping with an empty string gives the memory back, which clear() need not do. From
            // here on Append drops its input and Take keeps answering TooLong.
            std::string().swap(m_data);
            m_start = m_scanned = 0;
            return Next::TooLong;
        }
        return Next::NeedMore;
    }
    // A long line can arrive together with its newline, so the limit is tested here as well;
    // exactly kMaxRequestLine bytes still pass.
    if (newline - m_start > kMaxRequestLine) {
        m_tooLong = true;
        std::string().swap(m_data);
        m_start = m_scanned = 0;
        return Next::TooLong;
    }
    line->assign(m_data, m_start, newline - m_start);
    m_start = newline + 1;
    m_scanned = 0;
    if (m_start == m_data.size()) {
        m_data.clear();
        m_start = 0;
    }
    return Next::Line;
}

}  // namespace plat::inspect
