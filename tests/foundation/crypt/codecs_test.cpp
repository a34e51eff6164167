// Hex and Base64 codecs: published vectors, the error codes, and round trips against OpenSSL.
#include "foundation/crypt/base64.h"
#include "foundation/crypt/hex.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace {

using basic_crypt::CBase64;
using basic_crypt::CHex;

// Returns a view into the string, valid only while the string lives and is not changed. Callers
// pass the size separately because the data may hold zero bytes.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The outcome of one codec call. The length is whatever the codec left in its length argument,
// while out is filled only when the code is 0.
struct CodecResult {
    int code;
    unsigned int length;
    std::string out;
};

// Runs one call against a buffer whose usable part is exactly capacity bytes. The 16 bytes behind
// it hold 0xCC and are checked even when the codec reports an error, so a failing call may not
// overrun either.
CodecResult RunCodec(basic_crypt::CBaseN& codec, bool encode, const std::string& in, unsigned int capacity)
{
    std::vector<unsigned char> buf(capacity + 16, 0xCC);  // guard bytes catch overruns
    // Goes in as the room available and comes back as the length the codec reports.
    unsigned int len = capacity;
    const int code = encode ? codec.Encode(U(in), static_cast<unsigned int>(in.size()), buf.data(), &len)
                            : codec.Decode(U(in), static_cast<unsigned int>(in.size()), buf.data(), &len);
    for (std::size_t i = capacity; i < buf.size(); ++i) {
        EXPECT_EQ(buf[i], 0xCC) << "write past the capacity at " << i;
    }
    CodecResult r{code, len, {}};
    // Assigning with an explicit length keeps zero bytes inside decoded data.
    if (code == 0) r.out.assign(reinterpret_cast<const char*>(buf.data()), len);
    return r;
}

TEST(Base64, Rfc4648VectorsEncodeWithTerminatorAndDecodeBack)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    CBase64 b64;
    for (const auto& [plain, text] : vectors) {
        SCOPED_TRACE(plain);
        // The encoder needs one byte more than the text for its terminator, yet the length it
        // reports leaves that byte out: "f" gives "Zg==", length 4, in a buffer of 5.
        std::vector<unsigned char> buf(text.size() + 1, 0xCC);
        unsigned int len = static_cast<unsigned int>(buf.size());
        ASSERT_EQ(b64.Encode(U(plain), static_cast<unsigned int>(plain.size()), buf.data(), &len), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), len), text);
        EXPECT_EQ(buf[len], 0) << "terminator";
        EXPECT_EQ(b64.GetOutputSize(static_cast<unsigned int>(plain.size()), true), text.size() + 1);

        // The capacity is exactly the size of the plain bytes, so decoding must succeed with no
        // room to spare.
        const CodecResult d = RunCodec(b64, false, text, static_cast<unsigned int>(plain.size()));
        EXPECT_EQ(d.code, 0);
        EXPECT_EQ(d.out, plain);
        EXPECT_EQ(Base64DecodeString(text), plain);
    }
}

TEST(Base64, CodesAndEdgeCases)
{
    struct Case {
        const char* name;
        bool encode;
        std::string in;
        unsigned int capacity;
        int code;
        std::string out;
    };
    // In these rows 0 means success, 6 that the output does not fit and 7 that the symbols do not
    // fill a last group of four. Input with no symbols at all is a success with empty output. In
    // the one-byte row, the first "AA==" fills the only byte and the second group then fails with
    // 6.
    const Case cases[] = {
        {"one byte, capacity 5", true, std::string(1, '\0'), 5, 0, "AA=="},
        {"one byte, capacity 4 (no room for the terminator)", true, std::string(1, '\0'), 4, 6, ""},
        {"blanks and line breaks are skipped", false, " Zm9v\r\nYmFy \t", 6, 0, "foobar"},
        {"one '=' gives two bytes", false, "Zm8=", 2, 0, "fo"},
        {"two '=' give one byte", false, "Zg==", 1, 0, "f"},
        {"three symbols", false, "Zm9", 10, 7, ""},
        {"skipped bytes only", false, " \r\n*!", 10, 0, ""},
        {"empty", false, "", 0, 0, ""},
        {"decode output too small", false, "Zm9vYmFy", 5, 6, ""},
        {"group of one after '='", false, "Zg==Z", 10, 7, ""},
        // Every '=' shortens the rest of the call; writes must still stay within the capacity.
        {"runs of '=' against a one-byte output", false, "AA==AA==AA==", 1, 6, ""},
        {"runs of '=' with room", false, "AA==AA==", 2, 0, std::string(2, '\0')},
        // A '=' shortens every later group too, not only its own: "Zm9v" then yields "fo".
        {"one '=' shortens the groups after it", false, "Zm8=Zm9v", 4, 0, "fofo"},
        {"shortened groups need only their own bytes of room", false, "Zm8=Zm9v", 3, 6, ""},
    };
    CBase64 b64;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CodecResult r = RunCodec(b64, c.encode, c.in, c.capacity);
        EXPECT_EQ(r.code, c.code);
        // On an error RunCodec leaves out empty, so comparing it would prove nothing.
        if (c.code == 0) {
            EXPECT_EQ(r.out, c.out);
        }
    }
}

