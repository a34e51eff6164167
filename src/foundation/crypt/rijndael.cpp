/*
 * Runs the Rijndael rounds and wraps them in block modes and a one-byte length framing. SetKey
 * expands the key into an encryption and a decryption schedule and picks the two mode routines
 * that Encrypt and Decrypt later reach through member pointers. The mode routines cut the data
 * into blocks and pass 16-byte ones to AES instructions or lookup tables, as the process-wide
 * g_aesUnit selects, and 24- and 32-byte ones to table code. CBC and CFB keep their feedback in
 * m_chain across calls, so messages must be processed in the order they were produced, starting
 * from the SetKey that set the chain.
 */
#include "foundation/crypt/rijndael.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ORMA_RIJNDAEL_AESNI 1
#endif

namespace basic_crypt {
namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// The tables are derived from the field arithmetic at compile time instead of being spelled out
// as data: the S-box is the multiplicative inverse in GF(2^8) followed by the affine map.
constexpr u8 Xtime(u8 x) { return static_cast<u8>((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

// Shift-and-add multiplication in GF(2^8): a is doubled for each bit of b and added, by XOR, where
// the bit is set. Mul(0x80, 3) takes 0x80, doubles it to 0x1b, and returns 0x80 ^ 0x1b = 0x9b.
constexpr u8 Mul(u8 a, u8 b)
{
    u8 r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = Xtime(a);
        b >>= 1;
    }
    return r;
}

// Square-and-multiply: base runs through x, x^2, x^4 and so on, and the set bits of 254 choose
// which powers enter the result. Zero has no inverse and maps to itself, which makes its S-box
// entry the bare affine constant 0x63.
constexpr u8 Inverse(u8 x)
{
    if (x == 0) return 0;
    // x^254 = x^-1 in GF(2^8).
    u8 result = 1;
    u8 base = x;
    int e = 254;
    while (e) {
        if (e & 1) result = Mul(result, base);
        base = Mul(base, base);
        e >>= 1;
    }
    return result;
}

// s must be 1 to 7. The shift happens in int, so the cast is what drops the bits above bit 7: 0x80
// rotated by 1 becomes 0x01.
constexpr u8 Rotl8(u8 x, int s) { return static_cast<u8>((x << s) | (x >> (8 - s))); }

// s and si are the S-box and its inverse. Each te or td entry is one substituted byte already
// multiplied by its mixing column, so a round costs four lookups and XORs per column; the first
// index is the row the byte comes from.
struct Tables {
    u8 s[256] = {};
    u8 si[256] = {};
    u32 te[4][256] = {};
    u32 td[4][256] = {};
};

constexpr u32 Ror8(u32 w) { return (w >> 8) | (w << 24); }

constexpr Tables MakeTables()
{
    Tables t;
    for (int i = 0; i < 256; ++i) {
        u8 b = Inverse(static_cast<u8>(i));
        u8 v = static_cast<u8>(b ^ Rotl8(b, 1) ^ Rotl8(b, 2) ^ Rotl8(b, 3) ^ Rotl8(b, 4) ^ 0x63);
        t.s[i] = v;
        t.si[v] = static_cast<u8>(i);
    }
    // This needs a second loop: the first fills si in S-box order, not index order, so si[i] is
    // sure to be set only once all 256 values have been through it.
    for (int i = 0; i < 256; ++i) {
        u8 s = t.s[i];
        u32 e = (u32(Mul(s, 2)) << 24) | (u32(s) << 16) | (u32(s) << 8) | u32(Mul(s, 3));
        u8 si = t.si[i];
        u32 d = (u32(Mul(si, 14)) << 24) | (u32(Mul(si, 9)) << 16) | (u32(Mul(si, 13)) << 8) | u32(Mul(si, 11));
        // Table k is table 0 rotated right by k bytes, matching the mixing matrix, whose columns
        // are rotations of each other. For i = 0, s is 0x63, so te[0][0] is 0xc66363a5 and
        // te[1][0] is 0xa5c66363.
        for (int k = 0; k < 4; ++k) {
            t.te[k][i] = e;
            t.td[k][i] = d;
            e = Ror8(e);
            d = Ror8(d);
        }
    }
    return t;
}

constexpr Tables kT = MakeTables();
// Stops the build if a change to the field arithmetic breaks the tables: the entries cover the
// zero case, an ordinary inverse and the reverse mapping.
static_assert(kT.s[0x00] == 0x63 && kT.s[0x53] == 0xed && kT.si[0x63] == 0x00);

// Big-endian whatever the host order: the top byte of a word is row 0 of a state column. The table
// indexing and the key schedule both depend on this layout.
inline u32 Load32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }
inline void Store32(u8* p, u32 w)
{
    p[0] = u8(w >> 24);
    p[1] = u8(w >> 16);
    p[2] = u8(w >> 8);
    p[3] = u8(w);
}

inline u32 SubWord(u32 w)
{
    return (u32(kT.s[w >> 24]) << 24) | (u32(kT.s[(w >> 16) & 0xff]) << 16) | (u32(kT.s[(w >> 8) & 0xff]) << 8) |
           u32(kT.s[w & 0xff]);
}

inline u32 InvMixColumn(u32 w)
{
    // td tables include the inverse S-box, so feed them S-box values to get InvMixColumns alone.
    return kT.td[0][kT.s[w >> 24]] ^ kT.td[1][kT.s[(w >> 16) & 0xff]] ^ kT.td[2][kT.s[(w >> 8) & 0xff]] ^
           kT.td[3][kT.s[w & 0xff]];
}

// The larger of key and block decides the round count: 16 and 16 bytes give 4 + 6 = 10, and a
// 32-byte key or block gives 14. With the initial key that is at most 15 round keys, the size of
// the schedule arrays.
int RoundsFor(int keyLength, int blockSize)
{
    int nk = keyLength / 4;
    int nb = blockSize / 4;
    return (nk > nb ? nk : nb) + 6;
}

bool SizeOk(int n) { return n == 16 || n == 24 || n == 32; }

// Row shifts (rows 1..3) by block columns.
void Shifts(int nb, int& c1, int& c2, int& c3)
{
    c1 = 1;
    // Blocks of four and six columns share the shifts 1, 2, 3; eight columns use 1, 3, 4.
    c2 = nb == 8 ? 3 : 2;
    c3 = nb == 8 ? 4 : 3;
}

#ifdef ORMA_RIJNDAEL_AESNI
// Picks the widest unit whose conditions all hold, falling back one step at each missing feature.
// The functions compiled for wider instruction sets may run only after this check, since a
// processor without them would fault.
CRijndael::AesUnit DetectAes()
{
    // Fills the feature data that __builtin_cpu_supports reads; done explicitly because this
    // function runs during static initialization.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("aes") || !__builtin_cpu_supports("sse4.1")) return CRijndael::AesUnit::Tables;
    // Not every compiler's feature test knows the wide AES instructions: their bit is read from
    // the processor itself (leaf 7, ECX bit 9); the register widths' own tests cover the system's
    // support for saving them.
    unsigned a = 0, b = 0, c = 0, d = 0;
    const bool vaes = __get_cpuid_count(7, 0, &a, &b, &c, &d) && ((c >> 9) & 1) != 0;
    if (!vaes || !__builtin_cpu_supports("avx2")) return CRijndael::AesUnit::Aesni;
    if (!__builtin_cpu_supports("avx512f")) return CRijndael::AesUnit::Vaes256;
    return CRijndael::AesUnit::Vaes512;
}

// The two directions differ only in their round instructions, at every register width.
struct AesniEncryptRounds {
    __attribute__((target("aes,sse4.1"))) static __m128i Round(__m128i b, __m128i k) { return _mm_aesenc_si128(b, k); }
    __attribute__((target("aes,sse4.1"))) static __m128i Last(__m128i b, __m128i k)
    {
        return _mm_aesenclast_si128(b, k);
    }
    __attribute__((target("vaes,avx2"))) static __m256i Round(__m256i b, __m256i k)
    {
        return _mm256_aesenc_epi128(b, k);
    }
    __attribute__((target("vaes,avx2"))) static __m256i Last(__m256i b, __m256i k)
    {
        return _mm256_aesenclast_epi128(b, k);
    }
    __attribute__((target("vaes,avx512f"))) static __m512i Round(__m512i b, __m512i k)
    {
        return _mm512_aesenc_epi128(b, k);
    }
    __attribute__((target("vaes,avx512f"))) static __m512i Last(__m512i b, __m512i k)
    {
        return _mm512_aesenclast_epi128(b, k);
    }
};
// The decrypt instructions expect inner round keys that have already been through InvMixColumns,
// in reverse order, which is how SetKey prepares m_decBytes.
struct AesniDecryptRounds {
    __attribute__((target("aes,sse4.1"))) static __m128i Round(__m128i b, __m128i k) { return _mm_aesdec_si128(b, k); }
    __attribute__((target("aes,sse4.1"))) static __m128i Last(__m128i b, __m128i k)
    {
        return _mm_aesdeclast_si128(b, k);
    }
    __attribute__((target("vaes,avx2"))) static __m256i Round(__m256i b, __m256i k)
    {
        return _mm256_aesdec_epi128(b, k);
    }
    __attribute__((target("vaes,avx2"))) static __m256i Last(__m256i b, __m256i k)
    {
        return _mm256_aesdeclast_epi128(b, k);
    }
    __attribute__((target("vaes,avx512f"))) static __m512i Round(__m512i b, __m512i k)
    {
        return _mm512_aesdec_epi128(b, k);
    }
    __attribute__((target("vaes,avx512f"))) static __m512i Last(__m512i b, __m512i k)
    {
        return _mm512_aesdeclast_epi128(b, k);
    }
};

// Eight registers in flight keep the AES unit's pipeline full; the lane loops are unrolled so
// the blocks stay in registers (as a plain loop over the array they run at a third of the speed).
constexpr int kLanes = 8;

// rk must be 16-byte aligned because the keys are read with aligned loads; in and out need no
// alignment. They may be the same buffer, since each group is loaded whole before it is stored. 20
// blocks run as two groups of eight and then four single blocks.
template <class Rounds>
__attribute__((target("aes,sse4.1"))) void AesniBlocks(const u8 (*rk)[16], int rounds, const u8* in, u8* out,
                                                       std::size_t blocks)
{
    __m128i k[15];
    for (int r = 0; r <= rounds; ++r) k[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(rk[r]));
    std::size_t i = 0;
    for (; i + kLanes <= blocks; i += kLanes) {
        const __m128i* src = reinterpret_cast<const __m128i*>(in + 16 * i);
        __m128i* dst = reinterpret_cast<__m128i*>(out + 16 * i);
        __m128i b[kLanes];
#pragma GCC unroll 8
        for (int j = 0; j < kLanes; ++j) b[j] = _mm_xor_si128(_mm_loadu_si128(src + j), k[0]);
        for (int r = 1; r < rounds; ++r) {
            const __m128i kr = k[r];
#pragma GCC unroll 8
            for (int j = 0; j < kLanes; ++j) b[j] = Rounds::Round(b[j], kr);
        }
#pragma GCC unroll 8
        for (int j = 0; j < kLanes; ++j) _mm_storeu_si128(dst + j, Rounds::Last(b[j], k[rounds]));
    }
    for (; i < blocks; ++i) {
        __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i)), k[0]);
        for (int r = 1; r < rounds; ++r) b = Rounds::Round(b, k[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), Rounds::Last(b, k[rounds]));
    }
}

