// The room window's effect popups, offscreen, on a manual process clock: the rising text's place
// and step per rectangle height (a table), its end at the rectangle's top, a restart by a second
// text, its shape against the glyph outline; the blinking frame's six ticks and its 2-pixel ring;
// the sound window on a graph that records what it is asked (render once, replay from 0, idle
// again on completion).
#include "room/wnd_bling_rect.h"
#include "room/wnd_play_sound.h"
#include "room/wnd_text_out.h"

#include "effects_fixture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

constexpr char16_t kParentClass[] = u"EffectsTestParent";

class Effects : public room_test::EffectsFixture {
protected:
    static void SetUpTestSuite()
    {
        StartApplication("room-effects-test", kParentClass, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    void SetUp() override
    {
        ASSERT_TRUE(CreateParent(kParentClass, CRect(100, 80, 700, 580)));
        plat::ui::PumpMessages();
    }
    static CRect WindowRectOf(const CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }
};

// The outline's extent as the window places it: glyphs moved to the window's corner.
SIZE TextExtent(const std::u16string& text)
{
    const Gdiplus::FontFamily family(u"Arial Black");
    Gdiplus::GraphicsPath path;
    path.AddString(text.c_str(), -1, &family, Gdiplus::FontStyleRegular, 24.0f, Gdiplus::PointF(0, 0), nullptr);
    Gdiplus::RectF b;
    path.GetBounds(&b);
    Gdiplus::GraphicsPath moved;
    moved.AddString(text.c_str(), -1, &family, Gdiplus::FontStyleRegular, 24.0f,
                    Gdiplus::PointF(-std::floor(b.X), -std::floor(b.Y)), nullptr);
    moved.GetBounds(&b);
    return SIZE{static_cast<LONG>(std::ceil(b.X + b.Width)), static_cast<LONG>(std::ceil(b.Y + b.Height))};
}

TEST_F(Effects, RisingTextPlaceAndStepFollowTheRectangleHeight)
{
    const SIZE ext = TextExtent(u"+5");
    const int w = ext.cx, h = ext.cy;
    ASSERT_GT(h, 10);
    struct Row {
        int extra;  // H - h - 5
        int width;  // W
        int step;   // pixels a tick
        int ticks;  // ticks until the window has closed
    };
    const Row rows[] = {
        {150, 200, 10, 16},                      // 150 px in 15 ticks, the 16th finds the top
        {149, 200, 9, 18},                       // (149 * 100) / 1500 = 9: 17 moves overshoot to the top
        {30, 200, 2, 16},     {10, 200, 1, 11},  // (10 * 100) / 1500 rounds to 0: it moves a pixel a tick instead
        {0, 200, 0, 1},                          // as tall as the rectangle less 5: stays at the top
        {-12, 200, 0, 1},                        // taller: the same
        {150, w - 3, 10, 16},                    // narrower than the text: the window keeps the rectangle's width
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extra);
        const int H = h + 5 + row.extra;
        const CRect client(50, 100, 50 + row.width, 100 + H);
        CRect screen = client;
        parent.ClientToScreen(&screen);
        CWndTextOut text;
        ASSERT_TRUE(text.ShowText(u"+5", &parent, 24.0f, client));
        ASSERT_TRUE(text.IsWindowVisible());
        EXPECT_EQ(text.GetStep(), row.step);
        EXPECT_EQ(text.GetScreenRect(), screen);
        const CRect start = WindowRectOf(text);
        EXPECT_EQ(start.top, row.extra > 0 ? screen.bottom - h - 5 : screen.top);
        EXPECT_EQ(start.bottom, screen.bottom);
        EXPECT_EQ(start.left, screen.left);
        EXPECT_EQ(start.right, w < row.width ? screen.left + w : screen.right);
        EXPECT_TRUE(GetWindowLongW(text.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);

        Tick(99);
        EXPECT_EQ(WindowRectOf(text), start);
        int ticks = 0;
        int top = start.top;
        while (text.GetSafeHwnd() && ticks < 400) {
            Tick(ticks == 0 ? 1 : 100);
            ++ticks;
            if (!text.GetSafeHwnd()) break;
            const CRect now = WindowRectOf(text);
            EXPECT_EQ(now.top, top - row.step) << "tick " << ticks;
            EXPECT_EQ(now.Height(), start.Height());
            top = now.top;
        }
        EXPECT_EQ(ticks, row.ticks);
        EXPECT_EQ(text.GetSafeHwnd(), nullptr);
    }
}

TEST_F(Effects, ASecondTextRestartsTheRise)
{
    const SIZE ext = TextExtent(u"+5");
    const CRect client(50, 100, 250, 100 + ext.cy + 5 + 150);
    CRect screen = client;
    parent.ClientToScreen(&screen);
    CWndTextOut text;
    ASSERT_TRUE(text.ShowText(u"+5", &parent, 24.0f, client));
    const CRect start = WindowRectOf(text);
    Tick(100);
    Tick(100);
    Tick(100);
    EXPECT_EQ(WindowRectOf(text).top, start.top - 30);
    const SIZE ext2 = TextExtent(u"+12");
    ASSERT_TRUE(text.ShowText(u"+12", &parent, 24.0f, client));
    EXPECT_EQ(text.GetText(), u"+12");
    EXPECT_EQ(WindowRectOf(text).top, screen.bottom - ext2.cy - 5);
    EXPECT_EQ(WindowRectOf(text).Width(), ext2.cx);
    Tick(100);
    EXPECT_EQ(WindowRectOf(text).top, screen.bottom - ext2.cy - 5 - text.GetStep());

    // Refusals: no text, no parent, an empty rectangle; the running effect is left alone.
    EXPECT_FALSE(text.ShowText(u"", &parent, 24.0f, client));
    EXPECT_FALSE(text.ShowText(u"+1", nullptr, 24.0f, client));
    EXPECT_FALSE(text.ShowText(u"+1", &parent, 24.0f, CRect(10, 10, 10, 50)));
    EXPECT_EQ(text.GetText(), u"+12");
}

TEST_F(Effects, TheTextWindowIsShapedToTheGlyphsAndPaintsThem)
{
    CWndTextOut text;
    ASSERT_TRUE(text.ShowText(u"+5", &parent, 24.0f, CRect(50, 100, 250, 300)));
    const QRegion shape = plat::ui::WindowShape(text.GetSafeHwnd());
    ASSERT_FALSE(shape.isEmpty());
    // Qt's own anti-aliased rendering of the glyphs at the window's corner: every fully covered
    // pixel is in the shape, every untouched pixel outside.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setWeight(QFont::Black);
    font.setPixelSize(24);
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, QFontMetricsF(font).ascent()), font, QStringLiteral("+5"));
    const QRectF b = glyphs.boundingRect();
    glyphs.translate(-std::floor(b.x()), -std::floor(b.y()));
    const CRect wr = WindowRectOf(text);
    QImage cover(wr.Width(), wr.Height(), QImage::Format_ARGB32);
    cover.fill(0);
    {
        QPainter p(&cover);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(glyphs, Qt::black);
    }
    for (int y = 0; y < cover.height(); ++y) {
        for (int x = 0; x < cover.width(); ++x) {
            const int a = qAlpha(cover.pixel(x, y));
            if (a == 255) {
                EXPECT_TRUE(shape.contains(QPoint(x, y))) << x << "," << y;
            }
            if (a == 0) {
                EXPECT_FALSE(shape.contains(QPoint(x, y))) << x << "," << y;
            }
        }
    }
    // Inside the glyphs the fill colour, along their edges the outline mixed in (its blue, 6, is
    // below the fill's 59 and the white background's).
    const QImage shot = plat::ui::GrabClient(text.GetSafeHwnd());
    int fill = 0, outlined = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!shape.contains(QPoint(x, y))) continue;
            const QColor c = shot.pixelColor(x, y);
            if (c == QColor(238, 59, 59)) ++fill;
            if (c.blue() < 50) ++outlined;
        }
    }
    EXPECT_GT(fill, 50);
    EXPECT_GT(outlined, 0);
}

