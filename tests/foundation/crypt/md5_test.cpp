// MD5 through both interfaces, against RFC 1321 and against OpenSSL.
#include "foundation/crypt/hex.h"
#include "foundation/crypt/md5.h"
#include "foundation/crypt/md5_context.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The digests are kept in lower case, the form MD5Context returns; the CMD5 path ends in
// upper-case hex and is compared through Upper.
struct Rfc1321Case {
    std::string input;
    std::string lowerHex;
};

std::vector<Rfc1321Case> Rfc1321Suite()
{
    // Ten digits eight times make 80 bytes, more than one 64-byte block, so this case needs a
    // second block for the message itself. The 62-byte case above it needs one only for padding,
    // since 62 + 1 + 8 exceeds 64.
    std::string eightTimes;
    for (int i = 0; i < 8; ++i) eightTimes += "1234567890";
    return {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {eightTimes, "57edf4a22be3c955ac49da2e2107b67a"},
    };
}

std::string Upper(std::string s)
{
    // Only a to f are changed, so digits pass through untouched. The string is taken by value,
    // which leaves the caller's expected digest in lower case.
    for (char& c : s) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string HexOf(const unsigned char* digest, unsigned int n)
{
    basic_crypt::CHex hex;
    std::string text(2 * n, '\0');
    // len goes in as the room available, 32 for a 16-byte digest, and is read afterwards as the
    // length to keep.
    unsigned int len = static_cast<unsigned int>(text.size());
    EXPECT_EQ(hex.Encode(digest, n, reinterpret_cast<unsigned char*>(text.data()), &len), 0);
    text.resize(len);
    return text;
}

std::string CMd5Hex(const std::string& data)
{
    // No Init is called here, so these cases also require that a newly built CMD5 is ready to
    // hash.
    basic_crypt::CMD5 md5;
    unsigned char digest[16];
    md5.Calculate(Bytes(data), static_cast<unsigned int>(data.size()), digest);
    return HexOf(digest, 16);
}

std::string OpenSslMd5(const unsigned char* data, std::size_t n)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // EVP_Digest does the whole hash in one call, sets len to 16 for MD5 and returns 1 on success.
    EXPECT_EQ(EVP_Digest(data, n, digest, &len, EVP_md5(), nullptr), 1);
    return LowerHex(digest, len);
}

TEST(Md5, Rfc1321SuiteUpperCaseThroughCMD5AndLowerCaseThroughContext)
{
    for (const auto& c : Rfc1321Suite()) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(CMd5Hex(c.input), Upper(c.lowerHex));

        MD5Context ctx;
        ctx.Update(Bytes(c.input), static_cast<unsigned int>(c.input.size()));
        EXPECT_EQ(ctx.HexDigest(), c.lowerHex);
        EXPECT_EQ(ctx.HexDigest(), c.lowerHex) << "a repeated digest must not hash again";
    }
}

TEST(Md5, RandomBuffersInRandomPiecesEqualOpenSsl)
{
    // The fixed seed makes a failing round come back with the same buffers and cuts on each run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        const std::size_t size = rng() % 5000;
        std::vector<unsigned char> data(size);
        for (auto& b : data) b = static_cast<unsigned char>(rng());
        const std::string expected = OpenSslMd5(data.data(), data.size());

        basic_crypt::CMD5 md5;
        MD5Context ctx;
        std::size_t pos = 0;
        // A piece may be 0 to 129 bytes long. A zero piece leaves pos where it is and feeds both
        // objects an empty Update, which must not disturb the hash. When size is 0 the loop is
        // skipped and the digest is that of the empty message.
        while (pos < size) {
            // Piece sizes straddle the 64-byte block and the 56-byte padding boundary.
            const std::size_t piece = std::min<std::size_t>(size - pos, rng() % 130);
            md5.Update(data.data() + pos, static_cast<unsigned int>(piece));
            ctx.Update(data.data() + pos, static_cast<unsigned int>(piece));
            pos += piece;
        }
        unsigned char digest[16];
        md5.Final(digest);
        ASSERT_EQ(HexOf(digest, 16), Upper(expected)) << "size " << size;
        ASSERT_EQ(ctx.HexDigest(), expected) << "size " << size;
    }
}

TEST(Md5, EveryLengthAroundTheBlockBoundaryEqualsOpenSsl)
{
    std::vector<unsigned char> data(200);
    // The step of 7 gives 200 different byte values (1, 8, 15 and so on, modulo 256), so a byte
    // that is dropped, repeated or moved changes the digest.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 1);
    // The upper bound is included. The run crosses 55 to 56 and 119 to 120, where the padding
    // spills into one more block, and 64 and 128, where the data fills whole blocks.
    for (std::size_t n = 0; n <= data.size(); ++n) {
        basic_crypt::CMD5 md5;
        unsigned char digest[16];
        md5.Calculate(data.data(), static_cast<unsigned int>(n), digest);
        ASSERT_EQ(LowerHex(digest, 16), OpenSslMd5(data.data(), n)) << n;
    }
}

TEST(Md5, FinalClearsTheContextSoInitMustRunAgain)
{
    basic_crypt::CMD5 md5;
    EXPECT_EQ(md5.GetDigestSize(), 16u);
    unsigned char digest[16];
    // Calculate finishes through Final, so the object is already cleared when it returns.
    md5.Calculate(Bytes("abc"), 3, digest);

    // Without Init the cleared context does not give the MD5 of the new data.
    md5.Update(Bytes("abc"), 3);
    md5.Final(digest);
    EXPECT_NE(LowerHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");

    md5.Init();
    md5.Update(Bytes("abc"), 3);
    md5.Final(digest);
    EXPECT_EQ(LowerHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

// Calculate goes through the virtual Update and Final, so a derived hash sees both calls.
class CountingMd5 : public basic_crypt::CMD5 {
public:
    void Update(const unsigned char* data, unsigned int length) override
    {
        ++updates;
        // The qualified call bypasses virtual dispatch; a plain Update here would call itself
        // without end.
        CMD5::Update(data, length);
    }
    void Final(unsigned char* digest) override
    {
        ++finals;
        CMD5::Final(digest);
    }
    int updates = 0;
    int finals = 0;
};

TEST(Md5, CalculateUsesTheVirtualUpdateAndFinal)
{
    CountingMd5 md5;
    // Calling through the base reference shows that Calculate reaches the overrides even when the
    // caller knows only CHash.
    basic_crypt::CHash& hash = md5;
    unsigned char digest[16];
    hash.Calculate(Bytes("abc"), 3, digest);
    EXPECT_EQ(md5.updates, 1);
    EXPECT_EQ(md5.finals, 1);
    EXPECT_EQ(LowerHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, ContextDigestTakenMidwayLetsTheMessageContinue)
{
    MD5Context ctx;
    ctx.Update(std::string_view("message "));
    // Taking the digest must pad a copy of the state, or leave the running one unchanged in some
    // other way. Otherwise the last check, the RFC value for the whole 14-byte message, would
    // fail.
    EXPECT_EQ(ctx.HexDigest(), OpenSslMd5(Bytes("message "), 8));
    ctx.Update(std::string_view("digest"));
    EXPECT_EQ(ctx.HexDigest(), "f96b697d7cb7938d525a2f31aaf161d0");
}

}  // namespace