// The wide forms run two (256-bit) or four (512-bit) blocks through one instruction, each block
// in its own 128-bit lane with the same round key, so a register holds consecutive blocks. They
// take whole groups of eight registers and return how many blocks they did; the rest goes
// through AesniBlocks.
template <class Rounds>
__attribute__((target("vaes,avx2"))) std::size_t Vaes256Blocks(const u8 (*rk)[16], int rounds, const u8* in, u8* out,
                                                               std::size_t blocks)
{
    // Sixteen blocks, 256 bytes, per group. Of 37 blocks this handles 32 and returns 32, leaving 5
    // to the caller.
    constexpr std::size_t kGroup = 2 * kLanes;
    // Leaves before the round keys are broadcast, which would be wasted work when no full group
    // exists.
    if (blocks < kGroup) return 0;
    __m256i k[15];
    for (int r = 0; r <= rounds; ++r)
        k[r] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(rk[r])));
    std::size_t i = 0;
    for (; i + kGroup <= blocks; i += kGroup) {
        const __m256i* src = reinterpret_cast<const __m256i*>(in + 16 * i);
        __m256i* dst = reinterpret_cast<__m256i*>(out + 16 * i);
        __m256i b[kLanes];
#pragma GCC unroll 8
        for (int j = 0; j < kLanes; ++j) b[j] = _mm256_xor_si256(_mm256_loadu_si256(src + j), k[0]);
        for (int r = 1; r < rounds; ++r) {
            const __m256i kr = k[r];
#pragma GCC unroll 8
            for (int j = 0; j < kLanes; ++j) b[j] = Rounds::Round(b[j], kr);
        }
#pragma GCC unroll 8
        for (int j = 0; j < kLanes; ++j) _mm256_storeu_si256(dst + j, Rounds::Last(b[j], k[rounds]));
    }
    return i;
}

