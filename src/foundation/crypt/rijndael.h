// Rijndael block cipher (key and block of 16, 24 or 32 bytes; with a 16-byte block it is AES)
// with ECB, CBC and CFB modes, and the pad-count framing that every enciphered message of the
// client carries: one byte telling how many zero bytes were appended, then the ciphertext of the
// message padded to whole blocks.
//
// One object serves one direction of one connection and is used by one thread at a time; there
// is no locking inside and no operation allocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace basic_crypt {

class CCipher {
public:
    virtual int SetKey(const std::uint8_t* key, const std::uint8_t* chain, int mode, int keyLength, int blockSize) = 0;
    virtual int Encrypt(const std::uint8_t* in, unsigned int length, std::uint8_t* out, unsigned int outSize) = 0;
    virtual int Decrypt(const std::uint8_t* in, unsigned int length, std::uint8_t* out, unsigned int outSize) = 0;
    virtual ~CCipher() = default;
};

class CRijndael : public CCipher {
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };

    // Result codes besides the byte counts.
    static constexpr int kBadArgument = -1;  // not keyed, null key, unsupported size
    static constexpr int kOutputTooSmall = -2;
    // Decrypt: the count byte or the body length cannot come from Encrypt. Reporting a length
    // anyway would hand out bytes that were never deciphered.
    static constexpr int kBadInput = -3;

    CRijndael();
    ~CRijndael() override = default;

    // key: keyLength bytes; chain: blockSize bytes (copied in every mode, used by CBC and CFB).
    // Mode 1 CBC, 2 CFB, any other value ECB. Returns 0, or -1 leaving the object unchanged.
    int SetKey(const std::uint8_t* key, const std::uint8_t* chain, int mode, int keyLength, int blockSize) override;
    // Writes the count byte and the padded ciphertext; returns padded + 1, -2 when outSize is
    // below that (nothing written) or -1 when not keyed.
    int Encrypt(const std::uint8_t* in, unsigned int length, std::uint8_t* out, unsigned int outSize) override;
    // Returns the plaintext length (the zero padding stays in out behind it), -2 when outSize is
    // below length, -1 when not keyed, -3 when the input is not a well-formed enciphered body.
    int Decrypt(const std::uint8_t* in, unsigned int length, std::uint8_t* out, unsigned int outSize) override;

    bool IsKeyed() const { return m_keyed; }
    int BlockSize() const { return m_blockSize; }

    // One block of the object's block size; the caller has keyed the object.
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out);
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out);

    // What runs the 16-byte blocks: the portable tables, the processor's AES instructions one
    // block a register, or their wide forms with two or four blocks a register.
    enum class AesUnit { Tables, Aesni, Vaes256, Vaes512 };
    // The widest unit this processor offers; it is the one in use unless changed below.
    static AesUnit BestAesUnit();
    static AesUnit CurrentAesUnit();
    // Whether the 16-byte block routines run on the processor's AES instructions.
    static bool HardwareAes();
    // Tests and benchmarks switch units to check every path; asking for more than the processor
    // offers gives the best it has (true: the best unit, false: the tables). Not for concurrent use.
    static void UseHardwareAes(bool on);
    static void UseAesUnit(AesUnit unit);

private:
    using ModeOp = int (CRijndael::*)(const std::uint8_t*, std::uint8_t*, std::size_t);

    void EncryptBlock16(const std::uint8_t* in, std::uint8_t* out) const;
    void DecryptBlock16(const std::uint8_t* in, std::uint8_t* out) const;
    void EncryptBlockWide(const std::uint8_t* in, std::uint8_t* out);
    void DecryptBlockWide(const std::uint8_t* in, std::uint8_t* out);
    bool ModeArgsOk(std::size_t n) const;

    int EncryptECB(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
    int DecryptECB(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
    int EncryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
    int DecryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
    int EncryptCFB(const std::uint8_t* in, std::uint8_t* out, std::size_t n);
    int DecryptCFB(const std::uint8_t* in, std::uint8_t* out, std::size_t n);

    ModeOp m_encryptOp = nullptr;
    ModeOp m_decryptOp = nullptr;
    bool m_keyed = false;
    std::uint32_t m_encKey[15][8] = {};
    std::uint32_t m_decKey[15][8] = {};
    int m_keyLength = 0;
    int m_blockSize = 0;
    int m_rounds = 0;
    std::uint8_t m_initialChain[32] = {};
    std::uint8_t m_chain[32] = {};
    std::uint32_t m_keyWords[8] = {};
    std::uint32_t m_blockWords[2][8] = {};
    // The 16-byte schedules as byte rows, laid out for the processor's AES instructions.
    alignas(16) std::uint8_t m_encBytes[15][16] = {};
    alignas(16) std::uint8_t m_decBytes[15][16] = {};
};

}  // namespace basic_crypt
