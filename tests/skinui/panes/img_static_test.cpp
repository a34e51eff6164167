// The animated image static as a real window (offscreen) with GIFs written by the test (giflib's
// encoder): where the picture goes, checked on the control's pixels; the frames stepped by the
// timer with their delays on a manual clock; the failures of ShowImage; hiding twice; replacing a
// playing picture; and a control that paints once and then stays quiet.
#include "ui_test_util.h"

#include "gif_reference.h"
#include "platform/base/clock.h"
#include "skinui/img_static.h"

#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using gifref::Rgb;

// None of these four is black or white, the colours of the control's frame and field, so a pixel
// can be put down to one of the three.
constexpr Rgb kRed{200, 30, 30};
constexpr Rgb kGreen{20, 170, 40};
constexpr Rgb kBlue{30, 40, 210};
constexpr Rgb kYellow{230, 220, 20};

// qRgb sets the alpha byte to 255. It is masked off here, as the tests mask it off the pixels they
// read, so that only the colours are compared.
QRgb Q(Rgb c) { return qRgb(c.r, c.g, c.b) & 0xFFFFFF; }

// GIF files in a folder of the test's own, removed at the end.
class GifFolder {
public:
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    GifFolder() : m_dir(std::filesystem::temp_directory_path() / ("orma-img-static-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_dir);
    }
    ~GifFolder() { std::filesystem::remove_all(m_dir); }
    std::u16string Write(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path p = m_dir / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the path is handed to ShowImage. A name used twice overwrites the earlier
        // file, which the placement test does in each round.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.u16string();
    }
    // A picture of whole-screen frames, one colour and one delay each.
    std::u16string Frames(const std::string& name, int width, int height, const std::vector<Rgb>& colours,
                          const std::vector<int>& delays)
    {
        gifref::GifSpec spec;
        spec.width = width;
        spec.height = height;
        spec.globalMap = colours;
        // A GIF colour table has a power of two as its size, two at least. A power of two shares
        // no bit with the number below it: 3 colours give 3 & 2 = 2, so one entry is added, and 4
        // & 3 = 0 ends the loop.
        while (spec.globalMap.size() < 2 || (spec.globalMap.size() & (spec.globalMap.size() - 1)))
            spec.globalMap.push_back(Rgb{});
        // Frame i is filled with index i and so shows the i-th colour. There must be a delay for
        // every colour, given in hundredths of a second, and at most 256 colours, since an index
        // is one byte.
        for (std::size_t i = 0; i < colours.size(); ++i) {
            gifref::FrameSpec f;
            f.width = width;
            f.height = height;
            f.gce = gifref::Gce{1, delays[i], -1, -1};
            f.pixels.assign(static_cast<std::size_t>(width * height), static_cast<std::uint8_t>(i));
            spec.frames.push_back(f);
        }
        return Write(name, gifref::EncodeWithGiflib(spec));
    }
    std::u16string Solid(const std::string& name, int width, int height, Rgb colour)
    {
        return Frames(name, width, height, {colour}, {0});
    }

private:
    std::filesystem::path m_dir;
};

// The tests step time with Advance, read pixels with Shot and count messages through Watch. Each
// CImgStatic is a local of a test body, so it is gone before TearDown destroys the parent and
// looks for leftovers.
class ImgStaticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent_ = BeginWindowTest(30, 30, 320, 320);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override { DestroyAndExpectNothingLeft(parent_); }
    CWnd* Parent() { return CWnd::FromHandle(parent_); }
    // The control's pixels as the parent shows them (painted first: a paint places the control).
    QImage Shot(const CImgStatic& img)
    {
        plat::ui::GrabClient(parent_);
        // The rectangle is read after the first grab, because that paint may still move the
        // control. It is then turned from screen to client coordinates, which are those of the
        // grabbed image.
        RECT r;
        GetWindowRect(img, &r);
        POINT p{r.left, r.top};
        ScreenToClient(parent_, &p);
        return plat::ui::GrabClient(parent_).copy(p.x, p.y, r.right - r.left, r.bottom - r.top);
    }
    // Moves the manual clock and runs what became due.
    void Advance(std::uint64_t ms)
    {
        // Moving the clock runs nothing by itself; the timers that became due are delivered by the
        // pump.
        clock_.Advance(ms);
        plat::ui::PumpMessages();
    }
    // Counts the control's WM_TIMERs of the frame timer and its WM_PAINTs.
    void Watch(CImgStatic& img)
    {
        // A second subclassing of the same window would put this very procedure into previous_,
        // and it would then call itself without end. The failure test calls Watch in every round
        // and relies on this return.
        if (watched_ == img.GetSafeHwnd()) return;
        watched_ = img.GetSafeHwnd();
        // The procedure reads previous_ and the counters through the fixture at each call, so one
        // window at a time can be watched. The counters are not set back here; tests compare with
        // a value they saved.
        previous_ = SubclassWindowProc(img, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_TIMER && w == CImgStatic::kFrameTimer) ++ticks_;
            if (m == WM_PAINT) ++paints_;
            return CallWindowProcW(previous_, h, m, w, l);
        });
    }

    // The clock is declared before the scope that refers to it, so it is built first and destroyed
    // last.
    plat::ManualClock clock_;
    plat::ScopedClock scoped_{clock_};
    GifFolder gifs_;
    HWND parent_ = nullptr;
    int ticks_ = 0;
    int paints_ = 0;
    HWND watched_ = nullptr;
    WNDPROC previous_;
};

