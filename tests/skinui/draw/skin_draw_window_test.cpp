// The routines that act on real windows (offscreen): a window shaped by a bitmap or a bitmap file,
// and the layout record's release, which destroys a control's window before it frees the font
// the window still uses.
#include "draw_fixture.h"
#include "qt_start.h"
#include "region_reference.h"

#include "platform/ui/cwnd.h"
#include "platform/ui/ui_loop.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_layout.h"

#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <memory>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using namespace drawtest;

void EnsureApp() { testsupport::StartQt("skin-draw-window-test"); }

// A window class that keeps the font it is given, answers WM_GETFONT with it, and notes at
// WM_DESTROY how many fonts are alive.
std::map<HWND, HFONT>& Fonts()
{
    static std::map<HWND, HFONT> fonts;
    return fonts;
}
long g_fontsAliveAtDestroy = -1;

const char16_t* TestClass()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            switch (m) {
            case WM_SETFONT: Fonts()[h] = reinterpret_cast<HFONT>(w); return 0;
            case WM_GETFONT: return Fonts().count(h) ? reinterpret_cast<LRESULT>(Fonts()[h]) : 0;
            case WM_DESTROY:
                if (Fonts().count(h)) {
                    // A paint or a font query while the window goes: its font must still exist.
                    g_fontsAliveAtDestroy = plat::GdiLiveObjects(plat::GdiObjectType::Font);
                    Fonts().erase(h);
                }
                break;
            case WM_PAINT: {
                PAINTSTRUCT ps;
                BeginPaint(h, &ps);
                EndPaint(h, &ps);
                return 0;
            }
            default: break;
            }
            return DefWindowProcW(h, m, w, l);
        };
        wc.lpszClassName = u"SkinDrawTestWindow";
        RegisterClassW(&wc);
    }
    return u"SkinDrawTestWindow";
}

class TrackedWnd : public CWnd {
public:
    explicit TrackedWnd(bool* deleted) : deleted_(deleted) { }
    ~TrackedWnd() override { *deleted_ = true; }

private:
    bool* deleted_;
};

class SkinDrawWindowTest : public GdiCountingTest {
protected:
    void SetUp() override
    {
        EnsureApp();
        TestClass();
        GdiCountingTest::SetUp();
        ASSERT_TRUE(parent_.CreateEx(0, TestClass(), u"parent", WS_POPUP | WS_VISIBLE, 100, 100, 60, 40, nullptr, 0));
    }
    void TearDown() override
    {
        if (parent_.GetSafeHwnd()) parent_.DestroyWindow();
        plat::ui::PumpMessages();
        GdiCountingTest::TearDown();
    }

    // A visible child of the parent at (4, 4), width x height.
    bool MakeChild(CWnd& child, int width, int height)
    {
        return child.CreateEx(0, TestClass(), u"child", WS_CHILD | WS_VISIBLE, 4, 4, width, height,
                              parent_.GetSafeHwnd(), 1) != FALSE;
    }

    // The window's region as our region object (the caller deletes it); null without one.
    static HRGN RegionOf(HWND hwnd)
    {
        HRGN into = CreateRectRgn(0, 0, 0, 0);
        if (GetWindowRgn(hwnd, into) == RGN_ERROR) {
            DeleteObject(into);
            return nullptr;
        }
        return into;
    }

    CWnd parent_;
};

TEST_F(SkinDrawWindowTest, WindowShapedByABitmapEqualsQtsRegion)
{
    const std::vector<std::string> corners = {"MM....MM", "M......M", "........", "...MM...", "M......M", "MM....MM"};
    struct Case {
        const char* name;
        std::vector<std::string> picture;
    };
    const Case cases[] = {
        {"corners and a centre hole", corners},
        {"no mask colour", {"....", "...."}},
        {"all mask colour", {"MMM", "MMM"}},
        {"runs reaching the bottom edge", {"M..M", ".M.M", ".M.M"}},
    };
    for (const Case& c : cases) {
        const int width = static_cast<int>(c.picture[0].size());
        const int height = static_cast<int>(c.picture.size());
        CWnd child;
        ASSERT_TRUE(MakeChild(child, width, height)) << c.name;
        HBITMAP bitmap = PictureBitmap(c.picture);
        EXPECT_EQ(SkinKit::SetWindowRgnFromBitmap(bitmap, &child, kMagenta), 0) << c.name;
        DeleteObject(bitmap);
        HRGN shape = RegionOf(child.GetSafeHwnd());
        ExpectSameRegion(shape, QtRegion(c.picture, width, height), width, height, c.name);
        if (shape) DeleteObject(shape);
        child.DestroyWindow();
    }
}

TEST_F(SkinDrawWindowTest, ShapingUpdatesTheParentAtOnce)
{
    CWnd child;
    ASSERT_TRUE(MakeChild(child, 4, 2));
    plat::ui::PumpMessages();
    InvalidateRect(parent_.GetSafeHwnd(), nullptr, FALSE);
    RECT pending{};
    ASSERT_TRUE(GetUpdateRect(parent_.GetSafeHwnd(), &pending, FALSE));
    HBITMAP bitmap = PictureBitmap({"M..M", "...."});
    EXPECT_EQ(SkinKit::SetWindowRgnFromBitmap(bitmap, &child, kMagenta), 0);
    DeleteObject(bitmap);
    EXPECT_FALSE(GetUpdateRect(parent_.GetSafeHwnd(), &pending, FALSE));
    child.DestroyWindow();
}