template <class Rounds>
__attribute__((target("vaes,avx512f"))) std::size_t Vaes512Blocks(const u8 (*rk)[16], int rounds, const u8* in, u8* out,
                                                                  std::size_t blocks)
{
    // Thirty-two blocks, 512 bytes, per group.
    constexpr std::size_t kGroup = 4 * kLanes;
    if (blocks < kGroup) return 0;
    __m512i k[15];
    // The mask selects all sixteen 32-bit elements, so every 128-bit lane gets the round key and
    // nothing of the zero source remains.
    for (int r = 0; r <= rounds; ++r)
        k[r] = _mm512_mask_broadcast_i32x4(_mm512_setzero_si512(), 0xFFFF,
                                           _mm_load_si128(reinterpret_cast<const __m128i*>(rk[r])));
    std::size_t i = 0;
    for (; i + kGroup <= blocks; i += kGroup) {
        const u8* src = in + 16 * i;
        u8* dst = out + 16 * i;
        __m512i b[kLanes];
#pragma GCC unroll 8
        for (int j = 0; j < kLanes; ++j) b[j] = _mm512_xor_si512(_mm512_loadu_si512(src + 64 * j), k[0]);
        for (int r = 1; r < rounds; ++r) {
            const __m512i kr = k[r];
#pragma GCC unroll 8
            for (int j = 0; j < kLanes; ++j) b[j] = Rounds::Round(b[j], kr);
        }
#pragma GCC unroll 8
        for (int j = 0; j < kLanes; ++j) _mm512_storeu_si512(dst + 64 * j, Rounds::Last(b[j], k[rounds]));
    }
    return i;
}

