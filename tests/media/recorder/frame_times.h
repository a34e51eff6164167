// When the recorder's frame writer is due to write each frame, for tests that move the clock and
// wait for the writer to keep up.
#pragma once

#include "media/recorder/video_capture.h"

#include <cstdint>

namespace avitest {

// Frame n is due n x 1000 x scale / rate ms after capture started.
inline std::uint64_t DueOf(std::int64_t frame)
{
    return static_cast<std::uint64_t>(frame) * 1000ull * CVideoCapture::kVideoScale / CVideoCapture::kVideoRate;
}

// Frames the writer has gone through `ms` after capture started.
inline std::int64_t FramesDueBy(std::uint64_t ms)
{
    std::int64_t n = 0;
    while (DueOf(n + 1) <= ms) ++n;
    return n;
}

}  // namespace avitest
