// Decodes arbitrary bytes as Base64 and hexadecimal text into outputs of exactly the stated
// capacity (so the sanitizer sees any write past it), and checks that encoding then decoding
// gives the input back.
#include "foundation/crypt/base64.h"
#include "foundation/crypt/hex.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the output capacity, the rest is the text.
    const unsigned int capacity = data[0];
    const std::uint8_t* text = data + 1;
    const auto length = static_cast<unsigned int>(size - 1);

    basic_crypt::CBase64 b64;
    basic_crypt::CHex hex;
    {
        std::unique_ptr<unsigned char[]> out(new unsigned char[capacity]);
        unsigned int len = capacity;
        const int rc = b64.Decode(text, length, out.get(), &len);
        if (rc == 0 && len > capacity) std::abort();
        len = capacity;
        const int hrc = hex.Decode(text, length, out.get(), &len);
        if (hrc == 0 && len != length / 2) std::abort();
    }
    const std::string decoded = Base64DecodeString(std::string_view(reinterpret_cast<const char*>(text), length));
    if (decoded.size() > length) std::abort();

    // Round trips.
    const unsigned int encodedSize = b64.GetOutputSize(length, true);
    std::unique_ptr<unsigned char[]> encoded(new unsigned char[encodedSize]);
    unsigned int encodedLength = encodedSize;
    if (b64.Encode(text, length, encoded.get(), &encodedLength) != 0) std::abort();
    std::unique_ptr<unsigned char[]> back(new unsigned char[length]);
    unsigned int backLength = length;
    if (b64.Decode(encoded.get(), encodedLength, back.get(), &backLength) != 0) std::abort();
    if (backLength != length || std::memcmp(back.get(), text, length) != 0) std::abort();
    const std::string viaString =
        Base64DecodeString(std::string_view(reinterpret_cast<const char*>(encoded.get()), encodedLength));
    if (viaString.size() != length || std::memcmp(viaString.data(), text, length) != 0) std::abort();

    std::unique_ptr<unsigned char[]> hexText(new unsigned char[2 * static_cast<std::size_t>(length) + 1]);
    unsigned int hexLength = 2 * length;
    if (hex.Encode(text, length, hexText.get(), &hexLength) != 0) std::abort();
    backLength = length;
    if (hex.Decode(hexText.get(), hexLength, back.get(), &backLength) != 0) std::abort();
    if (backLength != length || std::memcmp(back.get(), text, length) != 0) std::abort();
    return 0;
}