// Order matters: g_aesUnit copies g_aesBest, so it must be defined after it. Until this
// initialization runs both are zero, which is Tables, so a cipher used by an earlier static
// constructor takes the table path and gets the same output.
const CRijndael::AesUnit g_aesBest = DetectAes();
CRijndael::AesUnit g_aesUnit = g_aesBest;

// The wide routine takes the whole groups and AesniBlocks the rest. With Vaes512, 100 blocks split
// into 96 and 4, while 20 blocks yield done = 0 and go entirely through AesniBlocks; the 256-bit
// form is not tried in between.
template <class Rounds>
void HardwareBlocks(const u8 (*rk)[16], int rounds, const u8* in, u8* out, std::size_t blocks)
{
    std::size_t done = 0;
    if (g_aesUnit == CRijndael::AesUnit::Vaes512)
        done = Vaes512Blocks<Rounds>(rk, rounds, in, out, blocks);
    else if (g_aesUnit == CRijndael::AesUnit::Vaes256)
        done = Vaes256Blocks<Rounds>(rk, rounds, in, out, blocks);
    if (done < blocks) AesniBlocks<Rounds>(rk, rounds, in + 16 * done, out + 16 * done, blocks - done);
}

void AesniEncrypt(const u8 (*rk)[16], int rounds, const u8* in, u8* out, std::size_t blocks)
{
    HardwareBlocks<AesniEncryptRounds>(rk, rounds, in, out, blocks);
}

void AesniDecrypt(const u8 (*rk)[16], int rounds, const u8* in, u8* out, std::size_t blocks)
{
    HardwareBlocks<AesniDecryptRounds>(rk, rounds, in, out, blocks);
}
#else
// Without the x86 instructions both values are Tables, so the switching functions below have no
// effect.
const CRijndael::AesUnit g_aesBest = CRijndael::AesUnit::Tables;
CRijndael::AesUnit g_aesUnit = g_aesBest;
#endif

}  // namespace

bool CRijndael::HardwareAes() { return g_aesUnit != AesUnit::Tables; }
void CRijndael::UseHardwareAes(bool on) { g_aesUnit = on ? g_aesBest : AesUnit::Tables; }
CRijndael::AesUnit CRijndael::BestAesUnit() { return g_aesBest; }
CRijndael::AesUnit CRijndael::CurrentAesUnit() { return g_aesUnit; }
// std::min works here because the enumerators are declared from narrowest to widest; a new unit
// must keep that order. Asking for Vaes512 where the best is Aesni selects Aesni.
void CRijndael::UseAesUnit(AesUnit unit) { g_aesUnit = std::min(unit, g_aesBest); }

CRijndael::CRijndael()
{
    // A null key fails and leaves the object unkeyed; kept so construction follows SetKey's rules.
    SetKey(nullptr, nullptr, 0, 16, 16);
}

