// A picture's way to a file: a bitmap made from 24-bit DIB rows (both row orders), text in
// "Tahoma" 11 px drawn into a 24-bit memory bitmap and laid over a picture with white as the
// transparent colour, and the save whose extension picks the format, read back by ffprobe and
// ffmpeg, with its failures (no folder, full device, unknown extension) leaving nothing behind.
#include "platform/gdi/bitmap_file.h"

#include "platform/base/sync.h"
#include "platform/gdi/gdi_internal.h"

#include "../../media/recorder/probe.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// LeakSanitizer looks for a function of this name and ignores leaks whose stack matches the
// pattern it returns.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// Gives the tests one Qt application for the whole suite, which the font code needs, and a fresh
// folder for each test.
class BitmapFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps references to argc and argv, so they are static and live as long
        // as it does. The application is created once and not deleted.
        static int argc = 1;
        static char name[] = "bitmap-file-test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
    void SetUp() override
    {
        // The process id keeps parallel runs apart. Tests in one process get the same name, so
        // leftovers are removed before the folder is created.
        dir_ = fs::temp_directory_path() / ("orma_bitmap_file_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    // Copies each byte into one unit, which is right for ASCII paths only.
    static std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    fs::path dir_;
};

BITMAPINFO Header24(int width, int height)
{
    BITMAPINFO info{};
    // DIB rows are padded to a multiple of four bytes: width 16 gives 48, width 3 gives 12 instead
    // of 9. A negative height marks top-down rows, so the size takes its absolute value; 16 x 8
    // gives 384 bytes.
    info.bmiHeader = {40, width, height, 1, 24, BI_RGB, static_cast<DWORD>(((width * 3 + 3) & ~3) * std::abs(height)),
                      0,  0,     0,      0};
    return info;
}

// A 16 x 8 picture: the top half red, the bottom half blue (as seen), in DIB rows.
std::vector<BYTE> TwoBands(bool bottomUp)
{
    // 16 pixels of 3 bytes make 48, already a multiple of four, so the rows need no padding.
    std::vector<BYTE> bits(16 * 3 * 8);
    for (int storage = 0; storage < 8; ++storage) {
        // In bottom-up order the first stored row is the lowest one seen: storage 0 is seen row 7
        // and therefore blue.
        const int seenRow = bottomUp ? 7 - storage : storage;
        for (int x = 0; x < 16; ++x) {
            BYTE* p = &bits[storage * 48 + x * 3];
            p[0] = seenRow < 4 ? 0 : 255;  // blue
            p[1] = 0;
            p[2] = seenRow < 4 ? 255 : 0;  // red
        }
    }
    return bits;
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    // Puts the old object back first, so that the caller's bitmap is no longer selected when the
    // caller deletes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

}  // namespace

TEST_F(BitmapFile, BitmapFromDibRowsKeepsTheSeenOrientationOfBothRowOrders)
{
    // Taken before any bitmap is made and compared at the end, so a bitmap that is not released,
    // also on the failing call, shows up as a difference.
    const long bitmapsBefore = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    for (bool bottomUp : {true, false}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        const std::vector<BYTE> bits = TwoBands(bottomUp);
        // The sign of the height tells the row order; the resulting bitmap must still report a
        // height of 8 and look the same in both cases.
        const BITMAPINFO info = Header24(16, bottomUp ? 8 : -8);
        HBITMAP bitmap = CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->Width(), 16);
        EXPECT_EQ(bitmap->Height(), 8);
        EXPECT_EQ(PixelOf(bitmap, 3, 0), RGB(255, 0, 0));
        EXPECT_EQ(PixelOf(bitmap, 15, 7), RGB(0, 0, 255));
        DeleteObject(bitmap);
    }
    const BITMAPINFO info = Header24(4, 4);
    // Without CBM_INIT no pixel data is used, so null bits are accepted and the bitmap starts
    // black. With the flag, null bits make the call fail, as checked below.
    HBITMAP blank = CreateDIBitmap(nullptr, &info.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(PixelOf(blank, 1, 1), RGB(0, 0, 0));
    DeleteObject(blank);
    EXPECT_EQ(CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, nullptr, &info, DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), bitmapsBefore);
}

