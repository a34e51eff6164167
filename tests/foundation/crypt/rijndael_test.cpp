// CRijndael against published vectors (FIPS-197 appendix C), OpenSSL's AES for 16-byte blocks,
// and a small textbook Rijndael written here for the 24- and 32-byte blocks that OpenSSL lacks.
#include "foundation/crypt/rijndael.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using basic_crypt::CRijndael;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes FromHex(const std::string& hex)
{
    Bytes out;
    // Two digits make one byte, so "0011" gives 0x00 and 0x11. The bound i + 1 < size drops an odd
    // last digit and also keeps an empty string from entering the loop.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes Seq(std::size_t n, std::uint8_t start = 0)
{
    Bytes b(n);
    // Values wrap at 256. Seq(16) is 00 to 0f, the FIPS-197 example key, and Seq(16, 200) runs
    // from 200 to 215.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(start + i);
    return b;
}

Bytes RandomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    // Each byte uses up one draw, so the order of calls on a shared generator fixes the test data.
    // Adding a call changes everything drawn after it.
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

// 32 bytes is the largest block size, so this chain is long enough for the smaller ones too.
const Bytes kZeroChain(32, 0);

// Every case runs on the portable tables and on each width of the processor's AES instructions
// that it offers (a width it lacks is skipped).
class RijndaelPaths : public testing::TestWithParam<CRijndael::AesUnit> {
protected:
    void SetUp() override
    {
        // The comparison relies on the AesUnit values rising from the tables to the widest unit. A
        // skip raised in SetUp keeps the test body from running, while TearDown still runs.
        if (GetParam() > CRijndael::BestAesUnit()) GTEST_SKIP() << "the processor lacks this AES unit";
        // The choice is made by a static call, not on an object, so it outlives the test and has
        // to be undone in TearDown.
        CRijndael::UseAesUnit(GetParam());
        // Without this check a request that did not take effect would let the tests pass on some
        // other path.
        ASSERT_EQ(GetParam(), CRijndael::CurrentAesUnit());
    }
    void TearDown() override { CRijndael::UseHardwareAes(true); }
};

// --- Textbook Rijndael: byte-wise state, no tables beyond an S-box computed by brute force. ---
std::uint8_t GMul(std::uint8_t a, std::uint8_t b)
{
    // Multiplies in GF(2^8): a is added into p for each set bit of b and is doubled on each pass.
    // For GMul(0x80, 2) the first pass adds nothing and turns a into 0x00 ^ 0x1b, and the second
    // adds it, giving 0x1b.
    std::uint8_t p = 0;
    for (int i = 0; i < 8; ++i) {
        if (b & 1) p ^= a;
        // The top bit must be read before the shift drops it; it tells whether the doubled value
        // has to be reduced by the AES polynomial.
        bool hi = a & 0x80;
        a = static_cast<std::uint8_t>(a << 1);
        if (hi) a ^= 0x1b;
        b >>= 1;
    }
    return p;
}

// Reference cipher for key and block sizes of 16, 24 or 32 bytes. nb and nk count 4-byte words of
// block and key, and nr is the number of rounds. The constructor fills everything; Encrypt and
// Decrypt then only read it and handle one block without any chaining, which the caller adds.
struct Textbook {
    std::uint8_t sbox[256], inv[256];
    int nb, nk, nr;
    std::vector<std::uint8_t> w;  // expanded key, 4 bytes per word

    Textbook(const Bytes& key, int blockSize)
    {
        for (int x = 0; x < 256; ++x) {
            // Zero has no inverse and keeps 0 here, so sbox[0] becomes 0x63.
            std::uint8_t invx = 0;
            for (int y = 1; y < 256 && x; ++y)
                if (GMul(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) == 1)
                    invx = static_cast<std::uint8_t>(y);
            std::uint8_t s = 0x63;
            for (int i = 0; i < 8; ++i) {
                // Output bit i is the XOR of inverse bits i, i+4, i+5, i+6 and i+7, taken modulo
                // 8, and of bit i of 0x63. For x = 1 the inverse is 1, which sets bits 0 to 4, and
                // 0x63 ^ 0x1f = 0x7c.
                int bit = ((invx >> i) ^ (invx >> ((i + 4) % 8)) ^ (invx >> ((i + 5) % 8)) ^ (invx >> ((i + 6) % 8)) ^
                           (invx >> ((i + 7) % 8))) &
                          1;
                s ^= static_cast<std::uint8_t>(bit << i);
            }
            sbox[x] = s;
            // The S-box is a one-to-one map, so this fills each entry of inv by the time the loop
            // ends.
            inv[s] = static_cast<std::uint8_t>(x);
        }
        nb = blockSize / 4;
        nk = static_cast<int>(key.size()) / 4;
        // The larger of block and key sets the round count: 10 when both are 16 bytes, 14 as soon
        // as either is 32.
        nr = std::max(nb, nk) + 6;
        // One round key of nb words is needed before the first round and one after each round: 4 *
        // 11 = 44 words for a 16-byte key and block, 8 * 15 = 120 for 32-byte ones.
        int total = nb * (nr + 1);
        // The first nk words of the schedule are the key itself, so the loop below starts at nk
        // and can look back nk words.
        w.assign(key.begin(), key.end());
        w.resize(4 * total);
        std::uint8_t rcon = 1;
        for (int i = nk; i < total; ++i) {
            std::uint8_t t[4] = {w[4 * (i - 1)], w[4 * (i - 1) + 1], w[4 * (i - 1) + 2], w[4 * (i - 1) + 3]};
            if (i % nk == 0) {
                // The previous word is rotated by one byte and passed through the S-box in one
                // step. It goes into a second array because t[0] is still needed for the last
                // place.
                std::uint8_t r[4] = {sbox[t[1]], sbox[t[2]], sbox[t[3]], sbox[t[0]]};
                r[0] ^= rcon;
                // Doubling in the field keeps the constant within a byte: after 0x80 comes 0x1b.
                // Long schedules, such as a 16-byte key with a 32-byte block, go beyond 0x80.
                rcon = GMul(rcon, 2);
                std::memcpy(t, r, 4);
            } else if (nk > 6 && i % nk == 4) {
                // Only 32-byte keys get here (nk is 8): the word halfway between two rotated ones,
                // such as word 12, is substituted without rotation or constant.
                for (auto& v : t) v = sbox[v];
            }
            for (int j = 0; j < 4; ++j) w[4 * i + j] = w[4 * (i - nk) + j] ^ t[j];
        }
    }
    // Rows move by 0, 1, 2 and 3 columns for 16- and 24-byte blocks, but by 0, 1, 3 and 4 for
    // 32-byte blocks. Encrypt and Decrypt share these offsets and must agree on them.
    int Shift(int row) const { return nb == 8 && row > 0 ? (row == 1 ? 1 : row == 2 ? 3 : 4) : row; }
    void AddKey(std::uint8_t* s, int round) const
    {
        // Round keys lie end to end in w, each as long as a block, so with a 24-byte block round 2
        // starts at byte 48.
        for (int i = 0; i < 4 * nb; ++i) s[i] ^= w[4 * nb * round + i];
    }
    void Encrypt(const std::uint8_t* in, std::uint8_t* out) const
    {
        // The state is stored column by column, with row r of column c at 4 * c + r. The row shift
        // needs the second array t, since shifting in place would overwrite bytes still to be
        // read.
        std::uint8_t s[32], t[32];
        std::memcpy(s, in, 4 * nb);
        AddKey(s, 0);
        for (int round = 1; round <= nr; ++round) {
            for (int i = 0; i < 4 * nb; ++i) s[i] = sbox[s[i]];
            for (int c = 0; c < nb; ++c)
                for (int r = 0; r < 4; ++r) t[4 * c + r] = s[4 * ((c + Shift(r)) % nb) + r];
            std::memcpy(s, t, 4 * nb);
            // The last round leaves out the column mixing, as the cipher defines it. Decrypt skips
            // the inverse step in the same round, and the two conditions must stay in step.
            if (round != nr)
                for (int c = 0; c < nb; ++c) {
                    std::uint8_t* a = s + 4 * c;
                    // The four bytes are saved first because each output depends on all of them.
                    // For the column db 13 53 45, a[0] is ad ^ 35 ^ 53 ^ 45 = 8e.
                    std::uint8_t b0 = a[0], b1 = a[1], b2 = a[2], b3 = a[3];
                    a[0] = GMul(b0, 2) ^ GMul(b1, 3) ^ b2 ^ b3;
                    a[1] = b0 ^ GMul(b1, 2) ^ GMul(b2, 3) ^ b3;
                    a[2] = b0 ^ b1 ^ GMul(b2, 2) ^ GMul(b3, 3);
                    a[3] = GMul(b0, 3) ^ b1 ^ b2 ^ GMul(b3, 2);
                }
            AddKey(s, round);
        }
        std::memcpy(out, s, 4 * nb);
    }
    void Decrypt(const std::uint8_t* in, std::uint8_t* out) const
    {
        std::uint8_t s[32], t[32];
        std::memcpy(s, in, 4 * nb);
        // Rounds are undone from last to first, and within a round the steps are reversed as well:
        // key, column mixing, row shift, S-box.
        for (int round = nr; round >= 1; --round) {
            AddKey(s, round);
            if (round != nr)
                for (int c = 0; c < nb; ++c) {
                    std::uint8_t* a = s + 4 * c;
                    std::uint8_t b0 = a[0], b1 = a[1], b2 = a[2], b3 = a[3];
                    // The factors 14, 11, 13 and 9 form the inverse of the 2, 3, 1, 1 matrix used
                    // by Encrypt, so the two together give back the column.
                    a[0] = GMul(b0, 14) ^ GMul(b1, 11) ^ GMul(b2, 13) ^ GMul(b3, 9);
                    a[1] = GMul(b0, 9) ^ GMul(b1, 14) ^ GMul(b2, 11) ^ GMul(b3, 13);
                    a[2] = GMul(b0, 13) ^ GMul(b1, 9) ^ GMul(b2, 14) ^ GMul(b3, 11);
                    a[3] = GMul(b0, 11) ^ GMul(b1, 13) ^ GMul(b2, 9) ^ GMul(b3, 14);
                }
            for (int c = 0; c < nb; ++c)
                for (int r = 0; r < 4; ++r) t[4 * ((c + Shift(r)) % nb) + r] = s[4 * c + r];
            for (int i = 0; i < 4 * nb; ++i) s[i] = inv[t[i]];
        }
        // The loop stops at round 1, which leaves the key added before the first round of Encrypt
        // still to be removed.
        AddKey(s, 0);
        std::memcpy(out, s, 4 * nb);
    }
};

Bytes OpenSslAes(const Bytes& key, const Bytes& iv, bool cbc, bool encrypt, const Bytes& in)
{
    const EVP_CIPHER* c = nullptr;
    // The key length alone picks the AES variant, and any length other than 16 or 24 is taken as
    // 32. The chain is used only for CBC; ECB is given a null one.
    switch (key.size()) {
    case 16: c = cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb(); break;
    case 24: c = cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb(); break;
    default: c = cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb(); break;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, c, nullptr, key.data(), cbc ? iv.data() : nullptr, encrypt ? 1 : 0);
    // With padding on, OpenSSL would add a whole block to input that is already a multiple of 16,
    // and the output would no longer match. With it off, the input must be whole blocks.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(in.size() + 32);
    int n = 0, fin = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &fin);
    EVP_CIPHER_CTX_free(ctx);
    // The buffer was made larger than the input, so it is cut to the bytes the two calls reported.
    out.resize(static_cast<std::size_t>(n + fin));
    return out;
}

}  // namespace