int CRijndael::SetKey(const u8* key, const u8* chain, int mode, int keyLength, int blockSize)
{
    // All checks come before the first write, so a refused call keeps an earlier key and chain
    // working. SizeOk also bounds the copies below to the 32-byte chain arrays.
    if (key == nullptr || chain == nullptr || !SizeOk(keyLength) || !SizeOk(blockSize)) return kBadArgument;

    m_blockSize = blockSize;
    m_keyLength = keyLength;
    std::memcpy(m_initialChain, chain, static_cast<std::size_t>(blockSize));
    std::memcpy(m_chain, chain, static_cast<std::size_t>(blockSize));
    m_rounds = RoundsFor(keyLength, blockSize);

    const int nk = keyLength / 4;
    const int nb = blockSize / 4;
    // A schedule fills m_rounds + 1 rows of nb words. Clearing first removes words left by an
    // earlier, larger one, such as 15 rows of 8 followed by 11 rows of 4.
    std::memset(m_encKey, 0, sizeof m_encKey);
    std::memset(m_decKey, 0, sizeof m_decKey);

    // One block of key words per round plus the initial one: 11 * 4 = 44 for a 16-byte key and
    // block, and at most 15 * 8 = 120, exactly the size of w.
    const int total = (m_rounds + 1) * nb;
    u32 w[15 * 8];
    for (int i = 0; i < nk; ++i) {
        m_keyWords[i] = Load32(key + 4 * i);
        w[i] = m_keyWords[i];
    }
    u32 rcon = 0x01;
    for (int i = nk; i < total; ++i) {
        u32 temp = w[i - 1];
        if (i % nk == 0) {
            // The first word of each key-length group is rotated left by one byte, substituted and
            // mixed with a round constant. The constant doubles in the field, so it goes from 0x80
            // to 0x1b and stays within one byte even for the long schedules of wide blocks.
            temp = SubWord((temp << 8) | (temp >> 24)) ^ (rcon << 24);
            rcon = Xtime(static_cast<u8>(rcon));
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
    for (int i = 0; i < total; ++i) {
        m_encKey[i / nb][i % nb] = w[i];
        // Decryption walks the round keys backwards: with 10 rounds, words 40 to 43 land in row 0
        // and words 0 to 3 in row 10.
        m_decKey[m_rounds - i / nb][i % nb] = w[i];
    }
    // Transforming the inner keys lets decryption run its steps in the same order as encryption,
    // with one td lookup per byte. The first and last rows stay as they are because no column
    // mixing follows them or comes with them.
    for (int r = 1; r < m_rounds; ++r)
        for (int c = 0; c < nb; ++c) m_decKey[r][c] = InvMixColumn(m_decKey[r][c]);

    // The byte rows are written even while the tables are in use, so the unit can be switched
    // without keying again. Other block sizes do not read them.
    if (blockSize == 16) {
        for (int r = 0; r <= m_rounds; ++r)
            for (int c = 0; c < 4; ++c) {
                Store32(&m_encBytes[r][4 * c], m_encKey[r][c]);
                Store32(&m_decBytes[r][4 * c], m_decKey[r][c]);
            }
    }

    m_keyed = true;
    // Both schedules exist for every mode, so only the routines differ here.
    switch (mode) {
    case CBC:
        m_encryptOp = &CRijndael::EncryptCBC;
        m_decryptOp = &CRijndael::DecryptCBC;
        break;
    case CFB:
        m_encryptOp = &CRijndael::EncryptCFB;
        m_decryptOp = &CRijndael::DecryptCFB;
        break;
    default:
        m_encryptOp = &CRijndael::EncryptECB;
        m_decryptOp = &CRijndael::DecryptECB;
        break;
    }
    return 0;
}

// On the table path each lookup does substitution, row shift and column mixing at once. Column 0
// takes its four rows from s0, s1, s2 and s3, column 1 from s1, s2, s3 and s0, and so on.
void CRijndael::EncryptBlock16(const u8* in, u8* out) const
{
#ifdef ORMA_RIJNDAEL_AESNI
    if (g_aesUnit != AesUnit::Tables) {
        AesniEncrypt(m_encBytes, m_rounds, in, out, 1);
        return;
    }
#endif
    const u32(*rk)[8] = m_encKey;
    u32 s0 = Load32(in) ^ rk[0][0], s1 = Load32(in + 4) ^ rk[0][1];
    u32 s2 = Load32(in + 8) ^ rk[0][2], s3 = Load32(in + 12) ^ rk[0][3];
    const auto& te = kT.te;
    for (int r = 1; r < m_rounds; ++r) {
        u32 t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xff] ^ te[2][(s2 >> 8) & 0xff] ^ te[3][s3 & 0xff] ^ rk[r][0];
        u32 t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xff] ^ te[2][(s3 >> 8) & 0xff] ^ te[3][s0 & 0xff] ^ rk[r][1];
        u32 t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xff] ^ te[2][(s0 >> 8) & 0xff] ^ te[3][s1 & 0xff] ^ rk[r][2];
        u32 t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xff] ^ te[2][(s1 >> 8) & 0xff] ^ te[3][s2 & 0xff] ^ rk[r][3];
        // The state is replaced only after all four new columns are computed, because each of them
        // reads all four old ones.
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const u8* S = kT.s;
    const u32* last = rk[m_rounds];
    // The last round has no column mixing, so it uses the plain S-box instead of te.
    auto fin = [&](u32 a, u32 b, u32 c, u32 d, u32 k) {
        return ((u32(S[a >> 24]) << 24) | (u32(S[(b >> 16) & 0xff]) << 16) | (u32(S[(c >> 8) & 0xff]) << 8) |
                u32(S[d & 0xff])) ^
               k;
    };
    // All input is in local words by now, so out may be the same buffer as in.
    Store32(out, fin(s0, s1, s2, s3, last[0]));
    Store32(out + 4, fin(s1, s2, s3, s0, last[1]));
    Store32(out + 8, fin(s2, s3, s0, s1, last[2]));
    Store32(out + 12, fin(s3, s0, s1, s2, last[3]));
}

