// The MSVC runtime's rand/srand: x = x * 214013 + 2531011, result (x >> 16) & 0x7FFF, so every
// range the program computes from it (0..32767) and every seeded sequence stays as it was.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plat {

constexpr int kRandMax = 0x7FFF;

// A private generator, for code that must not disturb the process-wide sequence.
class MsvcRand {
public:
    explicit MsvcRand(std::uint32_t seed = 1) : state_(seed) { }
    void Seed(std::uint32_t seed) { state_ = seed; }
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    std::uint32_t state_;
};

// The process-wide generator (seed 1 until SRand is called). Which thread calls: any; the
// state is shared, as the runtime's is.
int Rand();
void SRand(std::uint32_t seed);

// Fills `data` with bytes from the kernel's generator, for values that must not be guessable.
// False when the generator fails (the bytes are then unspecified). Which thread calls: any.
bool SystemRandomBytes(void* data, std::size_t length);

}  // namespace plat