TEST_P(RijndaelPaths, Fips197AppendixC)
{
    struct Case {
        int keyLen;
        const char* cipher;
    } cases[] = {
        {16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {32, "8ea2b7ca516745bfeafc49904b496089"},
    };
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyLen);
        CRijndael r;
        Bytes key = Seq(static_cast<std::size_t>(c.keyLen));
        ASSERT_EQ(0, r.SetKey(key.data(), kZeroChain.data(), 0, c.keyLen, 16));
        // Encrypt puts one count byte in front of the ciphertext, so a 16-byte message needs 17
        // bytes. The count is 0 because nothing was padded.
        Bytes out(17);
        ASSERT_EQ(17, r.Encrypt(plain.data(), 16, out.data(), 17));
        EXPECT_EQ(0, out[0]);
        EXPECT_EQ(FromHex(c.cipher), Bytes(out.begin() + 1, out.end()));
        Bytes block(16);
        // EncryptBlock gives the bare block without a count byte, so it is compared with the
        // vector directly.
        r.EncryptBlock(plain.data(), block.data());
        EXPECT_EQ(FromHex(c.cipher), block);
        // Decrypt is given room for as many bytes as its input has, count byte included, although
        // only 16 come back. ResultCodes checks that 16 would be refused.
        Bytes back(17);
        ASSERT_EQ(16, r.Decrypt(out.data(), 17, back.data(), 17));
        EXPECT_EQ(plain, Bytes(back.begin(), back.begin() + 16));
    }
}