// Each pixel of the control is sorted into frame, picture or field and compared with the one
// colour allowed there, so a picture shifted by a single pixel fails.
TEST_F(ImgStaticTest, ThePictureIsPlacedInsideTheFrameScaledDownToFitAndCentred)
{
    struct Case {
        const char* name;
        int cw, ch;                     // the control
        int pw, ph;                     // the picture
        std::optional<CRect> expected;  // where the picture goes; none: the frame alone
    };
    // The frame takes one pixel on each side, and a picture too large for the rest is divided by
    // the larger of its two ratios. For 180 x 100 in 62 x 42 the room is 60 x 40 and the ratios
    // are 3 and 2.5, which gives 60 x 33. The 7 rows left over put the top at 1 + 3 = 4.
    const Case cases[] = {
        {"40 x 40 in 100 x 100: its own size at (30, 30)", 100, 100, 40, 40, CRect(30, 30, 70, 70)},
        {"200 x 100 in 102 x 102: 100 x 50 at (1, 26)", 102, 102, 200, 100, CRect(1, 26, 101, 76)},
        {"100 x 200 in 102 x 102: 50 x 100 at (26, 1)", 102, 102, 100, 200, CRect(26, 1, 76, 101)},
        {"an exact fit fills the frame", 50, 30, 48, 28, CRect(1, 1, 49, 29)},
        {"odd room: the offset rounds down", 11, 12, 4, 4, CRect(3, 4, 7, 8)},
        {"too wide and too high: the wider ratio wins", 62, 42, 180, 100, CRect(1, 4, 61, 37)},
        {"2 x 2: no room inside the frame, the frame alone", 2, 2, 40, 40, std::nullopt},
        {"1 pixel wide: the frame alone", 1, 100, 10, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImgStatic img;
        const std::u16string file = gifs_.Solid("placement.gif", c.pw, c.ph, kRed);
        ASSERT_EQ(img.ShowImage(20, 20, 20 + c.cw, 20 + c.ch, Parent(), file.c_str()), 0);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(img, GWL_STYLE)), 0x50000007u);
        EXPECT_EQ(GetDlgCtrlID(img), 65535);
        Advance(1);
        const QImage shot = Shot(img);
        ASSERT_EQ(shot.width(), c.cw);
        ASSERT_EQ(shot.height(), c.ch);
        int red = 0, white = 0, black = 0;
        for (int y = 0; y < c.ch; ++y)
            for (int x = 0; x < c.cw; ++x) {
                const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
                // In a control 2 pixels wide and high, or 1 pixel wide, each pixel counts as edge,
                // so those cases expect black alone.
                const bool edge = x == 0 || y == 0 || x == c.cw - 1 || y == c.ch - 1;
                if (edge) {
                    EXPECT_EQ(p, 0u) << "the frame at " << x << "," << y;
                    ++black;
                } else if (c.expected && c.expected->PtInRect(CPoint(x, y))) {
                    EXPECT_EQ(p, Q(kRed)) << "the picture at " << x << "," << y;
                    ++red;
                } else {
                    EXPECT_EQ(p, 0xFFFFFFu) << "the field at " << x << "," << y;
                    ++white;
                }
            }
        // Edge pixels are sorted out first, so an expected rectangle that reached into the frame
        // or past the control would come up short here. The first case counts 40 * 40 = 1600.
        EXPECT_EQ(red, c.expected ? c.expected->Width() * c.expected->Height() : 0);
        img.DestroyWindow();
    }
}

