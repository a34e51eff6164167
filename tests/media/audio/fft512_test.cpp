/*
 * Checks ComputeFFT512 against results known in advance: a constant, a pure cosine and, for random
 * input, the slow direct transform NaiveDft. The last test covers null arguments. The transform is
 * unscaled, so sums grow with the 512 samples.
 */
#include "media/audio/fft512.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(ComputeFFT512, ConstantGivesOnlyDc)
{
    for (double c : {1.0, -3.5, 1234.0}) {
        std::vector<double> x(512, c), re(512), im(512);
        ComputeFFT512(x.data(), re.data(), im.data());
        // The DC bin is the plain sum, 512 * c, so its tolerance scales with it; 1234 gives
        // 631808.
        EXPECT_NEAR(re[0], 512 * c, 1e-9 * std::abs(512 * c));
        EXPECT_NEAR(im[0], 0.0, 1e-9);
        for (int k = 1; k < 512; ++k) {
            ASSERT_NEAR(re[k], 0.0, 1e-8 * std::abs(c)) << "bin " << k;
            ASSERT_NEAR(im[k], 0.0, 1e-8 * std::abs(c)) << "bin " << k;
        }
    }
}

TEST(ComputeFFT512, CosineAtBinEightGivesHalfAmplitudeAtEightAndMirror)
{
    std::vector<double> x(512), re(512), im(512);
    for (int n = 0; n < 512; ++n) x[n] = std::cos(2 * std::numbers::pi * 8 * n / 512);
    ComputeFFT512(x.data(), re.data(), im.data());
    // A real cosine splits evenly between bin 8 and its mirror 512 - 8 = 504, each getting 512 / 2
    // = 256.
    EXPECT_NEAR(re[8], 256.0, 1e-9);
    EXPECT_NEAR(re[504], 256.0, 1e-9);
    for (int k = 0; k < 512; ++k) {
        if (k == 8 || k == 504) continue;
        ASSERT_NEAR(std::hypot(re[k], im[k]), 0.0, 1e-9) << "bin " << k;
    }
}

TEST(ComputeFFT512, RandomInputMatchesNaiveDft)
{
    // The fixed seed repeats the same inputs on every run.
    std::mt19937 gen(20240611);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (int round = 0; round < 3; ++round) {
        std::vector<double> x(512), re(512), im(512), rr(512), ri(512);
        for (double& v : x) v = dist(gen);
        ComputeFFT512(x.data(), re.data(), im.data());
        audiotest::NaiveDft(x.data(), rr.data(), ri.data());
        for (int k = 0; k < 512; ++k) {
            ASSERT_NEAR(re[k], rr[k], 1e-9) << "bin " << k;
            ASSERT_NEAR(im[k], ri[k], 1e-9) << "bin " << k;
        }
    }
}

TEST(ComputeFFT512, NullPointerLeavesOutputsUntouched)
{
    // The outputs start at 7.0, so any write, even of zeros, would show.
    std::vector<double> x(512, 1.0), re(512, 7.0), im(512, 7.0);
    ComputeFFT512(nullptr, re.data(), im.data());
    ComputeFFT512(x.data(), nullptr, im.data());
    ComputeFFT512(x.data(), re.data(), nullptr);
    for (int k = 0; k < 512; ++k) {
        ASSERT_EQ(re[k], 7.0);
        ASSERT_EQ(im[k], 7.0);
    }
}

}  // namespace