TEST_P(RijndaelPaths, MatchesOpenSslOnRandomData)
{
    std::mt19937 rng(12345);
    // The block counts lie on and beside powers of two, such as 7 and 9 around 8 or 31 and 33
    // around 32. A path that takes several blocks at once therefore has to deal with leftovers as
    // well as even runs.
    for (int keyLen : {16, 24, 32})
        for (int mode : {0, 1})
            for (std::size_t blocks : {1u, 2u, 7u, 9u, 16u, 31u, 33u, 64u, 71u, 1023u, 1024u}) {
                SCOPED_TRACE(testing::Message() << "key " << keyLen << " mode " << mode << " blocks " << blocks);
                Bytes key = RandomBytes(rng, static_cast<std::size_t>(keyLen));
                Bytes iv = RandomBytes(rng, 16);
                Bytes plain = RandomBytes(rng, blocks * 16);
                CRijndael enc;
                ASSERT_EQ(0, enc.SetKey(key.data(), iv.data(), mode, keyLen, 16));
                Bytes out(plain.size() + 1);
                ASSERT_EQ(static_cast<int>(plain.size() + 1),
                          enc.Encrypt(plain.data(), static_cast<unsigned>(plain.size()), out.data(),
                                      static_cast<unsigned>(out.size())));
                // The count byte is ours alone, so it is dropped before comparing with OpenSSL.
                Bytes body(out.begin() + 1, out.end());
                EXPECT_EQ(OpenSslAes(key, iv, mode == 1, true, plain), body);

                // OpenSSL's ciphertext deciphers back through our framing.
                CRijndael dec;
                // In CBC mode the chain in enc has moved on with the message, so deciphering
                // starts from a second object keyed with the original iv.
                ASSERT_EQ(0, dec.SetKey(key.data(), iv.data(), mode, keyLen, 16));
                // A leading 0 says that no padding was added, which is right because the message
                // is whole blocks.
                Bytes framed(1, 0);
                Bytes theirs = OpenSslAes(key, iv, mode == 1, true, plain);
                framed.insert(framed.end(), theirs.begin(), theirs.end());
                Bytes back(framed.size());
                ASSERT_EQ(static_cast<int>(plain.size()),
                          dec.Decrypt(framed.data(), static_cast<unsigned>(framed.size()), back.data(),
                                      static_cast<unsigned>(back.size())));
                EXPECT_EQ(plain, Bytes(back.begin(), back.begin() + static_cast<long>(plain.size())));
            }
}

