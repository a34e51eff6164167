// Arbitrary bytes through the inspection channel's request side: the line framing (pieces sized
// by the input itself), the parser on every line, and the JSON string of every line. What the
// parser accepts must spell the line back exactly; a JSON string must decode (by the small
// reader here, not by the code under test) to its text.
#include "platform/base/inspect_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using plat::inspect::LineBuffer;
using plat::inspect::RequestKind;

void Check(bool ok)
{
    if (!ok) std::abort();
}

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes a JSON string literal as RFC 8259 reads it (no surrogate pairs are written, so none are
// read); aborts on anything a JSON reader would refuse.
std::string DecodeJsonString(std::string_view json)
{
    Check(json.size() >= 2 && json.front() == '"' && json.back() == '"');
    std::string out;
    for (std::size_t i = 1; i + 1 < json.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(json[i]);
        Check(c >= 0x20 && c != '"');
        if (c != '\\') {
            out.push_back(static_cast<char>(c));
            continue;
        }
        Check(i + 2 < json.size());
        const char e = json[++i];
        switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
            Check(i + 4 <= json.size() - 2);
            std::uint32_t cp = 0;
            for (int k = 1; k <= 4; ++k) {
                const char h = json[i + k];
                cp <<= 4;
                if (h >= '0' && h <= '9')
                    cp |= h - '0';
                else if (h >= 'a' && h <= 'f')
                    cp |= h - 'a' + 10;
                else if (h >= 'A' && h <= 'F')
                    cp |= h - 'A' + 10;
                else
                    std::abort();
            }
            Check(cp < 0xD800 || cp > 0xDFFF);
            AppendUtf8(out, cp);
            i += 4;
            break;
        }
        default: std::abort();
        }
    }
    return out;
}

// `digits` is a decimal spelling of `window` (leading zeros allowed).
bool SpellsWindow(std::string_view digits, std::uint64_t window)
{
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits == std::to_string(window);
}

void CheckLine(const std::string& line)
{
    Check(line.size() <= plat::inspect::kMaxRequestLine);
    Check(line.find('\n') == std::string::npos);
    const plat::inspect::Request r = plat::inspect::ParseRequest(line);
    switch (r.kind) {
    case RequestKind::Invalid: Check(!r.error.empty()); break;
    case RequestKind::Tree: Check(line == "tree"); break;
    case RequestKind::Chat: Check(line.rfind("chat ", 0) == 0 && SpellsWindow(line.substr(5), r.window)); break;
    case RequestKind::Rows: Check(line.rfind("rows ", 0) == 0 && SpellsWindow(line.substr(5), r.window)); break;
    case RequestKind::Link: {
        Check(line.rfind("link ", 0) == 0 && line.size() >= 5 + r.text.size() + 2);
        const std::string_view rest = std::string_view(line).substr(5);
        Check(rest.substr(rest.size() - r.text.size()) == r.text);
        Check(rest[rest.size() - r.text.size() - 1] == ' ');
        Check(SpellsWindow(rest.substr(0, rest.size() - r.text.size() - 1), r.window));
        break;
    }
    case RequestKind::Shot: Check(!r.text.empty() && line == "shot " + r.text); break;
    case RequestKind::Latency: Check(line.rfind("latency ", 0) == 0 && SpellsWindow(line.substr(8), r.window)); break;
    }
    if (r.kind != RequestKind::Invalid) Check(plat::inspect::IsUtf8(line) && line.find('\0') == std::string::npos);

    const std::string json = plat::inspect::JsonString(line);
    Check(plat::inspect::IsUtf8(json));
    const std::string back = DecodeJsonString(json);
    if (plat::inspect::IsUtf8(line)) Check(back == line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first byte sizes the pieces the bytes arrive in.
    const std::size_t piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t total = size - 1;
    LineBuffer in;
    std::string line;
    std::string seen;  // the lines taken, each with its "\n"
    bool tooLong = false;
    for (std::size_t at = 0; at < total && !tooLong; at += piece) {
        const std::size_t n = std::min(piece, total - at);
        in.Append(bytes + at, n);
        Check(in.Held() <= plat::inspect::kMaxRequestLine + piece);
        for (;;) {
            const LineBuffer::Next next = in.Take(&line);
            if (next == LineBuffer::Next::NeedMore) break;
            if (next == LineBuffer::Next::TooLong) {
                tooLong = true;
                Check(in.Held() == 0);
                break;
            }
            CheckLine(line);
            seen += line;
            seen += '\n';
        }
    }
    // The lines taken are the input's start, byte for byte.
    Check(std::string_view(bytes, total).substr(0, seen.size()) == seen);
    // The whole input as one line as well.
    const std::string whole(bytes, std::min(total, plat::inspect::kMaxRequestLine));
    CheckLine(whole.substr(0, whole.find('\n')));
    return 0;
}