// Mirrors EncryptBlock16 with the row shifts reversed: column 0 takes its rows from s0, s3, s2 and
// s1. It relies on the reversed and transformed keys in m_decKey.
void CRijndael::DecryptBlock16(const u8* in, u8* out) const
{
#ifdef ORMA_RIJNDAEL_AESNI
    if (g_aesUnit != AesUnit::Tables) {
        AesniDecrypt(m_decBytes, m_rounds, in, out, 1);
        return;
    }
#endif
    const u32(*rk)[8] = m_decKey;
    u32 s0 = Load32(in) ^ rk[0][0], s1 = Load32(in + 4) ^ rk[0][1];
    u32 s2 = Load32(in + 8) ^ rk[0][2], s3 = Load32(in + 12) ^ rk[0][3];
    const auto& td = kT.td;
    for (int r = 1; r < m_rounds; ++r) {
        u32 t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xff] ^ td[2][(s2 >> 8) & 0xff] ^ td[3][s1 & 0xff] ^ rk[r][0];
        u32 t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xff] ^ td[2][(s3 >> 8) & 0xff] ^ td[3][s2 & 0xff] ^ rk[r][1];
        u32 t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xff] ^ td[2][(s0 >> 8) & 0xff] ^ td[3][s3 & 0xff] ^ rk[r][2];
        u32 t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xff] ^ td[2][(s1 >> 8) & 0xff] ^ td[3][s0 & 0xff] ^ rk[r][3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const u8* SI = kT.si;
    const u32* last = rk[m_rounds];
    auto fin = [&](u32 a, u32 b, u32 c, u32 d, u32 k) {
        return ((u32(SI[a >> 24]) << 24) | (u32(SI[(b >> 16) & 0xff]) << 16) | (u32(SI[(c >> 8) & 0xff]) << 8) |
                u32(SI[d & 0xff])) ^
               k;
    };
    Store32(out, fin(s0, s3, s2, s1, last[0]));
    Store32(out + 4, fin(s1, s0, s3, s2, last[1]));
    Store32(out + 8, fin(s2, s1, s0, s3, last[2]));
    Store32(out + 12, fin(s3, s2, s1, s0, last[3]));
}

// Same rounds for six or eight columns, with source columns computed modulo nb. In a 32-byte
// block, column 6 takes row 1 from column 7, row 2 from (6 + 3) % 8 = 1 and row 3 from (6 + 4) % 8
// = 2.
void CRijndael::EncryptBlockWide(const u8* in, u8* out)
{
    const int nb = m_blockSize / 4;
    int c1, c2, c3;
    Shifts(nb, c1, c2, c3);
    // The scratch state lives in the object, so two threads must not share one cipher even for
    // single-block calls.
    u32* s = m_blockWords[0];
    u32* t = m_blockWords[1];
    for (int c = 0; c < nb; ++c) s[c] = Load32(in + 4 * c) ^ m_encKey[0][c];
    const auto& te = kT.te;
    for (int r = 1; r < m_rounds; ++r) {
        for (int c = 0; c < nb; ++c)
            t[c] = te[0][s[c] >> 24] ^ te[1][(s[(c + c1) % nb] >> 16) & 0xff] ^ te[2][(s[(c + c2) % nb] >> 8) & 0xff] ^
                   te[3][s[(c + c3) % nb] & 0xff] ^ m_encKey[r][c];
        for (int c = 0; c < nb; ++c) s[c] = t[c];
    }
    for (int c = 0; c < nb; ++c) {
        u32 v = (u32(kT.s[s[c] >> 24]) << 24) | (u32(kT.s[(s[(c + c1) % nb] >> 16) & 0xff]) << 16) |
                (u32(kT.s[(s[(c + c2) % nb] >> 8) & 0xff]) << 8) | u32(kT.s[s[(c + c3) % nb] & 0xff]);
        Store32(out + 4 * c, v ^ m_encKey[m_rounds][c]);
    }
}