TEST_P(RijndaelPaths, PadCountFramingTable)
{
    // count is what brings len up to a multiple of 16, and result is len + count + 1. For 17 bytes
    // that is 17 + 15 + 1 = 33; an empty message gives just the count byte.
    struct Case {
        unsigned len;
        int count;
        int result;
    } cases[] = {{16, 0, 17}, {17, 15, 33}, {1, 15, 17}, {0, 0, 1}, {31, 1, 33}, {32, 0, 33}};
    Bytes key = Seq(16, 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.len);
        CRijndael r;
        ASSERT_EQ(0, r.SetKey(key.data(), kZeroChain.data(), 0, 16, 16));
        Bytes plain = Seq(c.len, 0x41);
        // The 0xEE fill shows whether the byte just after the result was touched. Encrypt is given
        // exactly result bytes of room, the least it accepts.
        Bytes out(64, 0xEE);
        ASSERT_EQ(c.result, r.Encrypt(plain.data(), c.len, out.data(), static_cast<unsigned>(c.result)));
        EXPECT_EQ(c.count, out[0]);
        EXPECT_EQ(0xEE, out[static_cast<std::size_t>(c.result)]) << "wrote past the result";
        if (c.len == 17) {
            // The second block is the 17th byte followed by 15 zero bytes.
            Bytes last(16, 0);
            last[0] = plain[16];
            Bytes expect(16);
            // In mode 0 each block is enciphered on its own, so the second block can be worked out
            // separately like this.
            r.EncryptBlock(last.data(), expect.data());
            EXPECT_EQ(expect, Bytes(out.begin() + 17, out.begin() + 33));
        }
        // The buffer starts as 0xAA so that the zeros checked below must have been written by
        // Decrypt. For 17 bytes those are positions 17 to 31, the deciphered padding beyond the
        // returned length.
        Bytes back(64, 0xAA);
        ASSERT_EQ(static_cast<int>(c.len), r.Decrypt(out.data(), static_cast<unsigned>(c.result), back.data(), 64));
        EXPECT_EQ(plain, Bytes(back.begin(), back.begin() + c.len));
        for (int i = static_cast<int>(c.len); i < c.result - 1; ++i)
            EXPECT_EQ(0, back[static_cast<std::size_t>(i)]) << "padding at " << i;
    }
}

