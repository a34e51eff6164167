// The effect popups on a real X server (Xvfb): what the screen shows over a blue room window is
// the text's glyph outline and the frame's 2-pixel ring, nothing of the rest of their windows.
// With ORMA_EFFECTS_SHOT_DIR set, the screens are saved there as PNG files to be looked at.
#include "room/wnd_bling_rect.h"
#include "room/wnd_text_out.h"

#include "effects_fixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <string>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libxcb\nleak:libX11\n"; }

constexpr char16_t kParentClass[] = u"EffectsX11Parent";
const QColor kBlue(0, 0, 255);

class EffectsX11 : public room_test::EffectsFixture {
protected:
    static void SetUpTestSuite()
    {
        StartApplication("room-effects-x11-test", kParentClass, CreateSolidBrush(RGB(0, 0, 255)));
    }
    void SetUp() override
    {
        ASSERT_TRUE(CreateParent(kParentClass, CRect(60, 60, 560, 460)));
        ASSERT_TRUE(
            plat::ui::PumpUntil([&] { return Screen(CRect(100, 100, 110, 110)).pixelColor(5, 5) == kBlue; }, 10000));
    }
    static QImage Screen(const CRect& r)
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, r.left, r.top, r.Width(), r.Height()).toImage();
    }
    static void Save(const QImage& image, const char* name)
    {
        if (const char* dir = std::getenv("ORMA_EFFECTS_SHOT_DIR"))
            image.save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(name));
    }
    // Lets the X server show what the windows painted: until the area holds `colour` somewhere.
    static bool Shows(const CRect& area, const QColor& colour)
    {
        return plat::ui::PumpUntil(
            [&] {
                const QImage s = Screen(area);
                for (int y = 0; y < s.height(); ++y)
                    for (int x = 0; x < s.width(); ++x)
                        if (s.pixelColor(x, y) == colour) return true;
                return false;
            },
            10000);
    }
};

TEST_F(EffectsX11, TheRisingTextShowsItsGlyphsAlone)
{
    CWndTextOut text;
    const CRect target(200, 150, 300, 330);  // the parent's client coordinates
    ASSERT_TRUE(text.ShowText(u"+5", &parent, 24.0f, target));
    CRect wr;
    text.GetWindowRect(&wr);
    ASSERT_TRUE(Shows(wr, QColor(238, 59, 59)));
    const QImage screen = Screen(wr);
    const QRegion shape = plat::ui::WindowShape(text.GetSafeHwnd());
    int glyph = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const bool blue = screen.pixelColor(x, y) == kBlue;
            EXPECT_EQ(blue, !shape.contains(QPoint(x, y))) << x << "," << y;
            glyph += blue ? 0 : 1;
        }
    }
    EXPECT_GT(glyph, 100);
    CRect around = wr;
    around.InflateRect(30, 30);
    Save(Screen(around), "text-start.png");

    // Risen a few ticks: the glyphs moved up by the step each tick, the place left is blue again.
    for (int i = 0; i < 6; ++i) Tick(100);
    CRect now;
    text.GetWindowRect(&now);
    EXPECT_EQ(now.top, wr.top - 6 * text.GetStep());
    ASSERT_TRUE(Shows(now, QColor(238, 59, 59)));
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] { return Screen(CRect(wr.left, wr.bottom - 3, wr.right, wr.bottom)).pixelColor(0, 0) == kBlue; }, 5000));
    CRect column = now;
    column.top -= 30;
    column.bottom = wr.bottom + 10;
    column.InflateRect(30, 0);
    Save(Screen(column), "text-risen.png");
}

TEST_F(EffectsX11, TheFrameIsATwoPixelRing)
{
    CWndBlingRect frame;
    const CRect target(100, 200, 180, 230);
    ASSERT_TRUE(frame.ShowFrame(&parent, target));
    CRect wr;
    frame.GetWindowRect(&wr);
    ASSERT_TRUE(Shows(wr, QColor(255, 0, 0)));
    const QImage screen = Screen(wr);
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const bool ring = x < 2 || y < 2 || x >= wr.Width() - 2 || y >= wr.Height() - 2;
            EXPECT_EQ(screen.pixelColor(x, y), ring ? QColor(255, 0, 0) : kBlue) << x << "," << y;
        }
    }
    CRect around = wr;
    around.InflateRect(20, 20);
    Save(Screen(around), "frame-shown.png");
    Tick(500);
    ASSERT_FALSE(frame.IsWindowVisible());
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return Screen(wr).pixelColor(0, 0) == kBlue; }, 5000));
    Save(Screen(around), "frame-hidden.png");
}

}  // namespace