TEST_F(BitmapFile, TahomaTextInA24BitMemoryBitmapLaysOverAPictureWithWhiteAsKey)
{
    const long bitmapsBefore = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    LOGFONTW lf{};
    // A negative height asks for the character height, 11 pixels, rather than the height of the
    // whole cell.
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    const std::u16string face = u"Tahoma";
    // The copy brings no terminator; the zeroed structure supplies it.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    ASSERT_NE(font, nullptr);
    // The face substitution gives an installed family, not fontconfig's last resort.
    EXPECT_EQ(QFontInfo(font->Font()).family(), plat::SubstituteFaceName(face));

    HDC textDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(textDc, font);
    const std::u16string text = u"12345-678-2024-03-05-09-07-02";
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(textDc, text.c_str(), static_cast<int>(text.size()), &extent));
    // Only loose bounds, since the exact size depends on the family that stands in for Tahoma.
    EXPECT_GT(extent.cx, 60);
    EXPECT_GE(extent.cy, 9);
    EXPECT_LE(extent.cy, 16);
    // Rounds up to a multiple of four: 165 becomes 168. The rows are then 504 bytes long and carry
    // no padding.
    const int width = (extent.cx + 3) / 4 * 4;
    BITMAPINFO info = Header24(width, extent.cy);
    void* bits = nullptr;
    // bits points at pixel memory that belongs to the bitmap, so it may be read only until
    // textBitmap is deleted.
    HBITMAP textBitmap = CreateDIBSection(textDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(textBitmap, nullptr);
    HGDIOBJ oldBitmap = SelectObject(textDc, textBitmap);
    RECT all{0, 0, width, extent.cy};
    // White is the transparent colour later on. The whole bitmap is filled because the rounded
    // width can leave columns to the right of the text.
    FillSolidRect(textDc, &all, RGB(255, 255, 255));
    SetTextColor(textDc, RGB(0, 0, 0));
    SetBkColor(textDc, RGB(255, 255, 255));
    TextOutW(textDc, 0, 0, text.c_str(), static_cast<int>(text.size()));

    // The caller-visible 24-bit rows hold dark glyph pixels on white.
    const auto* rows = static_cast<const BYTE*>(bits);
    const int stride = (width * 3 + 3) & ~3;
    int dark = 0, white = 0;
    // The rows are stored bottom-up because the height is positive; that does not matter here,
    // since pixels are only counted. Grey edge pixels fall into neither count.
    for (int y = 0; y < extent.cy; ++y)
        for (int x = 0; x < width; ++x) {
            const BYTE* p = rows + y * stride + x * 3;
            if (p[0] < 100 && p[1] < 100 && p[2] < 100) ++dark;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
        }
    EXPECT_GT(dark, 60);
    EXPECT_GT(white, width * extent.cy / 2);

    // Over a green picture: green stays wherever the text bitmap is white.
    HBITMAP picture = CreateCompatibleBitmap(nullptr, 176, 40);
    HDC pictureDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldPicture = SelectObject(pictureDc, picture);
    RECT pictureAll{0, 0, 176, 40};
    FillSolidRect(pictureDc, &pictureAll, RGB(0, 200, 0));
    // Centres the text. It turns negative when the text is wider than the picture: a width of 200
    // gives -12.
    const int left = (176 - width) / 2;
    ASSERT_TRUE(
        TransparentBlt(pictureDc, left, 1, width, extent.cy, textDc, 0, 0, width, extent.cy, RGB(255, 255, 255)));
    // The text may be wider than the picture (the substituted face is wider than the named
    // one): only the part on the picture is compared.
    int darkOnPicture = 0, keptGreen = 0, compared = 0;
    for (int y = 1; y < 1 + extent.cy; ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, 176); ++x) {
            ++compared;
            const COLORREF c = GetPixel(pictureDc, x, y);
            // Maps the picture pixel back to its source, undoing the offset (left, 1) of the blit.
            const COLORREF t = GetPixel(textDc, x - left, y - 1);
            if (t == RGB(255, 255, 255))
                keptGreen += c == RGB(0, 200, 0);
            else
                darkOnPicture += c == t;
        }
    // Each compared pixel adds one to a single counter, and only when it is right, so one wrong
    // pixel makes the sum too small.
    EXPECT_EQ(keptGreen + darkOnPicture, compared);
    EXPECT_GT(darkOnPicture, 60);
    // Row 30 lies below the blitted area, which starts at row 1 and is at most 16 high, so it must
    // be untouched.
    EXPECT_EQ(GetPixel(pictureDc, 0, 30), RGB(0, 200, 0));

    // The old objects go back before the contexts are deleted, and the bitmaps and the font are
    // deleted last, when nothing has them selected.
    SelectObject(pictureDc, oldPicture);
    SelectObject(textDc, oldBitmap);
    SelectObject(textDc, oldFont);
    DeleteDC(pictureDc);
    DeleteDC(textDc);
    DeleteObject(picture);
    DeleteObject(textBitmap);
    DeleteObject(font);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), bitmapsBefore);
}