TEST_F(ImgStaticTest, FramesFollowTheirDelaysWithATenthOfASecondAtLeast)
{
    // Delays 3 (30 ms, runs at 100), 25 (250 ms) and 0 (runs at 100).
    const std::u16string file = gifs_.Frames("delays.gif", 30, 30, {kRed, kGreen, kBlue}, {3, 25, 0});
    CImgStatic img;
    ASSERT_EQ(img.ShowImage(10, 10, 42, 42, Parent(), file.c_str()), 0);
    EXPECT_TRUE(img.IsPlaying());
    // The control is 32 x 32 and the picture fills the 30 x 30 inside its frame, so this pixel
    // lies in the middle of the picture.
    auto shown = [&] { return Shot(img).pixel(16, 16) & 0xFFFFFF; };
    Advance(1);  // the first tick comes at once (the timer's least time): the first frame
    EXPECT_EQ(shown(), Q(kRed));
    struct Step {
        std::uint64_t ms;
        Rgb colour;
    };
    // The steps come in pairs: up to one millisecond before a change, then onto it. Red lasts 99 +
    // 1 = 100 ms in place of its 30, green 249 + 1 = 250 as written, blue 100 in place of 0. After
    // blue the sequence starts over with red.
    const Step steps[] = {{99, kRed},  {1, kGreen}, {249, kGreen}, {1, kBlue},
                          {99, kBlue}, {1, kRed},   {99, kRed},    {1, kGreen}};
    for (const Step& s : steps) {
        Advance(s.ms);
        EXPECT_EQ(shown(), Q(s.colour)) << "after " << s.ms << " ms more";
    }
}

TEST_F(ImgStaticTest, ASingleFramePictureStaysWhileItsTimerRunsAtATenthOfASecond)
{
    const std::u16string file = gifs_.Solid("single.gif", 20, 20, kYellow);
    CImgStatic img;
    ASSERT_EQ(img.ShowImage(10, 10, 40, 40, Parent(), file.c_str()), 0);
    Watch(img);
    Advance(1);
    const QImage first = Shot(img);
    EXPECT_EQ(first.pixel(15, 15) & 0xFFFFFF, Q(kYellow));
    // Only differences from this count are checked, so it does not matter how many ticks the start
    // took.
    const int ticks = ticks_;
    Advance(99);
    EXPECT_EQ(ticks_, ticks);
    Advance(1);
    EXPECT_EQ(ticks_, ticks + 1);
    Advance(100);
    EXPECT_EQ(ticks_, ticks + 2);
    // The whole image is compared, so the ticks in between may not change a pixel of the frame or
    // the field either.
    EXPECT_EQ(Shot(img), first);
}