TEST_P(RijndaelPaths, ResultCodes)
{
    CRijndael r;
    Bytes in = Seq(20), out(64);
    EXPECT_FALSE(r.IsKeyed());
    EXPECT_EQ(-1, r.Encrypt(in.data(), 16, out.data(), 64)) << "not keyed";
    EXPECT_EQ(-1, r.Decrypt(in.data(), 17, out.data(), 64)) << "not keyed";

    // key2 holds 32 bytes, so it is long enough for the key length of 20 tried below; what gets
    // refused is the length itself.
    Bytes key = Seq(16), key2 = Seq(32, 9);
    ASSERT_EQ(0, r.SetKey(key.data(), kZeroChain.data(), 0, 16, 16));
    // This ciphertext is the yardstick: if a refused SetKey had changed the key even in part, the
    // same input would no longer give it.
    Bytes before(17);
    ASSERT_EQ(17, r.Encrypt(in.data(), 16, before.data(), 17));

    // Failed SetKey calls leave the object keyed with the old key.
    EXPECT_EQ(-1, r.SetKey(key2.data(), kZeroChain.data(), 0, 20, 16));
    EXPECT_EQ(-1, r.SetKey(key2.data(), kZeroChain.data(), 0, 16, 20));
    EXPECT_EQ(-1, r.SetKey(nullptr, kZeroChain.data(), 0, 16, 16));
    Bytes after(17);
    ASSERT_EQ(17, r.Encrypt(in.data(), 16, after.data(), 17));
    EXPECT_EQ(before, after);

    // outSize equal to the padded length is one short.
    Bytes guard(40, 0x5A);
    // 17 bytes pad to 32 and the count byte makes 33, so 32 is too little.
    EXPECT_EQ(-2, r.Encrypt(in.data(), 17, guard.data(), 32));
    EXPECT_EQ(Bytes(40, 0x5A), guard) << "nothing may be written";
    // The room must cover the whole input of 17 bytes, although the message inside is only 16
    // long.
    EXPECT_EQ(-2, r.Decrypt(before.data(), 17, out.data(), 16));
}

