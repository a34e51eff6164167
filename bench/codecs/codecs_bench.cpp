// Prints `md5_vs_openssl <ratio>` and `base64_vs_openssl <ratio>`: our throughput over
// OpenSSL's on 1 MB of random data (Base64: encode plus decode). Above 1 means faster.
#include "foundation/crypt/base64.h"
#include "foundation/crypt/md5.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kSize = 1 << 20;
// Writing a result byte to a volatile after each call keeps the compiler from dropping the work
// being timed.
volatile unsigned char g_sink;

// Best of several runs of `rounds` calls, in seconds: the least disturbed measurement.
double BestTime(const std::function<void()>& body, int rounds)
{
    // Larger than any real run, so the first one replaces it. The result is the time of all the
    // rounds of one run, not of a single call.
    double best = 1e30;
    for (int run = 0; run < 7; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) body();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count());
    }
    return best;
}

}  // namespace

int main()
{
    std::vector<unsigned char> data(kSize);
    // The fixed seed gives the same data on every run, so figures can be compared.
    std::mt19937 rng(1);
    for (auto& b : data) b = static_cast<unsigned char>(rng());

    // MD5
    unsigned char digest[16];
    basic_crypt::CMD5 md5;
    const double oursMd5 = BestTime(
        [&] {
            // Init is timed as well, because EVP_Digest also sets up its state on each call.
            md5.Init();
            md5.Calculate(data.data(), kSize, digest);
            g_sink = digest[0];
        },
        20);
    const double refMd5 = BestTime(
        [&] {
            unsigned int len = 0;
            EVP_Digest(data.data(), kSize, digest, &len, EVP_md5(), nullptr);
            g_sink = digest[0];
        },
        20);

    // The figure counts only if ours computed the digest OpenSSL computes.
    unsigned char ours[16], reference[16];
    md5.Init();
    md5.Calculate(data.data(), kSize, ours);
    unsigned int referenceLength = 0;
    EVP_Digest(data.data(), kSize, reference, &referenceLength, EVP_md5(), nullptr);
    if (referenceLength != 16 || std::memcmp(ours, reference, 16) != 0) {
        std::fprintf(stderr, "our MD5 digest differs from OpenSSL's\n");
        return 1;
    }

    // Base64: encode then decode.
    basic_crypt::CBase64 b64;
    std::vector<unsigned char> text(b64.GetOutputSize(kSize, true));
    // EVP_DecodeBlock counts padding as zero bytes: 1,048,576 bytes encode to 349,526 groups,
    // which decode to 1,048,578, two more than kSize. The spare 16 bytes take them.
    std::vector<unsigned char> back(kSize + 16);
    const double oursB64 = BestTime(
        [&] {
            // Holds the room in the buffer before the call and the encoded length after it, so it
            // is set anew each time.
            unsigned int len = static_cast<unsigned int>(text.size());
            b64.Encode(data.data(), kSize, text.data(), &len);
            unsigned int outLen = static_cast<unsigned int>(back.size());
            b64.Decode(text.data(), len, back.data(), &outLen);
            g_sink = back[outLen / 2];
        },
        20);
    // Must come before the OpenSSL timing, which overwrites the same buffer with its own output.
    if (std::memcmp(back.data(), data.data(), kSize) != 0) {
        std::fprintf(stderr, "base64 round trip failed\n");
        return 1;
    }
    const double refB64 = BestTime(
        [&] {
            const int len = EVP_EncodeBlock(text.data(), data.data(), static_cast<int>(kSize));
            const int outLen = EVP_DecodeBlock(back.data(), text.data(), len);
            g_sink = back[outLen / 2];
        },
        20);

    // Reference time over ours, so 0.04 s against our 0.02 s gives 2.000.
    std::printf("md5_vs_openssl %.3f\n", refMd5 / oursMd5);
    std::printf("base64_vs_openssl %.3f\n", refB64 / oursB64);
    // The 20 is the number of rounds of 1 MB in one run, and must change with the count passed to
    // BestTime: 0.04 s gives 500.0.
    std::printf("md5_mb_per_s %.1f\n", 20.0 / oursMd5);
    std::printf("base64_roundtrip_mb_per_s %.1f\n", 20.0 / oursB64);
    return 0;
}