TEST_F(ImgStaticTest, FramesTheLibraryDidNotKeepLeaveThePictureAsItIs)
{
    // No global colour table and a first frame smaller than the screen both ways: the library
    // composes every frame into one true-colour picture and keeps none of them apart.
    gifref::GifSpec spec;
    spec.width = 20;
    spec.height = 20;
    // The three 10 x 10 frames step down the diagonal at 0, 5 and 10, the last one ending exactly
    // at the 20 x 20 screen's corner. Each has a colour table of its own, and its pixels all use
    // entry 0.
    for (int i = 0; i < 3; ++i) {
        gifref::FrameSpec f;
        f.left = f.top = 5 * i;
        f.width = f.height = 10;
        f.localMap = {i == 0 ? kRed : i == 1 ? kGreen : kBlue, Rgb{}};
        f.gce = gifref::Gce{1, 10, -1, -1};
        f.pixels.assign(100, 0);
        spec.frames.push_back(f);
    }
    const std::u16string file = gifs_.Write("composed.gif", gifref::EncodeWithGiflib(spec));
    CImgStatic img;
    ASSERT_EQ(img.ShowImage(10, 10, 32, 32, Parent(), file.c_str()), 0);
    Watch(img);
    Advance(1);
    const QImage first = Shot(img);
    const int ticks = ticks_;
    // Shot paints the control itself, so the count starts again after it.
    paints_ = 0;
    // The time passes in five steps with a pump after each, so that every period gives a tick of
    // its own to count.
    for (int i = 0; i < 5; ++i) Advance(100);
    EXPECT_EQ(ticks_, ticks + 5) << "the timer runs on";
    EXPECT_EQ(paints_, 0) << "nothing new to paint";
    EXPECT_EQ(Shot(img), first);
}

TEST_F(ImgStaticTest, AFailedShowImageAnswersMinusOneAndLeavesTheControlStoppedAndHidden)
{
    const std::u16string good = gifs_.Frames("good.gif", 20, 20, {kRed, kGreen}, {10, 10});
    const std::u16string missing = (std::filesystem::temp_directory_path() / "orma-no-such-picture.gif").u16string();
    const std::u16string notAPicture = gifs_.Write("text.gif", "this is not a picture at all");
    const std::u16string empty = gifs_.Write("empty.gif", "");
    struct Case {
        const char* name;
        CRect rect;
        bool withParent;
        const char16_t* file;
    };
    // The cases keep bare pointers into the strings above, which therefore have to live as long as
    // this array.
    const Case cases[] = {
        {"no file", CRect(10, 10, 40, 40), true, nullptr},
        {"a file that is not there", CRect(10, 10, 40, 40), true, missing.c_str()},
        {"a file that is not a picture", CRect(10, 10, 40, 40), true, notAPicture.c_str()},
        {"an empty file", CRect(10, 10, 40, 40), true, empty.c_str()},
        {"an all-zero rectangle", CRect(0, 0, 0, 0), true, good.c_str()},
        {"a rectangle of width 0", CRect(10, 10, 10, 40), true, good.c_str()},
        {"a rectangle turned inside out", CRect(40, 40, 10, 10), true, good.c_str()},
        {"no parent", CRect(10, 10, 40, 40), false, good.c_str()},
    };
    CImgStatic img;
    // One control goes through all the cases. Each round first shows a good picture, so the
    // failing call has something to stop and hide, and the next round proves that the control can
    // be used again after a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(img.ShowImage(10, 10, 40, 40, Parent(), good.c_str()), 0);
        Watch(img);
        Advance(1);
        ASSERT_TRUE(IsWindowVisible(img));
        EXPECT_EQ(img.ShowImage(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.withParent ? Parent() : nullptr,
                                c.file),
                  -1);
        EXPECT_FALSE(img.IsPlaying());
        EXPECT_FALSE(IsWindowVisible(img));
        const int ticks = ticks_;
        // The good picture's frames last 100 ms, so a timer still running would have ticked within
        // this half second.
        Advance(500);
        EXPECT_EQ(ticks_, ticks) << "the frame timer is stopped";
    }
    // A control never made, asked without a parent: no window at all.
    CImgStatic orphan;
    EXPECT_EQ(orphan.ShowImage(10, 10, 40, 40, nullptr, good.c_str()), -1);
    EXPECT_EQ(orphan.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(orphan.IsPlaying());
}

