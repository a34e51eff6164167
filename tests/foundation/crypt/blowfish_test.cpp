// Blowfish against the published vectors and against OpenSSL's bf-ecb (legacy provider).
#include "foundation/crypt/blowfish.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Turns pairs of hex digits into bytes, so "4EF9" becomes 0x4E, 0xF9. The bound i + 1 < size drops
// a last unpaired digit, and std::stoul throws when a pair does not begin with a number.
std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// The first byte lands in the top bits: 01 23 45 67 reads as 0x01234567 on any host. The casts
// come before the shifts because an unsigned char promotes to signed int, where a byte of 0x80 or
// more shifted by 24 would not fit.
std::uint32_t Be32(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// Inverse of Be32; the narrowing casts keep just the low eight bits of the shifted value.
void PutBe32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Enciphers one block given as bytes, reading the halves big-endian like the published vectors.
std::vector<unsigned char> Encrypt(const std::vector<unsigned char>& key, const unsigned char* block)
{
    // The key schedule is rebuilt on each call, so no state passes from one block to the next. The
    // caller must supply eight readable bytes at block.
    BlowfishContext ctx;
    // An EXPECT rather than an ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(BlowfishSetKey(&ctx, key.data(), static_cast<int>(key.size())));
    std::uint32_t l = Be32(block), r = Be32(block + 4);
    BlowfishEncryptBlock(&ctx, &l, &r);
    std::vector<unsigned char> out(8);
    PutBe32(out.data(), l);
    PutBe32(out.data() + 4, r);
    return out;
}

TEST(Blowfish, PublishedVectors)
{
    // All three fields are hex text of 16 digits, giving an 8-byte key and 8-byte blocks.
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.key);
        const auto key = FromHex(v.key);
        const auto plain = FromHex(v.plain);
        const auto expected = FromHex(v.cipher);
        EXPECT_EQ(Encrypt(key, plain.data()), expected);

        // Decryption starts from the published ciphertext, not from what Encrypt returned, so an
        // error in one direction cannot hide a matching error in the other.
        BlowfishContext ctx;
        ASSERT_TRUE(BlowfishSetKey(&ctx, key.data(), static_cast<int>(key.size())));
        std::uint32_t l = Be32(expected.data()), r = Be32(expected.data() + 4);
        BlowfishDecryptBlock(&ctx, &l, &r);
        EXPECT_EQ(l, Be32(plain.data()));
        EXPECT_EQ(r, Be32(plain.data() + 4));
    }
}

// Loads the providers once for the whole suite. The default provider is loaded by name as well,
// because OpenSSL stops loading it implicitly once another provider has been loaded explicitly
// into the same library context.
class OpenSslBlowfish : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        legacy_ = OSSL_PROVIDER_load(nullptr, "legacy");
        default_ = OSSL_PROVIDER_load(nullptr, "default");
    }
    static void TearDownTestSuite()
    {
        if (legacy_ != nullptr) OSSL_PROVIDER_unload(legacy_);
        if (default_ != nullptr) OSSL_PROVIDER_unload(default_);
    }

    // Returns the BF-ECB ciphertext of data under key, without padding. When the cipher cannot be
    // fetched it returns an empty vector, which the caller's size check then turns into a stop.
    static std::vector<unsigned char> Reference(const std::vector<unsigned char>& key,
                                                const std::vector<unsigned char>& data)
    {
        EVP_CIPHER* bf = EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr);
        EXPECT_NE(bf, nullptr) << "legacy provider missing";
        if (bf == nullptr) return {};
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        // The order of these three calls matters. The first picks the cipher without a key, the
        // second sets the key length, and the third hands over the key. Giving the key first would
        // make OpenSSL read its default length of 16 bytes, beyond the end of a shorter key.
        EXPECT_EQ(EVP_EncryptInit_ex(ctx, bf, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())), 1);
        EXPECT_EQ(EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), nullptr), 1);
        // With padding left on, 32 bytes of input would grow by a whole block to 40 and no longer
        // match the block-by-block result.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        std::vector<unsigned char> out(data.size() + 8);
        int len = 0, fin = 0;
        EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &len, data.data(), static_cast<int>(data.size())), 1);
        // The final call writes after the len bytes already produced; the sum of both counts is
        // the real output size.
        EXPECT_EQ(EVP_EncryptFinal_ex(ctx, out.data() + len, &fin), 1);
        out.resize(static_cast<std::size_t>(len + fin));
        EVP_CIPHER_CTX_free(ctx);
        EVP_CIPHER_free(bf);
        return out;
    }

    static OSSL_PROVIDER* legacy_;
    static OSSL_PROVIDER* default_;
};
OSSL_PROVIDER* OpenSslBlowfish::legacy_ = nullptr;
OSSL_PROVIDER* OpenSslBlowfish::default_ = nullptr;