TEST_P(RijndaelPaths, DecryptRefusesMalformedBodies)
{
    // A forged count byte or a ragged body must not report bytes that were never deciphered.
    CRijndael r;
    Bytes key = Seq(16);
    ASSERT_EQ(0, r.SetKey(key.data(), kZeroChain.data(), 0, 16, 16));
    // 17 bytes give a count of 15 and two blocks, 33 bytes in all, and the cases below each spoil
    // a copy of that or use a shorter body.
    Bytes good(33);
    ASSERT_EQ(33, r.Encrypt(Seq(17).data(), 17, good.data(), 33));

    struct Case {
        const char* what;
        Bytes input;
    } cases[] = {
        {"count 16",
         [&] {
             Bytes b = good;
             // With 16-byte blocks a count runs from 0 to 15; 16 would stand for a whole block of
             // padding, which Encrypt does not produce.
             b[0] = 16;
             return b;
         }()},
        {"count 0x80 (negative)",
         [&] {
             Bytes b = good;
             // Read as a signed byte this is -128, and 32 - (-128) would claim 160 bytes from a
             // body of 32.
             b[0] = 0x80;
             return b;
         }()},
        {"count 0xFF (negative)",
         [&] {
             Bytes b = good;
             // As a signed byte this is -1, which would claim 33 bytes, just one more than was
             // deciphered.
             b[0] = 0xFF;
             return b;
         }()},
        {"body 31 bytes", Bytes(good.begin(), good.begin() + 32)},
        {"body 1 byte", Bytes(good.begin(), good.begin() + 2)},
        {"count without body", Bytes{5}},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(64, 0xCC);
        int n = r.Decrypt(c.input.data(), static_cast<unsigned>(c.input.size()), out.data(), 64);
        // Only the sign is required here, so the test does not fix which negative code each case
        // returns.
        EXPECT_LT(n, 0);
    }
}

TEST_P(RijndaelPaths, CbcChainRunsAcrossCalls)
{
    Bytes key = Seq(16, 3), iv = Seq(16, 100), plain = Seq(32, 50);
    CRijndael one, two;
    ASSERT_EQ(0, one.SetKey(key.data(), iv.data(), 1, 16, 16));
    ASSERT_EQ(0, two.SetKey(key.data(), iv.data(), 1, 16, 16));
    Bytes whole(33), a(17), b(17);
    ASSERT_EQ(33, one.Encrypt(plain.data(), 32, whole.data(), 33));
    // The second object gets the same message in two calls. Its second call has to chain from the
    // ciphertext block left by the first, not from iv again.
    ASSERT_EQ(17, two.Encrypt(plain.data(), 16, a.data(), 17));
    ASSERT_EQ(17, two.Encrypt(plain.data() + 16, 16, b.data(), 17));
    // Each call writes its own count byte, so a and b are compared from index 1, against bytes 1
    // to 16 and 17 to 32 of whole.
    EXPECT_EQ(Bytes(whole.begin() + 1, whole.begin() + 17), Bytes(a.begin() + 1, a.end()));
    EXPECT_EQ(Bytes(whole.begin() + 17, whole.end()), Bytes(b.begin() + 1, b.end()));

    // A new SetKey with the same key and chain starts over.
    ASSERT_EQ(0, one.SetKey(key.data(), iv.data(), 1, 16, 16));
    Bytes again(33);
    ASSERT_EQ(33, one.Encrypt(plain.data(), 32, again.data(), 33));
    EXPECT_EQ(whole, again);
}

TEST_P(RijndaelPaths, ModesOtherThanCbcAndCfbAreEcb)
{
    Bytes key = Seq(16, 5), iv = Seq(16, 60), plain = Seq(32, 1);
    CRijndael ecb;
    ASSERT_EQ(0, ecb.SetKey(key.data(), iv.data(), 0, 16, 16));
    Bytes expect(33);
    ASSERT_EQ(33, ecb.Encrypt(plain.data(), 32, expect.data(), 33));
    // The ECB result is first checked against OpenSSL, so the modes below are measured against a
    // known answer and not just against each other.
    EXPECT_EQ(OpenSslAes(key, iv, false, true, plain), Bytes(expect.begin() + 1, expect.end()));
    // Mode 2 is left out because it selects CFB. A negative mode is accepted as well and does not
    // make SetKey fail.
    for (int mode : {3, 7, -1}) {
        SCOPED_TRACE(mode);
        CRijndael r;
        ASSERT_EQ(0, r.SetKey(key.data(), iv.data(), mode, 16, 16));
        Bytes out(33);
        ASSERT_EQ(33, r.Encrypt(plain.data(), 32, out.data(), 33));
        EXPECT_EQ(expect, out);
    }
}

