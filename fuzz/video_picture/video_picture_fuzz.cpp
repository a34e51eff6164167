// Arbitrary frame buffers and pixel-format codes through the still-picture conversion. The first
// byte picks the code (0, 1, 6 or another value); the rest is the frame, of any length (a
// short one reads as zero-padded). The bitmap is checked for its one invariant that does not
// restate the formulas: an unknown code leaves it untouched.
#include "room/video_picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static const std::uint32_t kCodes[8] = {0, 1, 6, 2, 3, 7, 0xFFFFFFFFu, 6};
    const std::uint32_t code = kCodes[data[0] % 8];
    std::vector<std::uint8_t> bitmap(videopicture::kBitmapBytes, 0xA5);
    const bool made = videopicture::ConvertPicture(code, data + 1, size - 1, bitmap.data());
    const bool known = code == 0 || code == 1 || code == 6;
    if (made != known) std::abort();
    if (!made) {
        for (std::uint8_t b : bitmap)
            if (b != 0xA5) std::abort();
    }
    return 0;
}