TEST_F(Effects, TheFrameBlinksSixTicksAndClosesAtThreeSeconds)
{
    CWndBlingRect frame;
    const CRect client(40, 30, 140, 60);
    CRect screen = client;
    parent.ClientToScreen(&screen);
    ASSERT_TRUE(frame.ShowFrame(&parent, client));
    ASSERT_NE(frame.GetSafeHwnd(), nullptr);
    EXPECT_EQ(WindowRectOf(frame), screen);
    EXPECT_TRUE(frame.IsWindowVisible());
    EXPECT_EQ(frame.GetRemainingTicks(), 6);
    EXPECT_TRUE(GetWindowLongW(frame.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The shape: a ring two pixels wide.
    EXPECT_EQ(plat::ui::WindowShape(frame.GetSafeHwnd()),
              QRegion(0, 0, screen.Width(), screen.Height()) - QRegion(2, 2, screen.Width() - 4, screen.Height() - 4));
    const QImage shot = plat::ui::GrabClient(frame.GetSafeHwnd());
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(1, 15), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(screen.Width() - 1, screen.Height() - 1), QColor(255, 0, 0));

    Tick(499);
    EXPECT_TRUE(frame.IsWindowVisible());
    const bool expectedVisible[5] = {false, true, false, true, false};
    for (int i = 0; i < 5; ++i) {
        Tick(i == 0 ? 1 : 500);
        ASSERT_NE(frame.GetSafeHwnd(), nullptr) << i;
        EXPECT_EQ(frame.IsWindowVisible() != FALSE, expectedVisible[i]) << "tick " << i + 1;
        EXPECT_EQ(frame.GetRemainingTicks(), 5 - i);
    }
    Tick(499);
    EXPECT_NE(frame.GetSafeHwnd(), nullptr);
    Tick(1);  // 3000 ms after the start
    EXPECT_EQ(frame.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(frame.GetScreenRect().IsRectEmpty());
}

TEST_F(Effects, TheFrameRestartsStopsAndRefuses)
{
    CWndBlingRect frame;
    EXPECT_FALSE(frame.ShowFrame(nullptr, CRect(0, 0, 10, 10)));
    EXPECT_FALSE(frame.ShowFrame(&parent, CRect(0, 0, 0, 10)));
    ASSERT_TRUE(frame.ShowFrame(&parent, CRect(0, 0, 50, 20)));
    Tick(500);
    Tick(500);
    EXPECT_EQ(frame.GetRemainingTicks(), 4);
    ASSERT_TRUE(frame.ShowFrame(&parent, CRect(10, 10, 70, 40)));
    EXPECT_EQ(frame.GetRemainingTicks(), 6);
    EXPECT_EQ(WindowRectOf(frame).Width(), 60);
    frame.Stop();
    EXPECT_FALSE(frame.IsWindowVisible());
    Tick(5000);
    EXPECT_NE(frame.GetSafeHwnd(), nullptr);  // stopped: no tick closes it
    EXPECT_EQ(frame.GetRemainingTicks(), 6);
}

// A graph that writes down what it is asked; the test ends its playback.
struct GraphLog {
    std::vector<std::u16string> renders;
    std::vector<double> positions;
    int runs = 0;
    std::deque<long> events;
    HWND notify = nullptr;
    UINT message = 0;
    bool failRender = false;
    bool failCreate = false;
};

class RecordingGraph : public plat::IMediaGraph {
public:
    explicit RecordingGraph(GraphLog& log) : log_(log) { }
    HRESULT RenderFile(const std::u16string& path) override
    {
        if (log_.failRender) return VFW_E_NOT_FOUND;
        log_.renders.push_back(path);
        return S_OK;
    }
    HRESULT Run() override
    {
        ++log_.runs;
        return S_OK;
    }
    HRESULT Stop() override { return S_OK; }
    HRESULT put_CurrentPosition(double s) override
    {
        log_.positions.push_back(s);
        return S_OK;
    }
    HRESULT get_Duration(double* s) override
    {
        *s = 1.0;
        return S_OK;
    }
    HRESULT GetEvent(long* code, LONG_PTR* a, LONG_PTR* b) override
    {
        if (log_.events.empty()) return E_ABORT;
        *code = log_.events.front();
        *a = *b = 0;
        log_.events.pop_front();
        return S_OK;
    }
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyWindow(HWND hwnd, UINT message, LONG_PTR) override
    {
        log_.notify = hwnd;
        log_.message = message;
        return S_OK;
    }

private:
    GraphLog& log_;
};

class PlaySound : public Effects {
protected:
    void SetUp() override
    {
        Effects::SetUp();
        plat::SetMediaGraphFactory([this]() -> std::unique_ptr<plat::IMediaGraph> {
            if (log.failCreate) return nullptr;
            return std::make_unique<RecordingGraph>(log);
        });
    }
    void TearDown() override
    {
        plat::SetMediaGraphFactory({});
        Effects::TearDown();
    }
    // The graph's end of stream, as it reports it: an event and a posted notification.
    void Complete()
    {
        log.events.push_back(EC_COMPLETE);
        PostMessageW(log.notify, log.message, 0, 0);
        plat::ui::PumpMessages();
    }
    GraphLog log;
};

TEST_F(PlaySound, RendersOnceReplaysFromTheStartAndIdlesOnCompletion)
{
    CWndPlaySound sound;
    EXPECT_EQ(sound.GetState(), 0);
    ASSERT_TRUE(sound.Play(&parent, u"sound\\coin.wav"));
    ASSERT_NE(sound.GetSafeHwnd(), nullptr);
    EXPECT_EQ(sound.GetState(), CWndPlaySound::kStatePlaying);
    EXPECT_EQ(sound.GetParent()->GetSafeHwnd(), parent.GetSafeHwnd());
    EXPECT_FALSE(sound.IsWindowVisible());
    EXPECT_EQ(sound.GetWindowText(), u"ToolTip");
    EXPECT_EQ(log.notify, sound.GetSafeHwnd());
    EXPECT_EQ(log.renders, std::vector<std::u16string>{u"sound\\coin.wav"});
    EXPECT_EQ(log.positions, std::vector<double>{0.0});
    EXPECT_EQ(log.runs, 1);

    // Again while playing: no new render, back to the start.
    ASSERT_TRUE(sound.Play(&parent, u"sound\\coin.wav"));
    EXPECT_EQ(log.renders.size(), 1u);
    EXPECT_EQ(log.positions, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(log.runs, 2);
    plat::ui::PumpMessages();
    EXPECT_EQ(sound.GetState(), CWndPlaySound::kStatePlaying);  // no event: still playing

    Complete();
    EXPECT_EQ(sound.GetState(), CWndPlaySound::kStateIdle);

    ASSERT_TRUE(sound.Play(&parent, u"sound\\gift.wav"));
    EXPECT_EQ(log.renders, (std::vector<std::u16string>{u"sound\\coin.wav", u"sound\\gift.wav"}));
    Complete();
    EXPECT_EQ(sound.GetState(), CWndPlaySound::kStateIdle);
}

TEST_F(PlaySound, AFileThatDoesNotRenderLeavesItIdle)
{
    CWndPlaySound sound;
    log.failRender = true;
    EXPECT_FALSE(sound.Play(&parent, u"missing.wav"));
    EXPECT_EQ(sound.GetState(), CWndPlaySound::kStateIdle);
    EXPECT_EQ(log.runs, 0);
    log.failRender = false;
    EXPECT_TRUE(sound.Play(&parent, u"missing.wav"));  // not remembered: rendered now
    EXPECT_EQ(log.renders.size(), 1u);
}

TEST_F(PlaySound, WithoutAGraphNothingPlays)
{
    log.failCreate = true;
    CWndPlaySound sound;
    EXPECT_FALSE(sound.Play(&parent, u"coin.wav"));
    EXPECT_EQ(sound.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(sound.Play(nullptr, u"coin.wav"));
}

TEST_F(PlaySound, ClosingReleasesTheGraph)
{
    CWndPlaySound sound;
    ASSERT_TRUE(sound.Play(&parent, u"coin.wav"));
    sound.SendMessage(WM_CLOSE);
    EXPECT_EQ(sound.GetSafeHwnd(), nullptr);
    EXPECT_EQ(log.notify, nullptr);
    // Played again, the window and its graph are made anew, and the file is rendered again.
    ASSERT_TRUE(sound.Play(&parent, u"coin.wav"));
    EXPECT_EQ(log.notify, sound.GetSafeHwnd());
    EXPECT_EQ(log.renders.size(), 2u);
}

}  // namespace
