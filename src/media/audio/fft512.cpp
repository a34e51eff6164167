/*
 * Computes the spectrum with an in-place radix-2 transform. The input is first stored in
 * bit-reversed order, then nine passes merge blocks of 2, 4 and so on up to 512 points.
 */
#include "media/audio/fft512.h"

#include <cmath>
#include <numbers>

namespace {
constexpr unsigned kPoints = 512;
constexpr unsigned kBits = 9;

// Mirrors the nine index bits: 1 becomes 256, and 6 (000000110) becomes 192 (011000000).
unsigned ReverseBits(unsigned index)
{
    unsigned rev = 0;
    for (unsigned i = 0; i < kBits; ++i) {
        rev = (rev << 1) | (index & 1);
        index >>= 1;
    }
    return rev;
}
}  // namespace

void ComputeFFT512(const double* input, double* outReal, double* outImag)
{
    if (!input || !outReal || !outImag) return;
    // Outputs are written out of order while input is still being read, so the arrays must not
    // overlap.
    for (unsigned i = 0; i < kPoints; ++i) {
        const unsigned j = ReverseBits(i);
        outReal[j] = input[i];
        outImag[j] = 0.0;
    }
    for (unsigned blockSize = 2; blockSize <= kPoints; blockSize <<= 1) {
        const double delta = 2.0 * std::numbers::pi / blockSize;
        // Twiddles w(j) = e^(-i delta j) by the three-term recurrence, seeded with the values
        // at j = -2 and j = -1 (the sines change sign there; the cosines do not).
        const double sm2 = std::sin(2.0 * delta);
        const double sm1 = std::sin(delta);
        const double cm2 = std::cos(-2.0 * delta);
        const double cm1 = std::cos(-delta);
        const double w = 2.0 * cm1;
        const unsigned half = blockSize / 2;
        for (unsigned i = 0; i < kPoints; i += blockSize) {
            // Each block restarts the recurrence. Its first step gives 2cos²(delta) - cos(2 delta)
            // = 1 and 2cos(delta)sin(delta) - sin(2 delta) = 0, the twiddle for j = 0.
            double ar2 = cm2, ar1 = cm1, ai2 = sm2, ai1 = sm1;
            for (unsigned j = i, n = 0; n < half; ++j, ++n) {
                const double ar0 = w * ar1 - ar2;
                ar2 = ar1;
                ar1 = ar0;
                const double ai0 = w * ai1 - ai2;
                ai2 = ai1;
                ai1 = ai0;
                const unsigned k = j + half;
                const double tr = ar0 * outReal[k] - ai0 * outImag[k];
                const double ti = ar0 * outImag[k] + ai0 * outReal[k];
                // The upper half is written first because it needs the old values at j.
                outReal[k] = outReal[j] - tr;
                outImag[k] = outImag[j] - ti;
                outReal[j] += tr;
                outImag[j] += ti;
            }
        }
    }
}