TEST(Base64, NullArgumentsAndOutputSizes)
{
    CBase64 b64;
    unsigned char out[8];
    unsigned int len = 8;
    EXPECT_EQ(b64.Encode(nullptr, 1, out, &len), -1);
    EXPECT_EQ(b64.Encode(U("a"), 1, nullptr, &len), -1);
    EXPECT_EQ(b64.Decode(U("a"), 1, out, nullptr), -1);
    EXPECT_EQ(b64.GetOutputSize(0, false), 0u) << "must not underflow";
    // For decoding the result is an upper bound, not the exact size: 8 symbols hold at most 6
    // bytes.
    EXPECT_EQ(b64.GetOutputSize(8, false), 9u);
    EXPECT_EQ(b64.GetOutputSize(0, true), 1u);
    // The real need, 4 * 1431655765 + 1, is about 5.7 billion and does not fit in 32 bits.
    EXPECT_EQ(b64.GetOutputSize(0xFFFFFFFFu, true), 0xFFFFFFFFu) << "saturates instead of wrapping";
}

TEST(Base64, RandomRoundTripsMatchOpenSsl)
{
    std::mt19937 rng(777);
    CBase64 b64;
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 2999, so empty input and all three remainders modulo 3 can occur.
        std::string plain(rng() % 3000, '\0');
        for (char& ch : plain) ch = static_cast<char>(rng());

        std::string ours(b64.GetOutputSize(static_cast<unsigned int>(plain.size()), true), '\0');
        unsigned int len = static_cast<unsigned int>(ours.size());
        ASSERT_EQ(b64.Encode(U(plain), static_cast<unsigned int>(plain.size()),
                             reinterpret_cast<unsigned char*>(ours.data()), &len),
                  0);
        // Cuts off the terminator, which the reported length does not count, so that the strings
        // compare equal.
        ours.resize(len);

        // Four symbols for each started group of three bytes, plus the zero byte EVP_EncodeBlock
        // appends: 4 bytes of input need 4 * 2 + 1 = 9.
        std::string ref(4 * ((plain.size() + 2) / 3) + 1, '\0');
        const int refLen =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(ref.data()), U(plain), static_cast<int>(plain.size()));
        ref.resize(static_cast<std::size_t>(refLen));
        ASSERT_EQ(ours, ref);

        // Our decoder on OpenSSL's text, with line breaks every 64 symbols as mail tools write.
        std::string wrapped;
        for (std::size_t i = 0; i < ref.size(); i += 64) wrapped += ref.substr(i, 64) + "\r\n";
        const CodecResult d = RunCodec(b64, false, wrapped, static_cast<unsigned int>(plain.size()));
        ASSERT_EQ(d.code, 0);
        ASSERT_EQ(d.out, plain);
        // This takes the unwrapped text, because Base64DecodeString ends at the first foreign
        // character and would stop at the first line break.
        const std::string viaString = Base64DecodeString(ref);
        ASSERT_EQ(viaString, plain);
    }
}