TEST_F(OpenSslBlowfish, VariableLengthKeysAgreeWithBfEcb)
{
    // A fixed seed gives the same keys and data on each run, so a failing key length can be
    // reproduced.
    std::mt19937 rng(4242);
    // Every length the key schedule can use: 1 byte up to the 72 bytes that fill P.
    for (int keyLength = 1; keyLength <= 72; ++keyLength) {
        std::vector<unsigned char> key(static_cast<std::size_t>(keyLength));
        for (auto& b : key) b = static_cast<unsigned char>(rng());
        std::vector<unsigned char> data(32);
        for (auto& b : data) b = static_cast<unsigned char>(rng());

        const auto ref = Reference(key, data);
        // Stops at the first length if the reference came back empty, before a misleading content
        // comparison.
        ASSERT_EQ(ref.size(), data.size());
        std::vector<unsigned char> ours;
        // ECB enciphers blocks independently, so four separate calls of Encrypt, joined in order,
        // must equal one 32-byte reference run.
        for (std::size_t i = 0; i < data.size(); i += 8) {
            const auto block = Encrypt(key, data.data() + i);
            ours.insert(ours.end(), block.begin(), block.end());
        }
        ASSERT_EQ(ours, ref) << "key length " << keyLength;
    }
}

// Compares keys that should expand to the same 72 bytes, which is 18 subkeys of 4 bytes. No
// outside reference is needed: a short key and its written-out repetition must give the same
// ciphertext.
TEST(Blowfish, KeyRepeatsCyclicallyToSeventyTwoBytes)
{
    const unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<unsigned char> one = {0x5A};
    EXPECT_EQ(Encrypt(one, block), Encrypt(std::vector<unsigned char>(72, 0x5A), block));

    const std::vector<unsigned char> three = {1, 2, 3};
    std::vector<unsigned char> repeated;
    // 24 copies of three bytes make exactly 72, so the repetition ends on a whole copy.
    for (int i = 0; i < 24; ++i) repeated.insert(repeated.end(), three.begin(), three.end());
    EXPECT_EQ(Encrypt(three, block), Encrypt(repeated, block));

    // The bytes from index 72 on differ from those at the start (72 * 13 = 936, stored as 0xA8,
    // against 0 at index 0), so a schedule that mixed them in would not go unnoticed.
    std::vector<unsigned char> longKey(80);
    for (std::size_t i = 0; i < longKey.size(); ++i) longKey[i] = static_cast<unsigned char>(i * 13);
    std::vector<unsigned char> first72(longKey.begin(), longKey.begin() + 72);
    EXPECT_EQ(Encrypt(longKey, block), Encrypt(first72, block)) << "bytes past 72 must not count";
}

TEST(Blowfish, PasswordSlotRoundTripsAsFourLittleEndianBlocks)
{
    // The saved-password layout: 32 bytes, four independent blocks, halves read in host order.
    unsigned char slot[32] = "secret password";
    unsigned char original[32];
    std::memcpy(original, slot, sizeof(slot));
    const std::string account = "member01";

    BlowfishContext ctx;
    ASSERT_TRUE(
        BlowfishSetKey(&ctx, reinterpret_cast<const unsigned char*>(account.data()), static_cast<int>(account.size())));
    // Copying through halves avoids reading a byte array through a std::uint32_t pointer, which
    // could break alignment and aliasing rules.
    for (int b = 0; b < 4; ++b) {
        std::uint32_t halves[2];
        std::memcpy(halves, slot + 8 * b, 8);
        BlowfishEncryptBlock(&ctx, &halves[0], &halves[1]);
        std::memcpy(slot + 8 * b, halves, 8);
    }
    EXPECT_NE(std::memcmp(slot, original, 32), 0);
    // Blocks are independent: equal plaintext blocks (the zero padding) encipher equally.
    EXPECT_EQ(std::memcmp(slot + 16, slot + 24, 8), 0);

    // The context that enciphered the slot is reused here: one key setup serves both directions.
    for (int b = 0; b < 4; ++b) {
        std::uint32_t halves[2];
        std::memcpy(halves, slot + 8 * b, 8);
        BlowfishDecryptBlock(&ctx, &halves[0], &halves[1]);
        std::memcpy(slot + 8 * b, halves, 8);
    }
    EXPECT_EQ(std::memcmp(slot, original, 32), 0);
}

TEST(Blowfish, EmptyOrMissingKeyIsRefused)
{
    BlowfishContext ctx;
    const unsigned char key[1] = {7};
    EXPECT_FALSE(BlowfishSetKey(&ctx, key, 0));
    EXPECT_FALSE(BlowfishSetKey(&ctx, key, -3));
    EXPECT_FALSE(BlowfishSetKey(&ctx, nullptr, 8));
    EXPECT_FALSE(BlowfishSetKey(nullptr, key, 1));
    // The same one-byte key is accepted with a valid length, which shows that the refusals above
    // came from the bad arguments and not from the key.
    EXPECT_TRUE(BlowfishSetKey(&ctx, key, 1));
}

}  // namespace
