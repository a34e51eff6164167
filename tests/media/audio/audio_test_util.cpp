/*
 * Finds the strongest of bins 1 to 256 with ComputeFFT512, skipping DC; on a tie the lower bin
 * stays, and silence gives 1.
 */
#include "audio_test_util.h"

#include "media/audio/fft512.h"

namespace audiotest {

int PeakBin(const std::vector<double>& samples512)
{
    double re[512], im[512];
    ComputeFFT512(samples512.data(), re, im);
    int best = 1;
    double mag = 0;
    for (int k = 1; k <= 256; ++k) {
        const double m = std::hypot(re[k], im[k]);
        if (m > mag) {
            mag = m;
            best = k;
        }
    }
    return best;
}

}  // namespace audiotest
