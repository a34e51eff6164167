// The inspection channel's wire format, without any window or socket: the request lines a client
// sends, the framing of the bytes into lines (bounded), and the JSON text of the answers.
//
// A request is one line of UTF-8 ending in "\n":
//   tree                  every window
//   link <window> <href>  a browser's link by its href attribute, the text after the second blank raw
//   chat <window>         a chat view's body text
//   rows <window>         a list view's rows, each the texts of its columns
//   shot <path>           the whole screen as a PNG file, the path after the first blank raw
//   latency <window>      the waits of the messages the latency probe posts to a window
// Windows are decimal handles. Anything else is refused with a short error text.
//
// Which thread calls: any (no shared state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::inspect {

// The longest request line taken (without its "\n"); a longer one ends the connection.
constexpr std::size_t kMaxRequestLine = 64 * 1024;

enum class RequestKind { Invalid, Tree, Link, Chat, Rows, Shot, Latency };

struct Request {
    RequestKind kind = RequestKind::Invalid;
    std::uint64_t window = 0;  // link, chat, rows, latency
    std::string text;          // link: the href; shot: the path
    std::string error;         // Invalid: why
};

// One request line, without its "\n".
Request ParseRequest(std::string_view line);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view text);

// `text` as a JSON string literal with its quotes. Quotes, backslashes and control characters are
// escaped, as are U+2028 and U+2029 (so the literal is also a JavaScript string); other characters
// stay UTF-8; an ill-formed sequence becomes U+FFFD.
std::string JsonString(std::string_view text);

// The error answer line: {"ok":false,"error":"<text>"} and "\n".
std::string ErrorAnswer(std::string_view text);

// Collects a connection's bytes and hands out whole lines. Holds at most kMaxRequestLine bytes of
// an unfinished line plus what one Append brings; a line longer than that is never kept whole.
class LineBuffer {
public:
    enum class Next {
        Line,      // *line holds the next request (without "\n")
        NeedMore,  // no whole line yet
        TooLong,   // the line passes the limit: the connection has to end
    };

    void Append(const char* data, std::size_t size);
    Next Take(std::string* line);
    // Bytes held (whole lines waiting included).
    std::size_t Held() const { return m_data.size() - m_start; }

private:
    std::string m_data;
    std::size_t m_start = 0;    // the first byte not taken yet
    std::size_t m_scanned = 0;  // bytes from m_start known to hold no "\n"
    bool m_tooLong = false;
};

}  // namespace plat::inspect
