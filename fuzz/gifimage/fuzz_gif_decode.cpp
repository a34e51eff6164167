// Decodes every frame of the input and draws each into a small context, plain, stretched,
// smoothed and clipped. Decoding is capped at 8 MB per load.
#include "gifimage/czimage.h"
#include "platform/gdi/gdi_internal.h"

#include <QImage>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool once = [] {
        CzImage::SetDecodeBudget(8u * 1024u * 1024u);
        return true;
    }();
    (void)once;
    std::vector<unsigned char> bytes(data, data + size);
    CzImage probe;
    {
        CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
        if (!probe.Decode(&file, CXIMAGE_FORMAT_UNKNOWN)) return 0;
    }
    const long frames = probe.GetNumFrames();
    CzImage all;
    all.SetRetrieveAllFrames(true);
    all.SetFrame(frames > 0 ? frames - 1 : 0);
    CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
    all.Decode(&file, CXIMAGE_FORMAT_GIF);

    QImage target(24, 16, QImage::Format_RGB32);
    target.fill(0xFF336699u);
    HDC dc = plat::CreateImageDC(&target);
    RECT clip{2, 2, 20, 12};
    for (long i = 0; i < all.GetNumFrames() && i < 64; ++i) {
        CzImage* f = all.GetFrameImage(i);
        if (!f) continue;
        CzImage shown;
        shown.Copy(*f);
        shown.Draw(dc, 1, 1);
        shown.Draw(dc, -3, 2, 30, 9);
        shown.Draw(dc, 0, 0, 7, 5, &clip, true);
    }
    all.Draw(dc, 0, 0, 24, 16, nullptr, true);
    DeleteDC(dc);
    return 0;
}