TEST_P(RijndaelPaths, OneObjectCarriesOneChainForBothDirections)
{
    // CBC: the decipher step goes on from the chain the last encipher step left, not from the
    // chain given to SetKey.
    Bytes key = Seq(16, 9), iv = Seq(16, 30), p1 = Seq(16, 70), p2 = Seq(16, 90);
    CRijndael r;
    ASSERT_EQ(0, r.SetKey(key.data(), iv.data(), 1, 16, 16));
    Bytes c1(17);
    ASSERT_EQ(17, r.Encrypt(p1.data(), 16, c1.data(), 17));  // chain is now c1's block
    Bytes c2(17);
    ASSERT_EQ(17, r.Encrypt(p2.data(), 16, c2.data(), 17));  // chain is now c2's block
    Bytes back(17);
    // Decrypt still returns 16: a wrong chain garbles the bytes but is not reported as an error.
    ASSERT_EQ(16, r.Decrypt(c1.data(), 17, back.data(), 17));
    // D(c1) is iv ^ p1; XORed with the running chain (c2's block) instead of iv.
    const Bytes c2Block(c2.begin() + 1, c2.end());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<std::uint8_t>(iv[i] ^ p1[i] ^ c2Block[i]), back[i]) << i;
    // A new SetKey resets the chain, and the same object then deciphers c1 correctly.
    ASSERT_EQ(0, r.SetKey(key.data(), iv.data(), 1, 16, 16));
    ASSERT_EQ(16, r.Decrypt(c1.data(), 17, back.data(), 17));
    EXPECT_EQ(p1, Bytes(back.begin(), back.begin() + 16));
}

TEST_P(RijndaelPaths, CfbMatchesDefinitionAndRoundTrips)
{
    Bytes key = Seq(16, 1), iv = Seq(16, 200), plain = Seq(48, 9);
    CRijndael enc;
    ASSERT_EQ(0, enc.SetKey(key.data(), iv.data(), 2, 16, 16));
    Bytes out(49);
    ASSERT_EQ(49, enc.Encrypt(plain.data(), 48, out.data(), 49));
    // c1 = E(iv) ^ p1 by OpenSSL's ECB.
    Bytes ks = OpenSslAes(key, iv, false, true, iv);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<std::uint8_t>(ks[i] ^ plain[i]), out[1 + i]);
    CRijndael dec;
    // The later blocks are covered by this round trip. The decipher side must start from the same
    // iv and then take each ciphertext block as the next chain.
    ASSERT_EQ(0, dec.SetKey(key.data(), iv.data(), 2, 16, 16));
    Bytes back(49);
    ASSERT_EQ(48, dec.Decrypt(out.data(), 49, back.data(), 49));
    EXPECT_EQ(plain, Bytes(back.begin(), back.begin() + 48));
}

