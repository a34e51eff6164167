/*
 * Checks a crash report line as a whole before splitting it at its semicolons. The parts gather in
 * a local list and reach the caller only when the last check passes, so after a refusal the
 * caller's list is empty, never half filled.
 */
#include "app/dmprpt/report_line.h"

#include <cstdint>

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t need;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + need, so a sequence cut off by the end is refused
        // before it is read: E4 B8 alone gives 0 + 2 >= 2.
        if (i + need >= s.size()) return false;
        for (std::size_t k = 1; k <= need; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The lead-byte ranges let some bad values through: E0 80 80 decodes to 0, F4 90 80 80 to
        // 0x110000.
        if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += need + 1;
    }
    return true;
}

}  // namespace

bool ParseReportLine(std::string_view line, std::vector<std::string>& fields)
{
    fields.clear();
    if (line.size() > kMaxReportLineBytes || !IsUtf8(line)) return false;
    for (unsigned char c : line) {
        if (c < 0x20 || c == 0x7F) return false;  // one line in the log, always
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = line.find(';', start);
        if (semi == std::string_view::npos) {
            parts.emplace_back(line.substr(start));
            break;
        }
        parts.emplace_back(line.substr(start, semi - start));
        start = semi + 1;
    }
    // Thirteen terminated fields plus "end" make 14 parts. Empty fields pass; a semicolon inside a
    // field breaks the count.
    if (parts.size() != kReportFieldCount + 1 || parts.back() != "end") return false;
    parts.pop_back();
    fields = std::move(parts);
    return true;
}