// Every byte value at every place of a text of 64 symbols (the decoder reads plain runs sixteen
// characters at a time): a symbol decodes as itself, anything else is skipped (which leaves 63
// symbols, a bad input) and '=' shortens the groups from its own on. Checked against a plain
// decoder of the rules here, with the output cut to exactly what the text holds.
TEST(Base64, EveryByteAtEveryPlaceOfABlock)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Reference decoder, one character at a time. It returns false when symbols are left over in
    // an unfinished group; out then still holds the complete groups before it.
    auto model = [](const std::string& text, std::string& out) {
        int perGroup = 3, symbols = 0;
        unsigned group = 0;
        out.clear();
        for (const char ch : text) {
            const std::size_t at = ch ? alphabet.find(ch) : std::string::npos;
            if (ch == '=') {
                // The count never goes below one and is not reset after a group, so a '=' also
                // affects later groups. It still counts as a symbol, contributing six zero bits.
                if (perGroup > 1) --perGroup;
                group <<= 6;
            } else if (at != std::string::npos) {
                group = (group << 6) | static_cast<unsigned>(at);
            } else {
                continue;
            }
            if (++symbols == 4) {
                // A full group holds 24 bits, and bytes are taken from the top. "Zg==" gives
                // 0x660000 with perGroup at 1, so only 0x66, 'f', is written.
                for (int k = 0; k < perGroup; ++k) out.push_back(static_cast<char>(group >> (16 - 8 * k)));
                group = 0;
                symbols = 0;
            }
        }
        return symbols == 0;
    };
    std::mt19937 rng(49);
    std::string base(64, 'A');
    for (char& ch : base) ch = alphabet[rng() % 64];
    CBase64 b64;
    for (std::size_t place = 0; place < base.size(); ++place) {
        for (int value = 0; value < 256; ++value) {
            std::string text = base;
            text[place] = static_cast<char>(value);
            std::string expected;
            const bool good = model(text, expected);
            // A good text gets exactly the room it needs: 48 bytes without '=', 32 with '=' at
            // place 0 and 47 with it at place 63. A bad text gets the full 48, so its error cannot
            // be blamed on a lack of room.
            const CodecResult d = RunCodec(b64, false, text, good ? static_cast<unsigned int>(expected.size()) : 48);
            if (good) {
                ASSERT_EQ(d.code, 0) << place << " " << value;
                ASSERT_EQ(d.out, expected) << place << " " << value;
            } else {
                ASSERT_NE(d.code, 0) << place << " " << value;
            }
        }
    }
}

// Unlike CBase64::Decode, this function reports no error for an incomplete group and returns the
// whole bytes it holds. "QUI" carries 18 bits, giving two bytes with two bits dropped, while the
// six bits of "Q" do not make one byte.
TEST(Base64DecodeString, StopsAtPaddingOrTheFirstForeignCharacter)
{
    const std::pair<std::string, std::string> cases[] = {
        {"QUJD", "ABC"},       // four characters, three bytes
        {"QUI", "AB"},         // three characters, two bytes
        {"Q", ""},             // one character, nothing
        {"QUJD*QUJD", "ABC"},  // what follows the '*' is ignored even though it is Base64
        {"QUJD QUJD", "ABC"},  // a blank ends the text too
        {"QQ==QUJD", "A"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Base64DecodeString(in), out) << in;
}

TEST(Hex, EncodesUpperCaseAndDecodesEitherCase)
{
    CHex hex;
    // The explicit length is needed because the fourth byte is zero and would otherwise end the
    // string.
    const std::string bytes("\x01\xAB\xFF\x00\x7f", 5);
    CodecResult r = RunCodec(hex, true, bytes, 10);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "01ABFF007F");
    // Hex output has no terminator, unlike Base64: five bytes fit in exactly 10 characters and
    // fail with 9.
    EXPECT_EQ(RunCodec(hex, true, bytes, 9).code, 6);
    EXPECT_EQ(hex.GetOutputSize(5, true), 10u);
    // The decode size is half the input rounded down, although decoding an odd count is itself
    // refused.
    EXPECT_EQ(hex.GetOutputSize(5, false), 2u);

    for (const std::string text : {"01ABff007F", "01abFF007f"}) {
        r = RunCodec(hex, false, text, 5);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, bytes);
    }
}

TEST(Hex, BadDigitsAndOddCountsGiveSevenWithLengthZero)
{
    CHex hex;
    // Covers a bad digit in either half of a pair and odd counts. "00 1" has an even count, so it
    // fails on the blank: this codec does not skip blanks as the Base64 decoder does.
    for (const std::string text : {"0G", "0g", "g0", "ABC", "A", "00 1"}) {
        std::vector<unsigned char> out(8);
        unsigned int len = 8;
        EXPECT_EQ(hex.Decode(U(text), static_cast<unsigned int>(text.size()), out.data(), &len), 7) << text;
        EXPECT_EQ(len, 0u) << text;
    }
    // A bad pair ends the call, but the bytes of the good pairs before it stay written.
    {
        // The 0xEE filling tells written bytes from untouched ones: "41" is stored as 0x41, then
        // "x1" fails before the second byte is changed.
        unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        unsigned int len = 4;
        EXPECT_EQ(hex.Decode(U("41x1"), 4, out, &len), 7);
        EXPECT_EQ(len, 0u);
        EXPECT_EQ(out[0], 0x41);
        EXPECT_EQ(out[1], 0xEE);
    }
    unsigned char out[2];
    unsigned int len = 1;
    EXPECT_EQ(hex.Decode(U("ABCD"), 4, out, &len), 6);
    // The length argument is both input and output, so the capacity has to be set again after the
    // failed call.
    len = 2;
    EXPECT_EQ(hex.Decode(U("ABCD"), 4, out, &len), 0) << "length == 2 x capacity fits";
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(hex.Decode(nullptr, 4, out, &len), -1);
}

}  // namespace