TEST_F(ImgStaticTest, HidingTwiceIsHarmlessAndTheWindowIsMadeOnce)
{
    const std::u16string file = gifs_.Solid("hide.gif", 20, 20, kBlue);
    CImgStatic img;
    img.HideImage();  // nothing shown yet, no window
    EXPECT_EQ(img.GetSafeHwnd(), nullptr);
    ASSERT_EQ(img.ShowImage(10, 10, 40, 40, Parent(), file.c_str()), 0);
    const HWND made = img.GetSafeHwnd();
    Watch(img);
    img.HideImage();
    img.HideImage();
    EXPECT_FALSE(img.IsPlaying());
    EXPECT_FALSE(IsWindowVisible(img));
    const int ticks = ticks_;
    Advance(300);
    EXPECT_EQ(ticks_, ticks);
    ASSERT_EQ(img.ShowImage(50, 60, 80, 90, Parent(), file.c_str()), 0);
    // The same handle comes back after hiding, so the window is reused and only its place and
    // picture change.
    EXPECT_EQ(img.GetSafeHwnd(), made);
    Advance(1);
    EXPECT_EQ(Shot(img).pixel(15, 15) & 0xFFFFFF, Q(kBlue));
    // Shown again where it was asked to be this time.
    RECT r;
    GetWindowRect(img, &r);
    POINT p{r.left, r.top};
    ScreenToClient(parent_, &p);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 60);
}

// The second ShowImage comes without a HideImage between, with another file and a larger
// rectangle.
TEST_F(ImgStaticTest, ASecondShowImageReplacesAPlayingPicture)
{
    const std::u16string moving = gifs_.Frames("moving.gif", 20, 20, {kRed, kGreen}, {10, 10});
    const std::u16string still = gifs_.Solid("still.gif", 40, 40, kYellow);
    CImgStatic img;
    ASSERT_EQ(img.ShowImage(10, 10, 40, 40, Parent(), moving.c_str()), 0);
    Advance(1);
    Advance(100);
    EXPECT_EQ(Shot(img).pixel(15, 15) & 0xFFFFFF, Q(kGreen));
    ASSERT_EQ(img.ShowImage(10, 10, 60, 60, Parent(), still.c_str()), 0);
    Advance(1);
    // The checks fall at once and after 100, 200 and 300 ms, times at which the old picture, with
    // its 100 ms frames, would have shown red or green again.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Shot(img).pixel(25, 25) & 0xFFFFFF, Q(kYellow));
        Advance(100);
    }
    // The width is 60 - 10, so the new rectangle was taken over as well.
    EXPECT_EQ(Shot(img).width(), 50);
}

TEST_F(ImgStaticTest, AfterOnePaintAnIdleSecondBringsNoFurtherPaints)
{
    const std::u16string file = gifs_.Frames("idle.gif", 20, 20, {kRed, kGreen}, {10, 10});
    CImgStatic img;
    ASSERT_EQ(img.ShowImage(10, 10, 40, 40, Parent(), file.c_str()), 0);
    Advance(1);
    Shot(img);
    // What the paint itself asked of Qt settles first.
    ASSERT_TRUE(SettlePaints(plat::ui::WidgetForWindow(img)));
    // Watched only now, so the paints of the start and of the settling are not counted.
    Watch(img);
    // The count is taken twice, as WM_PAINTs of the window and as paints of its Qt widget, since a
    // repaint could show in one alone.
    PaintCounter counter(plat::ui::WidgetForWindow(img));
    // The clock stands: no frame is due, and nothing else may paint.
    plat::ui::PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(paints_, 0);
    EXPECT_EQ(counter.paints, 0);
    // The quiet is that of a picture still playing, not of one that has stopped.
    EXPECT_TRUE(img.IsPlaying());
}

}  // namespace