void CRijndael::DecryptBlockWide(const u8* in, u8* out)
{
    const int nb = m_blockSize / 4;
    int c1, c2, c3;
    Shifts(nb, c1, c2, c3);
    u32* s = m_blockWords[0];
    u32* t = m_blockWords[1];
    for (int c = 0; c < nb; ++c) s[c] = Load32(in + 4 * c) ^ m_decKey[0][c];
    const auto& td = kT.td;
    for (int r = 1; r < m_rounds; ++r) {
        // nb is added before the modulo because % keeps a negative sign in C++: for column 0 with
        // a shift of 4, (0 - 4 + 8) % 8 gives column 4.
        for (int c = 0; c < nb; ++c)
            t[c] = td[0][s[c] >> 24] ^ td[1][(s[(c - c1 + nb) % nb] >> 16) & 0xff] ^
                   td[2][(s[(c - c2 + nb) % nb] >> 8) & 0xff] ^ td[3][s[(c - c3 + nb) % nb] & 0xff] ^ m_decKey[r][c];
        for (int c = 0; c < nb; ++c) s[c] = t[c];
    }
    for (int c = 0; c < nb; ++c) {
        u32 v = (u32(kT.si[s[c] >> 24]) << 24) | (u32(kT.si[(s[(c - c1 + nb) % nb] >> 16) & 0xff]) << 16) |
                (u32(kT.si[(s[(c - c2 + nb) % nb] >> 8) & 0xff]) << 8) | u32(kT.si[s[(c - c3 + nb) % nb] & 0xff]);
        Store32(out + 4 * c, v ^ m_decKey[m_rounds][c]);
    }
}

void CRijndael::EncryptBlock(const u8* in, u8* out)
{
    if (m_blockSize == 16)
        EncryptBlock16(in, out);
    else
        EncryptBlockWide(in, out);
}

void CRijndael::DecryptBlock(const u8* in, u8* out)
{
    if (m_blockSize == 16)
        DecryptBlock16(in, out);
    else
        DecryptBlockWide(in, out);
}

bool CRijndael::ModeArgsOk(std::size_t n) const
{
    // m_keyed is tested first since m_blockSize is 0 until a key is set, and the remainder would
    // then divide by zero. Zero length is refused too, so callers must skip empty bodies
    // themselves.
    return m_keyed && n != 0 && n % static_cast<std::size_t>(m_blockSize) == 0;
}

int CRijndael::EncryptECB(const u8* in, u8* out, std::size_t n)
{
    if (!ModeArgsOk(n)) return -1;
#ifdef ORMA_RIJNDAEL_AESNI
    // ECB blocks are independent, so the whole run goes down in one call and can fill the wide
    // registers. The chained modes below pass one block at a time.
    if (m_blockSize == 16 && g_aesUnit != AesUnit::Tables) {
        AesniEncrypt(m_encBytes, m_rounds, in, out, n / 16);
        return 0;
    }
#endif
    const std::size_t bs = static_cast<std::size_t>(m_blockSize);
    for (std::size_t i = 0; i < n; i += bs) EncryptBlock(in + i, out + i);
    return 0;
}

int CRijndael::DecryptECB(const u8* in, u8* out, std::size_t n)
{
    if (!ModeArgsOk(n)) return -1;
#ifdef ORMA_RIJNDAEL_AESNI
    if (m_blockSize == 16 && g_aesUnit != AesUnit::Tables) {
        AesniDecrypt(m_decBytes, m_rounds, in, out, n / 16);
        return 0;
    }
#endif
    const std::size_t bs = static_cast<std::size_t>(m_blockSize);
    for (std::size_t i = 0; i < n; i += bs) DecryptBlock(in + i, out + i);
    return 0;
}

int CRijndael::EncryptCBC(const u8* in, u8* out, std::size_t n)
{
    if (!ModeArgsOk(n)) return -1;
    const std::size_t bs = static_cast<std::size_t>(m_blockSize);
    for (std::size_t i = 0; i < n; i += bs) {
        // The chain doubles as the work buffer: it takes in the plaintext, is enciphered, and then
        // becomes a copy of the ciphertext for the next block or the next call.
        for (std::size_t j = 0; j < bs; ++j) m_chain[j] ^= in[i + j];
        EncryptBlock(m_chain, out + i);
        std::memcpy(m_chain, out + i, bs);
    }
    return 0;
}

int CRijndael::DecryptCBC(const u8* in, u8* out, std::size_t n)
{
    if (!ModeArgsOk(n)) return -1;
    const std::size_t bs = static_cast<std::size_t>(m_blockSize);
    u8 plain[32];
    for (std::size_t i = 0; i < n; i += bs) {
        DecryptBlock(in + i, plain);
        for (std::size_t j = 0; j < bs; ++j) plain[j] ^= m_chain[j];
        // The ciphertext must be saved as the next chain value before out is written; with in and
        // out the same buffer, the write would destroy it. Deciphering into plain serves the same
        // purpose.
        std::memcpy(m_chain, in + i, bs);
        std::memcpy(out + i, plain, bs);
    }
    return 0;
}