TEST_F(BitmapFile, ExtensionChoosesTheFormatFfprobeReads)
{
    const std::vector<BYTE> bits = TwoBands(true);
    const BITMAPINFO info = Header24(16, 8);
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    const struct {
        const char* name;
        const char* codec;
        bool lossless;
    } cases[] = {{"a.jpg", "mjpeg", false}, {"b.JPEG", "mjpeg", false}, {"c.png", "png", true}, {"d.bmp", "bmp", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(plat::SaveBitmapToFile(bitmap, U16(File(c.name))), 0u);
        const auto kv = avitest::ProbeStream(File(c.name), "v:0");
        // A missing key becomes an empty string and so a plain mismatch; at() alone would throw.
        EXPECT_EQ(kv.count("codec_name") ? kv.at("codec_name") : "", c.codec);
        EXPECT_EQ(kv.count("width") ? kv.at("width") : "", "16");
        EXPECT_EQ(kv.count("height") ? kv.at("height") : "", "8");
        // Decoded by ffmpeg: red on top, blue below.
        const std::string rgb = avitest::FirstFrameRgb(File(c.name));
        // Three bytes per pixel, 384 in all. Asserted because the lookups below index into the
        // string.
        ASSERT_EQ(rgb.size(), 16u * 8 * 3);
        // JPEG changes the colours, so each channel may be off by up to 40; PNG and BMP must match
        // exactly.
        const int tol = c.lossless ? 0 : 40;
        auto near = [&](std::size_t at, int r, int g, int b) {
            // char may be signed, and 255 would then read as -1 without the cast.
            return std::abs(static_cast<BYTE>(rgb[at]) - r) <= tol &&
                   std::abs(static_cast<BYTE>(rgb[at + 1]) - g) <= tol &&
                   std::abs(static_cast<BYTE>(rgb[at + 2]) - b) <= tol;
        };
        // Column 8 of rows 1 and 6, at byte offsets 72 and 312. Both keep away from the colour
        // edge between rows 3 and 4, where lossy coding mixes the bands.
        EXPECT_TRUE(near((1 * 16 + 8) * 3, 255, 0, 0));
        EXPECT_TRUE(near((6 * 16 + 8) * 3, 0, 0, 255));
    }
    // A program path: backslashes and a folder written in another case.
    fs::create_directories(dir_ / "LocalSave");
    ASSERT_EQ(plat::SaveBitmapToFile(bitmap, U16(dir_.string() + "\\localsave\\e.jpg")), 0u);
    // Finding the file under the existing spelling shows that the folder was matched without
    // regard to case.
    EXPECT_TRUE(fs::exists(dir_ / "LocalSave" / "e.jpg"));
    DeleteObject(bitmap);
}

TEST_F(BitmapFile, FailedSavesSayWhyAndLeaveNoFile)
{
    const std::vector<BYTE> bits = TwoBands(true);
    const BITMAPINFO info = Header24(16, 8);
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    // A full device: a name that leads to /dev/full.
    fs::create_symlink("/dev/full", dir_ / "full.jpg");
    const struct {
        std::string path;
        HBITMAP bitmap;
        DWORD error;
    } cases[] = {
        {File("missing/x.jpg"), bitmap, 3},  // ERROR_PATH_NOT_FOUND
        {File("full.jpg"), bitmap, 112},     // ERROR_DISK_FULL
        {File("x.unknownformat"), bitmap, ERROR_INVALID_PARAMETER},
        {File("noextension"), bitmap, ERROR_INVALID_PARAMETER},
        {File("y.jpg"), nullptr, ERROR_INVALID_PARAMETER},
        {"", bitmap, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Several rows expect the same code, so it is cleared first; otherwise a value left by the
        // previous row could pass.
        SetLastError(0);
        EXPECT_EQ(plat::SaveBitmapToFile(c.bitmap, U16(c.path)), c.error);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Nothing was written: only the link remains in the folder.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"full.jpg"});
    // A failed save must neither remove the link nor put an ordinary file in its place.
    EXPECT_TRUE(fs::is_symlink(dir_ / "full.jpg"));
    DeleteObject(bitmap);
}