TEST_P(RijndaelPaths, WideBlocksMatchTextbookAndRoundTrip)
{
    std::mt19937 rng(777);
    // 16-byte blocks are included although OpenSSL covers them, since they tie the textbook cipher
    // to the same object that the other tests compare with OpenSSL.
    for (int blockSize : {16, 24, 32})
        for (int keyLen : {16, 24, 32})
            for (int mode : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << "block " << blockSize << " key " << keyLen << " mode " << mode);
                Bytes key = RandomBytes(rng, static_cast<std::size_t>(keyLen));
                Bytes iv = RandomBytes(rng, static_cast<std::size_t>(blockSize));
                Textbook ref(key, blockSize);
                const std::size_t bs = static_cast<std::size_t>(blockSize);
                // Three blocks and 5 bytes force a padded fourth block at each size. The count is
                // then bs - 5: 11, 19 or 27.
                Bytes plain = RandomBytes(rng, bs * 3 + 5);
                CRijndael enc;
                ASSERT_EQ(0, enc.SetKey(key.data(), iv.data(), mode, keyLen, blockSize));
                Bytes out(plain.size() + 2 * bs);
                int n = enc.Encrypt(plain.data(), static_cast<unsigned>(plain.size()), out.data(),
                                    static_cast<unsigned>(out.size()));
                ASSERT_EQ(static_cast<int>(bs * 4 + 1), n);
                EXPECT_EQ(bs - 5, out[0]);

                // The reference applies the mode over the zero-padded message.
                Bytes padded = plain;
                padded.resize(bs * 4, 0);
                // chain plays the part of the running state inside CRijndael: it starts as iv and
                // in CBC and CFB becomes the ciphertext block just made. ECB never reads it.
                Bytes chain = iv, expect(bs * 4);
                for (std::size_t off = 0; off < padded.size(); off += bs) {
                    Bytes blk(padded.begin() + off, padded.begin() + off + bs), c(bs);
                    if (mode == 1) {
                        // In CBC the chain is mixed into the plaintext before enciphering.
                        for (std::size_t j = 0; j < bs; ++j) blk[j] ^= chain[j];
                        ref.Encrypt(blk.data(), c.data());
                        chain = c;
                    } else if (mode == 2) {
                        // In CFB the cipher runs on the chain and its output is XORed with the
                        // plaintext, so the plaintext itself never goes through the cipher.
                        ref.Encrypt(chain.data(), c.data());
                        for (std::size_t j = 0; j < bs; ++j) c[j] ^= blk[j];
                        chain = c;
                    } else {
                        ref.Encrypt(blk.data(), c.data());
                    }
                    std::copy(c.begin(), c.end(), expect.begin() + off);
                }
                EXPECT_EQ(expect, Bytes(out.begin() + 1, out.begin() + n));

                // Only in ECB is the first ciphertext block the plain encipherment of the first
                // message block, so only there can Decrypt be checked without undoing a chain.
                if (mode == 0) {
                    Bytes viaRef(bs);
                    ref.Decrypt(expect.data(), viaRef.data());
                    EXPECT_EQ(Bytes(padded.begin(), padded.begin() + bs), viaRef) << "textbook inverse";
                }

                CRijndael dec;
                ASSERT_EQ(0, dec.SetKey(key.data(), iv.data(), mode, keyLen, blockSize));
                // out is larger than the n bytes in use, so back has more room than the n bytes
                // Decrypt asks for.
                Bytes back(out.size());
                ASSERT_EQ(static_cast<int>(plain.size()), dec.Decrypt(out.data(), static_cast<unsigned>(n), back.data(),
                                                                      static_cast<unsigned>(back.size())));
                // The returned length leaves out the padding, so the comparison stops at the 3 *
                // bs + 5 message bytes.
                EXPECT_EQ(plain, Bytes(back.begin(), back.begin() + static_cast<long>(plain.size())));
            }
}

INSTANTIATE_TEST_SUITE_P(Rijndael, RijndaelPaths,
                         testing::Values(CRijndael::AesUnit::Tables, CRijndael::AesUnit::Aesni,
                                         CRijndael::AesUnit::Vaes256, CRijndael::AesUnit::Vaes512),
                         [](const testing::TestParamInfo<CRijndael::AesUnit>& i) {
                             // GoogleTest adds this text to each test name, so it must be unique
                             // for each value and made of letters, digits or underscores. A unit
                             // added to the list above needs its own case here, as two that fall
                             // through to Unknown would clash.
                             switch (i.param) {
                             case CRijndael::AesUnit::Tables: return "Tables";
                             case CRijndael::AesUnit::Aesni: return "Aesni";
                             case CRijndael::AesUnit::Vaes256: return "Vaes256";
                             case CRijndael::AesUnit::Vaes512: return "Vaes512";
                             }
                             return "Unknown";
                         });