TEST_F(SkinDrawWindowTest, ShapingFromAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(6, 3, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    picture.setPixel(0, 0, qRgb(255, 0, 255));
    picture.setPixel(5, 2, qRgb(255, 0, 255));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("mask.bmp"));
    ASSERT_TRUE(picture.save(file, "BMP"));
    const std::u16string path = file.toStdU16String();

    CWnd child;
    ASSERT_TRUE(MakeChild(child, 6, 3));
    // A path that does not load leaves the region the window had.
    SetWindowRgn(child.GetSafeHwnd(), CreateRectRgn(1, 1, 3, 2), TRUE);
    EXPECT_EQ(SkinKit::SetWindowRgnFromBitmapFile(&child, path + u".missing", kMagenta), -1);
    HRGN kept = RegionOf(child.GetSafeHwnd());
    HRGN expected = CreateRectRgn(1, 1, 3, 2);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(EqualRgn(kept, expected));
    DeleteObject(kept);
    DeleteObject(expected);

    EXPECT_EQ(SkinKit::SetWindowRgnFromBitmapFile(&child, path, kMagenta), 0);
    HRGN shape = RegionOf(child.GetSafeHwnd());
    ExpectSameRegion(shape, QtRegion({"M.....", "......", ".....M"}, 6, 3), 6, 3, "from a file");
    if (shape) DeleteObject(shape);

    // Without a window, or with a window object that has no window, nothing happens.
    HBITMAP bitmap = PictureBitmap({".."});
    CWnd none;
    EXPECT_EQ(SkinKit::SetWindowRgnFromBitmap(bitmap, nullptr, kMagenta), -1);
    EXPECT_EQ(SkinKit::SetWindowRgnFromBitmap(bitmap, &none, kMagenta), -1);
    EXPECT_EQ(SkinKit::SetWindowRgnFromBitmap(nullptr, &child, kMagenta), -1);
    EXPECT_EQ(SkinKit::SetWindowRgnFromBitmapFile(nullptr, path, kMagenta), -1);
    DeleteObject(bitmap);
    child.DestroyWindow();
}

HFONT MakeFont()
{
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    return CreateFontIndirectW(&lf);
}

// Release destroys the control's window while the font it holds still exists, and frees the
// font only after; the control object goes with its window.
TEST_F(SkinDrawWindowTest, LayoutRecordReleasesTheWindowBeforeItsFont)
{
    bool deleted = false;
    auto control = std::make_unique<TrackedWnd>(&deleted);
    ASSERT_TRUE(MakeChild(*control, 30, 20));
    const HWND hwnd = control->GetSafeHwnd();
    HFONT font = MakeFont();
    control->SetFont(font);

    SkinKit::SkinLayoutRecord record(std::move(control), RECT{4, 4, 34, 24}, u"EDIT");
    record.Own(font);
    EXPECT_EQ(record.Window(), hwnd);
    EXPECT_EQ(record.Kind(), SkinKit::LayoutKind::Anchored);
    const long fontsBefore = plat::GdiLiveObjects(plat::GdiObjectType::Font);

    g_fontsAliveAtDestroy = -1;
    record.Release();
    EXPECT_EQ(g_fontsAliveAtDestroy, fontsBefore) << "the font was freed before the window was destroyed";
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Font), fontsBefore - 1);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(record.Window(), nullptr);
    EXPECT_EQ(record.Control(), nullptr);
    record.Release();  // a second release does nothing
}

TEST_F(SkinDrawWindowTest, LayoutRecordsInAListAndAfterTheirWindowsAreGone)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    std::vector<SkinKit::SkinLayoutRecord> layout;
    {
        auto a = std::make_unique<TrackedWnd>(&firstDeleted);
        ASSERT_TRUE(MakeChild(*a, 10, 10));
        HFONT font = MakeFont();
        a->SetFont(font);
        layout.emplace_back(std::move(a), RECT{4, 4, 14, 14}, u"combobox");
        layout.back().Own(font);
        auto b = std::make_unique<TrackedWnd>(&secondDeleted);
        ASSERT_TRUE(MakeChild(*b, 10, 10));
        layout.emplace_back(std::move(b), RECT{4, 4, 14, 14}, std::u16string(40, u'X'));
        layout.back().Own(MakeFont());
        layout.back().Own(nullptr);
    }
    EXPECT_EQ(layout[0].Kind(), SkinKit::LayoutKind::ComboBox);
    EXPECT_EQ(layout[1].Keyword().size(), SkinKit::SkinLayoutRecord::kKeywordCapacity);

    // The parent goes first (its children with it); releasing afterwards still frees everything.
    parent_.DestroyWindow();
    plat::ui::PumpMessages();
    layout.clear();
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(secondDeleted);
}

}  // namespace
