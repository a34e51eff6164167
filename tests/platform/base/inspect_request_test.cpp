// The inspection channel's request lines, answer strings and line framing, without sockets.
#include "platform/base/inspect_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plat::inspect::IsUtf8;
using plat::inspect::JsonString;
using plat::inspect::kMaxRequestLine;
using plat::inspect::LineBuffer;
using plat::inspect::ParseRequest;
using plat::inspect::RequestKind;

namespace {

// One row of the table. For a row whose kind is Invalid, window and text are mere fillers: the
// loop leaves before it compares them.
struct ParseCase {
    std::string line;
    RequestKind kind;
    std::uint64_t window;
    std::string text;
};

TEST(InspectRequest, ParsesEachRequestAndRefusesTheRest)
{
    using K = RequestKind;
    // The numeric rows pin the edges of a 64-bit window: 18446744073709551615 is the largest value
    // that fits and is taken, one more is refused instead of wrapping to 0. The long run of zeros
    // before a 1 is refused too, though its value is small. The two rows with an embedded NUL pass
    // an explicit length (10 and 16 bytes), because a std::string built from the bare literal
    // would stop at the NUL and the row would test a shorter, valid line.
    const std::vector<ParseCase> cases = {
        {"tree", K::Tree, 0, ""},
        {"link 123 ormaid://12", K::Link, 123, "ormaid://12"},
        // The href is the rest of the line as it stands: blanks, quotes, Chinese.
        {"link 7 a  b\"'\\ 房间 ", K::Link, 7, "a  b\"'\\ 房间 "},
        {"link 7 ", K::Link, 7, ""},
        {"link 18446744073709551615 x", K::Link, 18446744073709551615ULL, "x"},
        {"chat 42", K::Chat, 42, ""},
        {"rows 9", K::Rows, 9, ""},
        {"latency 31", K::Latency, 31, ""},
        {"shot /tmp/a b/屏幕.png", K::Shot, 0, "/tmp/a b/屏幕.png"},
        // Refused.
        {"", K::Invalid, 0, ""},
        {"tree ", K::Invalid, 0, ""},
        {"TREE", K::Invalid, 0, ""},
        {"tree\r", K::Invalid, 0, ""},
        {" tree", K::Invalid, 0, ""},
        {"link", K::Invalid, 0, ""},
        {"link 123", K::Invalid, 0, ""},
        {"link abc x", K::Invalid, 0, ""},
        {"link -1 x", K::Invalid, 0, ""},
        {"link +1 x", K::Invalid, 0, ""},
        {"link  1 x", K::Invalid, 0, ""},
        {"link 18446744073709551616 x", K::Invalid, 0, ""},
        {"link 000000000000000000001 x", K::Invalid, 0, ""},
        {"chat", K::Invalid, 0, ""},
        {"chat ", K::Invalid, 0, ""},
        {"chat 4 2", K::Invalid, 0, ""},
        {"chat 0x10", K::Invalid, 0, ""},
        {"rows", K::Invalid, 0, ""},
        {"rows 9 1", K::Invalid, 0, ""},
        {"rows x", K::Invalid, 0, ""},
        {"latency", K::Invalid, 0, ""},
        {"latency 3 1", K::Invalid, 0, ""},
        {"shot", K::Invalid, 0, ""},
        {"shot ", K::Invalid, 0, ""},
        {"hello world", K::Invalid, 0, ""},
        // Not UTF-8: a stray byte, an overlong NUL, a surrogate, past U+10FFFF, cut short.
        {"link 1 \xff", K::Invalid, 0, ""},
        {"link 1 \xc0\x80", K::Invalid, 0, ""},
        {"link 1 \xed\xa0\x80", K::Invalid, 0, ""},
        {"link 1 \xf4\x90\x80\x80", K::Invalid, 0, ""},
        {"link 1 \xe6\x88", K::Invalid, 0, ""},
        {std::string("link 1 a\0b", 10), K::Invalid, 0, ""},
        {std::string("shot /tmp/x\0.png", 16), K::Invalid, 0, ""},
    };
    for (const ParseCase& c : cases) {
        // The streamed line names the row in a failure, since the checks share one loop.
        const plat::inspect::Request r = ParseRequest(c.line);
        EXPECT_EQ(r.kind, c.kind) << c.line;
        // A refusal only has to carry some error text, so its wording can change without touching
        // this table.
        if (c.kind == K::Invalid) {
            EXPECT_FALSE(r.error.empty()) << c.line;
            continue;
        }
        EXPECT_EQ(r.window, c.window) << c.line;
        EXPECT_EQ(r.text, c.text) << c.line;
    }
}

// The accepted strings hold the first and the last code point of the two-, three- and four-byte
// forms. The refused ones sit just outside those ranges, so a check that is off by one at a length
// boundary fails here.
TEST(InspectRequest, Utf8CheckTakesEveryWellFormedLengthAndNothingElse)
{
    EXPECT_TRUE(IsUtf8(""));
    EXPECT_TRUE(IsUtf8("a\x7f"));
    EXPECT_TRUE(IsUtf8("\xc2\x80\xdf\xbf"));                  // U+0080, U+07FF
    EXPECT_TRUE(IsUtf8("\xe0\xa0\x80\xef\xbf\xbf"));          // U+0800, U+FFFF
    EXPECT_TRUE(IsUtf8("\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"));  // U+10000, U+10FFFF
    // A continuation byte with no lead byte before it.
    EXPECT_FALSE(IsUtf8("\x80"));
    // C1 BF would decode to U+007F, which fits in one byte; the next two would give U+07FF and
    // U+FFFF, each one byte longer than needed.
    EXPECT_FALSE(IsUtf8("\xc1\xbf"));          // overlong
    EXPECT_FALSE(IsUtf8("\xe0\x9f\xbf"));      // overlong
    EXPECT_FALSE(IsUtf8("\xf0\x8f\xbf\xbf"));  // overlong
    // F8 would open a five-byte sequence, but UTF-8 ends at four.
    EXPECT_FALSE(IsUtf8("\xf8\x88\x80\x80\x80"));
    // E4 announces three bytes and only two are there, so a checker must test the remaining length
    // before it reads on.
    EXPECT_FALSE(IsUtf8("\xe4\xb8"));
}

TEST(InspectRequest, JsonStringsEscapeWhatJsonAndScriptsNeed)
{
    // Each pair is the raw text and the complete JSON literal, outer quotes included. The slash
    // and U+007F pass through unescaped. U+2028 and U+2029 are escaped while their neighbour
    // U+202A is not, which pins the end of that range.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
        {"\x7f", "\"\x7f\""},
        {"房间 4001", "\"房间 4001\""},
        {"\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaa", "\"\\u2028\\u2029\xe2\x80\xaa\""},
        // Ill-formed bytes become U+FFFD one by one, the rest stays.
        {"a\xff"
         "b",
         "\"a\xef\xbf\xbd"
         "b\""},
        {"\xe4\xb8", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << text;
    // The message goes through the same escaping as other strings, and the closing newline is part
    // of the answer, so a caller need not add one.
    EXPECT_EQ(plat::inspect::ErrorAnswer("no \"such\" window"),
              "{\"ok\":false,\"error\":\"no \\\"such\\\" window\"}\n");
}

TEST(InspectRequest, LinesAreCutWhereverTheBytesArrive)
{
    LineBuffer in;
    std::string line;
    EXPECT_EQ(in.Take(&line), LineBuffer::Next::NeedMore);
    // The stream stops inside its fifth line on purpose: "sho" has no newline yet and must stay in
    // the buffer instead of coming out as a line.
    const std::string stream = "tree\nchat 5\n\nlink 1 a b\nsho";
    // One byte at a time, then all at once: the same lines.
    for (std::size_t piece : {std::size_t(1), stream.size()}) {
        // A fresh buffer for each piece size, so that what the first round left cannot reach the
        // second.
        LineBuffer buffer;
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < stream.size(); i += piece) {
            buffer.Append(stream.data() + i, std::min(piece, stream.size() - i));
            while (buffer.Take(&line) == LineBuffer::Next::Line) lines.push_back(line);
        }
        // The two newlines in a row yield an empty line, which is handed out like the others, not
        // swallowed.
        EXPECT_EQ(lines, (std::vector<std::string>{"tree", "chat 5", "", "link 1 a b"})) << piece;
        EXPECT_EQ(buffer.Held(), 3u);
        // The held "sho" and the new "t x" must join into one line; the newline ends it and is not
        // part of the result.
        buffer.Append("t x\n", 4);
        ASSERT_EQ(buffer.Take(&line), LineBuffer::Next::Line);
        EXPECT_EQ(line, "shot x");
        EXPECT_EQ(buffer.Held(), 0u);
    }
}

TEST(InspectRequest, ALineOverTheLimitEndsTheBufferWithoutGrowingIt)
{
    std::string line;
    // At the limit: taken.
    {
        LineBuffer in;
        // The limit counts the line without its newline, so kMaxRequestLine bytes plus the newline
        // still pass.
        const std::string longest(kMaxRequestLine, 'x');
        in.Append(longest.data(), longest.size());
        in.Append("\n", 1);
        ASSERT_EQ(in.Take(&line), LineBuffer::Next::Line);
        EXPECT_EQ(line.size(), kMaxRequestLine);
    }
    // One past it, newline and all in one piece: refused.
    {
        LineBuffer in;
        // The valid "tree" after the long line shows that the buffer does not pick up again at the
        // next newline: TooLong is final.
        const std::string over = std::string(kMaxRequestLine + 1, 'x') + "\ntree\n";
        in.Append(over.data(), over.size());
        EXPECT_EQ(in.Take(&line), LineBuffer::Next::TooLong);
        EXPECT_EQ(in.Take(&line), LineBuffer::Next::TooLong);  // what follows is never served
        EXPECT_EQ(in.Held(), 0u);
    }
    // A megabyte without a newline in reader-sized pieces: refused once it passes the limit, and
    // never held beyond the limit and one piece.
    {
        LineBuffer in;
        // 64 pieces of 16 KiB make the megabyte; the loop leaves at the first answer other than
        // NeedMore.
        const std::string piece(16 * 1024, 'y');
        std::size_t most = 0;
        LineBuffer::Next next = LineBuffer::Next::NeedMore;
        for (int i = 0; i < 64 && next == LineBuffer::Next::NeedMore; ++i) {
            in.Append(piece.data(), piece.size());
            // Measured between Append and Take, when the newest piece is in but not yet judged,
            // which is where the buffer is at its fullest.
            most = std::max(most, in.Held());
            next = in.Take(&line);
        }
        EXPECT_EQ(next, LineBuffer::Next::TooLong);
        EXPECT_LE(most, kMaxRequestLine + piece.size());
        // Once refused, the buffer drops further input, so a sender that keeps writing costs no
        // memory.
        in.Append(piece.data(), piece.size());
        EXPECT_EQ(in.Held(), 0u);
        EXPECT_EQ(in.Take(&line), LineBuffer::Next::TooLong);
    }
}

}  // namespace
