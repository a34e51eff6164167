#include "chat/emotion_picture.h"

#include "gifimage/czfile.h"
#include "gifimage/czimage_gif.h"
#include "platform/gdi/gdi_objects.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The file's bytes, or nothing when it cannot be read or is over the bound.
bool ReadBounded(const std::u16string& path, std::vector<unsigned char>& bytes)
{
    std::unique_ptr<std::FILE, FileCloser> f(CzOpenFileW(path.c_str(), u"rb"));
    if (!f) return false;
    // Read one byte past the bound rather than trusting a size asked beforehand: the file may
    // grow, or be a pipe.
    bytes.resize(kMaxPictureFileBytes + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f.get());
    if (got == 0 || got > kMaxPictureFileBytes) return false;
    bytes.resize(got);
    return true;
}

}  // namespace

HBITMAP LoadPictureFirstFrame(const std::u16string& path, int width, int height)
{
    if (path.empty()) return nullptr;
    std::vector<unsigned char> bytes;
    if (!ReadBounded(path, bytes)) return nullptr;
    CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
    CzImageGIF image;
    if (!image.Decode(&file, CZIMAGE_FORMAT_GIF) || image.GetWidth() == 0 || image.GetHeight() == 0) return nullptr;
    const int w = width > 0 && height > 0 ? width : static_cast<int>(image.GetWidth());
    const int h = width > 0 && height > 0 ? height : static_cast<int>(image.GetHeight());

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    if (!bitmap) {
        DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const bool drawn = image.Draw(dc, 0, 0, w, h);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (!drawn) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}
