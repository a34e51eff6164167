// The stored automatic reply's two forms without a window: reading a short form the member may
// have edited, marking the message number, and joining the reply into one line.
#include "room/reply_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using replytext::Piece;

// The pieces as one readable line: text as it stands, "<id>" an emoticon, "<skip>" a skipped code.
std::u16string Described(std::u16string_view data)
{
    std::u16string out;
    // Brackets go around each text piece, so two adjacent text pieces would show as "[a][b]" and
    // fail a row that expects "[ab]".
    for (const Piece& p : replytext::ParseIndexData(data)) {
        if (p.kind == Piece::Text) out += u"[" + p.text + u"]";
        if (p.kind == Piece::Emoticon) out += u"<" + replytext::DecimalText(p.id) + u">";
        if (p.kind == Piece::Skipped) out += u"<skip>";
    }
    return out;
}

// A code is "{!", decimal digits only, then "!}"; an empty, signed, spaced or unclosed one stays
// as text.
TEST(ReplyText, ShortFormsAreCutIntoTextAndCodes)
{
    struct Row {
        const char16_t* data;
        const char16_t* pieces;
    };
    // An opening that fails does not swallow a later one: "{!4{!5!}z" gives the text "{!4",
    // emoticon 5 and the text "z". The limit is on the value, not the digit count: 999999999 is
    // the largest id taken and 1000000000 is skipped, though thirteen digits with leading zeros
    // still read as 1.
    const Row rows[] = {
        {u"", u""},
        {u"你好", u"[你好]"},
        {u"a{!3!}b{!12!}", u"[a]<3>[b]<12>"},
        {u"{!007!}", u"<7>"},
        {u"{!7", u"[{!7]"},
        {u"x{!7!", u"[x{!7!]"},
        {u"{!!}", u"[{!!}]"},
        {u"{!-3!}{!a!}{!1 !}", u"[{!-3!}{!a!}{!1 !}]"},
        {u"{!{!4!}", u"[{!]<4>"},
        {u"{!4{!5!}z", u"[{!4]<5>[z]"},
        {u"{!999999999!}", u"<999999999>"},
        {u"{!1000000000!}", u"<skip>"},
        {u"{!99999999999999999999!}q", u"<skip>[q]"},
        {u"{!0000000000001!}", u"<1>"},
        // Openings and closings that share or straddle units.
        {u"{!}", u"[{!}]"},
        {u"!}{!1!}", u"[!}]<1>"},
        {u"{!1!}!}", u"<1>[!}]"},
        {u"{!{!}", u"[{!{!}]"},
        {u"{!1!}{!2!}", u"<1><2>"},
        {u"{!12{!}3!}", u"[{!12{!}3!}]"},
    };
    for (const Row& row : rows) EXPECT_EQ(Described(row.data), row.pieces) << std::u16string_view(row.data).size();
}

// The number counts only as the whole third dash-separated field of a closed code.
TEST(ReplyText, TheNumberIsMarkedOnlyWhereItIsACodesNumber)
{
    struct Row {
        const char16_t* text;
        const char16_t* number;
        const char16_t* marked;
    };
    // In "{!2-5-5!}" the second field stays and the third becomes "#"; 15 and 51 do not match 5.
    // In "{!2-{!}-5!}" the inner "{!" starts the code afresh, which leaves 5 as the second field,
    // so nothing is marked.
    const Row rows[] = {
        {u"call5now{!2-5-5!}", u"5", u"call5now{!2-5-#!}"},
        {u"{!2-15-5!}55{!2-3-5!}", u"5", u"{!2-15-#!}55{!2-3-#!}"},
        {u"{!2-3-51!}", u"5", u"{!2-3-51!}"},
        {u"{!9-1001-5-x!}", u"5", u"{!9-1001-#-x!}"},
        {u"{!2-5!}{!5!}5", u"5", u"{!2-5!}{!5!}5"},
        {u"{!{!2-1-5!}", u"5", u"{!{!2-1-#!}"},
        {u"a{!2-1-5", u"5", u"a{!2-1-5"},
        {u"{!2-1-!}", u"", u"{!2-1-!}"},
        {u"{!2-1-5!}!}", u"5", u"{!2-1-#!}!}"},
        {u"{!}2-1-5!}", u"5", u"{!}2-1-#!}"},
        {u"{!2-1-5-!}{!2-1-5", u"5", u"{!2-1-#-!}{!2-1-5"},
        {u"{!2-1-5{!!}", u"5", u"{!2-1-5{!!}"},
        {u"{!2-{!}-5!}", u"5", u"{!2-{!}-5!}"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(replytext::MarkMessageNumber(row.text, row.number, u"#"), row.marked)
            << std::u16string_view(row.text).size();
}

TEST(ReplyText, EveryBreakAndBlankGoes)
{
    // The tab and the ideographic space U+3000 must survive, unlike the plain space and the line
    // breaks.
    std::u16string text = u" a\r\nb\rc\nd\ve\ff\u0085g\u2028h\u2029i j\t全\u3000角 ";
    replytext::RemoveBreaksAndBlanks(text);
    EXPECT_EQ(text, u"abcdefghij\t全\u3000角");
}

TEST(ReplyText, IdsAreMappedAndUnmappedCodesKept)
{
    // A result of -1 means no mapping, so place 9 keeps its code, as do the eleven-digit number
    // and the non-number.
    const auto mapped = replytext::MapEmoticonIds(u"a{!0!}{!1!}{!9!}{!12345678901!}{!x!}", [](std::int32_t place) {
        return place == 0 ? 40 : place == 1 ? 41 : -1;
    });
    EXPECT_EQ(mapped, u"a{!40!}{!41!}{!9!}{!12345678901!}{!x!}");
}

}  // namespace