int CRijndael::EncryptCFB(const u8* in, u8* out, std::size_t n)
{
    if (!ModeArgsOk(n)) return -1;
    const std::size_t bs = static_cast<std::size_t>(m_blockSize);
    u8 stream[32];
    for (std::size_t i = 0; i < n; i += bs) {
        // CFB enciphers the previous ciphertext block and XORs the result onto the data, with
        // feedback of a full block.
        EncryptBlock(m_chain, stream);
        for (std::size_t j = 0; j < bs; ++j) out[i + j] = stream[j] ^ in[i + j];
        std::memcpy(m_chain, out + i, bs);
    }
    return 0;
}

int CRijndael::DecryptCFB(const u8* in, u8* out, std::size_t n)
{
    if (!ModeArgsOk(n)) return -1;
    const std::size_t bs = static_cast<std::size_t>(m_blockSize);
    u8 stream[32];
    for (std::size_t i = 0; i < n; i += bs) {
        // Decryption also runs the forward cipher, because it has to rebuild the same stream the
        // sender used.
        EncryptBlock(m_chain, stream);
        // Taken from in before the XOR writes out, so deciphering in place keeps the right
        // feedback.
        std::memcpy(m_chain, in + i, bs);
        for (std::size_t j = 0; j < bs; ++j) out[i + j] = stream[j] ^ in[i + j];
    }
    return 0;
}

int CRijndael::Encrypt(const u8* in, unsigned int length, u8* out, unsigned int outSize)
{
    if (!m_keyed) return kBadArgument;
    const unsigned int bs = static_cast<unsigned int>(m_blockSize);
    const unsigned int rem = length % bs;
    // Computed in 64 bits, since rounding a length near the top of the unsigned range up to a full
    // block would wrap. With 16-byte blocks, 20 gives rem = 4 and padded = 32.
    const std::uint64_t padded = rem == 0 ? length : std::uint64_t(length) + bs - rem;
    // The result is an int: a body that cannot be reported is refused like a short buffer.
    if (padded + 1 > 0x7fffffffu) return kBadArgument;
    if (std::uint64_t(outSize) < padded + 1) return kOutputTooSmall;

    if (rem == 0) {
        out[0] = 0;
        // An empty message skips the mode routine, which would refuse it, and produces just the
        // zero count byte with a return value of 1.
        if (length > 0 && (this->*m_encryptOp)(in, out + 1, length) != 0) return kBadArgument;
    } else {
        // For 20 bytes in 16-byte blocks the count is 12: 16 bytes are enciphered from in, then a
        // block of 4 bytes and 12 zeros, and 33 is returned.
        out[0] = static_cast<u8>(bs - rem);
        const unsigned int whole = length - rem;
        if (whole > 0 && (this->*m_encryptOp)(in, out + 1, whole) != 0) return kBadArgument;
        u8 last[32] = {};
        std::memcpy(last, in + whole, rem);
        // A separate call gives the same ciphertext as one run would, because m_chain carries over
        // from the whole blocks. The copy in last avoids reading past the end of in.
        if ((this->*m_encryptOp)(last, out + 1 + whole, bs) != 0) return kBadArgument;
    }
    return static_cast<int>(padded + 1);
}

int CRijndael::Decrypt(const u8* in, unsigned int length, u8* out, unsigned int outSize)
{
    // Tested before the key, so an unkeyed object with a short buffer reports kOutputTooSmall. The
    // comparison uses the full length, though at most length - 1 bytes are written.
    if (outSize < length) return kOutputTooSmall;
    if (!m_keyed) return kBadArgument;
    if (length < 1 || length > 0x7fffffffu) return kBadInput;
    const unsigned int bs = static_cast<unsigned int>(m_blockSize);
    const unsigned int body = length - 1;
    // Read as signed, so count bytes from 0x80 up turn negative and are refused below. Such a
    // refusal happens before the mode routine runs and leaves m_chain where it was.
    const int count = static_cast<std::int8_t>(in[0]);
    // The count must name padding that lies inside the last block, and the body must be whole
    // blocks; otherwise the returned length would cover bytes never written to out.
    if (count < 0 || static_cast<unsigned int>(count) >= bs || body % bs != 0) return kBadInput;
    // A lone zero byte is how Encrypt frames an empty message; a nonzero count has no block to lie
    // in.
    if (body == 0) return count == 0 ? 0 : kBadInput;
    if ((this->*m_decryptOp)(in + 1, out, body) != 0) return kBadInput;
    // The reverse of the framing in Encrypt: 33 bytes with a count of 12 have a body of 32 and
    // return 20.
    return static_cast<int>(body) - count;
}

}  // namespace basic_crypt
