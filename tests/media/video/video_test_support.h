// Synthetic pictures and picture comparison for the video tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace videotest {

// A moving pattern: diagonal bands and a bright square that travel with `frame`, smooth enough
// for an encoder to keep, busy enough that a wrong or stale picture shows.
inline std::vector<std::uint8_t> MovingI420(int w, int h, int frame)
{
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w * h + 2 * (w / 2) * (h / 2)));
    std::uint8_t* y = p.data();
    std::uint8_t* u = y + w * h;
    std::uint8_t* v = u + (w / 2) * (h / 2);
    const int sx = (frame * 3) % (w - 32), sy = (frame * 2) % (h - 32);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int val = 60 + static_cast<int>(50 * std::sin((c + r + frame * 4) / 9.0));
            if (c >= sx && c < sx + 32 && r >= sy && r < sy + 32) val = 220;
            y[r * w + c] = static_cast<std::uint8_t>(val);
        }
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < w / 2; ++c) {
            u[r * (w / 2) + c] = static_cast<std::uint8_t>(128 + 40 * std::sin((c + frame) / 7.0));
            v[r * (w / 2) + c] = static_cast<std::uint8_t>(128 + 40 * std::cos((r + frame) / 5.0));
        }
    return p;
}

inline double Psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    double se = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    if (se == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

}  // namespace videotest
