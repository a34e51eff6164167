// The skinned window base on real (offscreen) windows driven by real mouse input: creation at the
// background's size, the resize zones and drags, the size clamp, the shape, the background's
// painting, the private messages, and modal runs.
#include "skin_window_fixture.h"

#include "../draw/region_reference.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/skin_id_hook.h"
#include "skinui/skinkit/skin_draw.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QWindow>

#include <memory>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using namespace skinwin;
using SkinKit::CSkinBaseWnd;

// Windows made in one test with this id, such as an owner and its nested dialogs, are all built
// from the same skin section, so they share one size and one set of keys.
constexpr int kId = 2000;
// Posted by OnceRunning to carry a test's step into a running modal loop. It lies above WM_APP,
// the range left to applications, so no system message can be mistaken for it.
constexpr UINT WM_TEST_STEP = WM_APP + 1;

class SkinBaseWndTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        // The skin goes before the base teardown runs. Derived fixtures destroy their windows
        // before they call this, so their windows are gone by the time the skin is released.
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }

    // A skin with one window of width x height; `keys` go into its section.
    void LoadOneWindow(int width, int height, const std::vector<std::string>& keys, const QImage& picture = {})
    {
        // The four state bitmaps always come first and the caller's keys follow them. A given
        // picture replaces only t_n.bmp; the other three are still made at width x height, so a
        // picture should have that size too.
        std::vector<std::string> all = {"BkN=t_n.bmp", "BkH=t_h.bmp", "BkS=t_s.bmp", "BkD=t_d.bmp"};
        all.insert(all.end(), keys.begin(), keys.end());
        m_skin.Window("IDW_T", kId, all);
        const QImage n = picture.isNull() ? CoordinateImage(width, height, 10) : picture;
        m_skin.Image("t_n.bmp", n);
        m_skin.Image("t_h.bmp", CoordinateImage(width, height, 20));
        m_skin.Image("t_s.bmp", CoordinateImage(width, height, 30));
        m_skin.Image("t_d.bmp", CoordinateImage(width, height, 40));
        // A fatal assertion leaves only this helper, not the test that called it. After a failed
        // load the test goes on and fails again at its own window creation.
        ASSERT_EQ(m_skin.Load(), SkinKit::kSkinOk);
    }

    // Tests that need other sections fill this directly instead of using LoadOneWindow, and must
    // then call Load themselves before creating a window.
    TinySkin m_skin;
};

SIZE ClientSize(HWND hwnd)
{
    // A client rectangle starts at (0, 0), so right and bottom are the width and height. The
    // zeroed start makes a failed call read as 0 x 0.
    RECT r{};
    GetClientRect(hwnd, &r);
    return SIZE{r.right, r.bottom};
}

// ---- creation -------------------------------------------------------------------------------------

TEST_F(SkinBaseWndTest, EveryGeneratedWindowTakesItsBackgroundsSize)
{
    ASSERT_EQ(SkinKit::LoadSkinFile(GeneratedSkin()), SkinKit::kSkinOk);
    // The count is asserted first, because with an empty record list the loop below would check
    // nothing and still pass.
    ASSERT_EQ(SkinKit::GetWindowRecords().size(), 36u);
    for (const SkinKit::SkinWindowRecord& record : SkinKit::GetWindowRecords()) {
        const int id = SkinKit::GetResourceValue(record.ids);
        int width = 0;
        int height = 0;
        // The expected size comes from the bitmap file itself, not from the window under test. The
        // handle is deleted before the window is created, so the window cannot lean on it.
        HBITMAP bkN = SkinKit::LoadBitmapFile(SkinKit::GetSkinFolder() + record.bkN);
        ASSERT_EQ(SkinKit::GetBitmapSize(bkN, &width, &height), 0);
        DeleteObject(bkN);
        TestSkinWnd wnd(id);
        ASSERT_TRUE(wnd.Create(static_cast<UINT>(id), WS_POPUP, nullptr)) << id;
        const SIZE size = ClientSize(wnd.GetSafeHwnd());
        EXPECT_EQ(size.cx, width) << id;
        EXPECT_EQ(size.cy, height) << id;
        EXPECT_EQ(wnd.MinimumSize().cx, width);
        EXPECT_EQ(wnd.WindowRecord().ids, record.ids);
        // One control per section of the types this library makes.
        std::size_t sections = 0;
        for (const auto& entry : record.controls) {
            // An entry matches at most one of these keywords, so it adds 0 or 1. Sections with
            // other keywords are left out of the expected number of layout records.
            for (const char16_t* k :
                 {u"PUSHBUTTON", u"CHECK", u"RADIO", u"STATIC", u"EDIT", u"COMBOBOX", u"SLIDER", u"SLIDEREX", u"SPIN",
                  u"PROGRESS", u"HOTKEY", u"IPADDRESS", u"SCROLLBAREX", u"LISTCTRL"})
                sections += entry->keyword == k;
        }
        EXPECT_EQ(wnd.LayoutRecords().size(), sections) << id;
        for (const SkinKit::SkinLayoutRecord& item : wnd.LayoutRecords()) EXPECT_TRUE(IsWindow(item.Window()));
        EXPECT_EQ(wnd.GetSkinWindowID(), id);
        wnd.DestroyWindow();
    }
}

TEST_F(SkinBaseWndTest, ASecondWindowOfTheSameClassIsCreatedToo)
{
    LoadOneWindow(60, 40, {});
    TestSkinWnd a(kId);
    TestSkinWnd b(kId);
    ASSERT_TRUE(a.Create(kId, WS_POPUP, nullptr));
    ASSERT_TRUE(b.Create(kId, WS_POPUP, nullptr)) << "the class registered by the first window serves the second";
}

// Tools that list the program's windows (the inspection channel) read a skinned window's id
// through the window layer; its controls and other windows have none.
TEST_F(SkinBaseWndTest, TheWindowLayerReadsTheSkinWindowId)
{
    LoadOneWindow(60, 40, {});
    TestSkinWnd wnd(kId);
    ASSERT_TRUE(wnd.Create(kId, WS_POPUP, nullptr));
    // The handle is kept apart from the window object so that it can still be queried after
    // DestroyWindow, when the id must read 0 again.
    const HWND hwnd = wnd.GetSafeHwnd();
    EXPECT_EQ(plat::ui::SkinIdOf(hwnd), kId);
    // A child window is destroyed together with its parent, so this one needs no DestroyWindow of
    // its own.
    HWND plain = CreateWindowExW(0, u"Static", u"plain", WS_CHILD, 0, 0, 5, 5, hwnd, nullptr, nullptr, nullptr);
    EXPECT_EQ(plat::ui::SkinIdOf(plain), 0);
    wnd.DestroyWindow();
    EXPECT_EQ(plat::ui::SkinIdOf(hwnd), 0);
}

TEST_F(SkinBaseWndTest, WithoutAWindowSectionOrBkNNothingIsCreated)
{
    // Four ways to fail: 2001 has a section without BkN, 2002 names a file that starts like a
    // bitmap but is none, 2003 has an id but no section, and 4711 is not defined at all.
    m_skin.Window("IDW_NOBKN", 2001, {"BkH=x.bmp"});
    m_skin.Window("IDW_BADBKN", 2002, {"BkN=corrupt.bmp"});
    m_skin.Raw("corrupt.bmp", "BM this is not a bitmap");
    m_skin.Define("IDW_NOSECTION", 2003);
    // Loading succeeds in spite of the bad entries; they show only when a window is created from
    // them.
    ASSERT_EQ(m_skin.Load(), SkinKit::kSkinOk);
    for (int id : {2001, 2002, 2003, 4711}) {
        TestSkinWnd wnd(id);
        EXPECT_FALSE(wnd.Create(static_cast<UINT>(id), WS_POPUP, nullptr)) << id;
        EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
        // A fresh object is used, so the failed Create above cannot influence how DoModal fails.
        TestSkinWnd modal(id);
        EXPECT_EQ(modal.DoModal(), -1) << "no loop runs for a window that was not made";
    }
}

TEST_F(SkinBaseWndTest, TheWindowClassCreationHandlerRunsAfterTheSkin)
{
    LoadOneWindow(60, 40, {});
    TestSkinWnd wnd(kId);
    SIZE seen{};
    // The handler must be set before Create, because it runs during that call. It records the
    // client size to show that the background's size is already in place by then.
    wnd.onCreate = [&](TestSkinWnd* w) { seen = ClientSize(w->GetSafeHwnd()); };
    ASSERT_TRUE(wnd.Create(kId, WS_POPUP, nullptr));
    EXPECT_EQ(seen.cx, 60);
    EXPECT_EQ(seen.cy, 40);
}

// ---- private messages -----------------------------------------------------------------------------

// A window class whose own handling answers every resize-point query with 99 + wParam: the
// skinned base answers the two coordinates from its record and passes every other query's
// answer on.
class AnsweringSkinWnd : public TestSkinWnd {
public:
    using TestSkinWnd::TestSkinWnd;
    // The sum tells the two sources apart. Queries 3 and 0 give 102 and 99 from here, while query
    // 1 would give 100 here, so reading 20 proves that the base answered from its record.
    LRESULT OnResizingPoint(WPARAM w, LPARAM) { return static_cast<LRESULT>(99 + w); }
    DECLARE_MESSAGE_MAP()
};
// Naming TestSkinWnd as the base map sends every message without an entry here on to that class.
BEGIN_MESSAGE_MAP(AnsweringSkinWnd, TestSkinWnd)
ON_MESSAGE(SkinKit::WM_GET_RESIZING_POINT, OnResizingPoint)
END_MESSAGE_MAP()

TEST_F(SkinBaseWndTest, ResizePointQueries)
{
    LoadOneWindow(60, 40, {"IsResizing=1", "ResizingPtX=20", "ResizingPtY=30"});
    AnsweringSkinWnd wnd(kId);
    ASSERT_TRUE(wnd.Create(kId, WS_POPUP, nullptr));
    EXPECT_EQ(wnd.SendMessage(SkinKit::WM_GET_RESIZING_POINT, 1), 20);
    EXPECT_EQ(wnd.SendMessage(SkinKit::WM_GET_RESIZING_POINT, 2), 30);
    EXPECT_EQ(wnd.SendMessage(SkinKit::WM_GET_RESIZING_POINT, 3), 102) << "the class's own answer";
    EXPECT_EQ(wnd.SendMessage(SkinKit::WM_GET_RESIZING_POINT, 0), 99) << "the class's own answer";
    struct Case {
        RECT r;
        LRESULT crosses;
    };
    // Crossing is judged on each axis alone, with both edges included. The first rectangle spans y
    // 0 to 5, far above the point's y of 30, and still crosses because its left edge is at x 20.
    const Case cases[] = {
        {{20, 0, 25, 5}, 1},   // left equals the point's x
        {{10, 0, 20, 5}, 1},   // right equals it
        {{0, 30, 5, 35}, 1},   // top equals the point's y
        {{0, 25, 5, 30}, 1},   // bottom equals it
        {{21, 0, 25, 29}, 0},  // right of and above the point
        {{0, 31, 19, 35}, 0},  // left of and below it
    };
    for (const Case& c : cases) {
        // The message carries the rectangle's address, so it must stay alive during the call.
        // SendMessage returns only after the message is handled, which makes a local copy enough.
        RECT r = c.r;
        EXPECT_EQ(wnd.SendMessage(SkinKit::WM_RECT_CROSSES_RESIZING_POINT, reinterpret_cast<WPARAM>(&r)), c.crosses)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // A null rectangle pointer is answered with 0, as a rectangle that does not cross.
    EXPECT_EQ(wnd.SendMessage(SkinKit::WM_RECT_CROSSES_RESIZING_POINT, 0), 0);
    EXPECT_EQ(wnd.SendMessage(SkinKit::WM_CAN_MOVE_CHILD), 1);
    // A nonzero answer tells the system that the background needs no further erasing.
    EXPECT_EQ(wnd.SendMessage(WM_ERASEBKGND), 1);
}

// ---- zones and drags --------------------------------------------------------------------------------

class SkinDragTest : public SkinBaseWndTest {
protected:
    void SetUp() override
    {
        SkinBaseWndTest::SetUp();
        // The resize point is the middle of the 200 x 100 background, and that size is also the
        // smallest the window can take, so drags that should change the size have to enlarge it.
        LoadOneWindow(200, 100, {"IsResizing=1", "ResizingPtX=100", "ResizingPtY=50"});
        ASSERT_TRUE(m_wnd.Create(kId, WS_POPUP | WS_VISIBLE, nullptr));
        // SWP_NOSIZE makes the two zero sizes ignored. Moving away from the screen's corner leaves
        // room for drags to the left and upwards.
        m_wnd.SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Messages left over from creating and moving the window are handled here, so they cannot
        // mix with a test's mouse input.
        plat::ui::PumpMessages();
    }
    void TearDown() override
    {
        // The window has to go while its skin is still loaded, since the base teardown releases
        // the skin.
        m_wnd.DestroyWindow();
        SkinBaseWndTest::TearDown();
    }
    HWND Hwnd() const { return m_wnd.GetSafeHwnd(); }
    // Press at a client point, move by (dx, dy), release there.
    void Drag(POINT client, int dx, int dy)
    {
        // All later points are derived in screen coordinates. A drag of the left or top edge moves
        // the client origin, so converting a client point again in mid-drag would give a different
        // place.
        const POINT start = ScreenOf(Hwnd(), client);
        const POINT end{start.x + dx, start.y + dy};
        LeftPress(Hwnd(), start);
        // The stop halfway makes the window handle two moves in one drag, so an offset wrongly
        // added up from move to move would show in the final rectangle.
        MouseMoveTo(Hwnd(), POINT{start.x + dx / 2, start.y + dy / 2}, true);
        MouseMoveTo(Hwnd(), end, true);
        LeftRelease(Hwnd(), end);
        plat::ui::PumpMessages();
    }

    // Only the id is set here; the window itself is created in SetUp, after the skin has been
    // loaded.
    TestSkinWnd m_wnd{kId};
};

TEST_F(SkinDragTest, ZoneTable)
{
    struct Case {
        POINT p;
        int zone;
        const char16_t* cursor;
    };
    // The points are for a 200 x 100 client area. The bottom-right zone reaches further in than
    // the other corners: (190, 90) is 10 pixels from both edges and still inside it, while (4, 1)
    // has already left the top-left zone.
    const Case cases[] = {
        {{1, 1}, SkinKit::kZoneTopLeft, IDC_SIZENWSE},
        {{10, 1}, SkinKit::kZoneTop, IDC_SIZENS},
        {{197, 1}, SkinKit::kZoneTopRight, IDC_SIZENESW},
        {{198, 50}, SkinKit::kZoneRight, IDC_SIZEWE},
        {{190, 90}, SkinKit::kZoneBottomRight, IDC_SIZENWSE},
        {{50, 98}, SkinKit::kZoneBottom, IDC_SIZENS},
        {{1, 98}, SkinKit::kZoneBottomLeft, IDC_SIZENESW},
        {{1, 50}, SkinKit::kZoneLeft, IDC_SIZEWE},
        {{100, 50}, SkinKit::kZoneNone, IDC_ARROW},
        // The gaps between the zones.
        {{4, 1}, SkinKit::kZoneNone, IDC_ARROW},
        {{195, 1}, SkinKit::kZoneNone, IDC_ARROW},
        {{198, 83}, SkinKit::kZoneNone, IDC_ARROW},
    };
    for (const Case& c : cases) {
        // Starting from null means that a matching cursor must have been set by ZoneAt.
        HCURSOR cursor = nullptr;
        EXPECT_EQ(m_wnd.ZoneAt(c.p, &cursor), c.zone) << c.p.x << "," << c.p.y;
        EXPECT_EQ(cursor, LoadCursorW(nullptr, c.cursor)) << c.p.x << "," << c.p.y;
        // The pointer over the point shows the zone's cursor.
        MouseMoveTo(Hwnd(), ScreenOf(Hwnd(), c.p));
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.p.x << "," << c.p.y;
    }
    ShowWindow(Hwnd(), SW_MAXIMIZE);
    // This starts as a real cursor, so the null expected below shows that ZoneAt cleared it and
    // did not merely leave it alone.
    HCURSOR cursor = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_EQ(m_wnd.ZoneAt(POINT{1, 1}, &cursor), SkinKit::kZoneNone);
    EXPECT_EQ(cursor, nullptr) << "a maximised window shows no resize cursor";
    // A hand is set first so that the cursor is known before the move. The check after it only
    // asks that the diagonal resize cursor does not appear.
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    MouseMoveTo(Hwnd(), ScreenOf(Hwnd(), POINT{1, 1}));
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_SIZENWSE));
}

TEST_F(SkinDragTest, DragTable)
{
    // The window at (300, 200), 200 x 100: l 300, t 200, r 500, b 300.
    struct Case {
        POINT press;
        int dx;
        int dy;
        RECT expected;
    };
    // Most rows also move along an axis their zone does not size. The first goes 7 down while
    // holding the left edge, and only left changes, from 300 to 280; top and bottom stay at 200
    // and 300.
    const Case cases[] = {
        {{1, 50}, -20, 7, {280, 200, 500, 300}},    // 10 left
        {{198, 50}, 30, 7, {300, 200, 530, 300}},   // 11 right
        {{50, 1}, 5, -10, {300, 190, 500, 300}},    // 12 top
        {{1, 1}, -20, -10, {280, 190, 500, 300}},   // 13 top left
        {{197, 1}, 20, -10, {300, 190, 520, 300}},  // 14 top right
        {{50, 98}, 5, 15, {300, 200, 500, 315}},    // 15 bottom
        {{1, 98}, -20, 15, {280, 200, 500, 315}},   // 16 bottom left
        {{190, 90}, 20, 15, {300, 200, 520, 315}},  // 17 bottom right
        {{100, 50}, 20, 15, {300, 200, 500, 300}},  // no zone: nothing
    };
    for (const Case& c : cases) {
        // The previous row left the window moved or enlarged, and both the press points and the
        // expected rectangles assume this start.
        m_wnd.SetWindowPos(nullptr, 300, 200, 200, 100, SWP_NOZORDER);
        Drag(c.press, c.dx, c.dy);
        const RECT r = WindowRectOf(Hwnd());
        EXPECT_EQ(r.left, c.expected.left) << c.press.x << "," << c.press.y;
        EXPECT_EQ(r.top, c.expected.top) << c.press.x << "," << c.press.y;
        EXPECT_EQ(r.right, c.expected.right) << c.press.x << "," << c.press.y;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.press.x << "," << c.press.y;
        // A finished drag must have given the mouse capture back.
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(SkinDragTest, ALeftOrTopEdgeStopsAtTheMinimumWithTheOppositeEdgeInPlace)
{
    // Shrinking by the left, top or top-left edge past the bitmap's size: the size stops at the
    // minimum and the right and bottom edges stay (the window does not walk across the screen).
    struct Case {
        POINT press;
        int dx;
        int dy;
    };
    // Without the clamp the first row would put the left edge at 360 and leave a width of 140.
    // With it the window stays at 300 to 500, as 200 is the minimum width.
    const Case cases[] = {
        {{1, 50}, 60, 0}, {{50, 1}, 0, 40}, {{1, 1}, 60, 40}, {{1, 98}, 60, -40}, {{197, 1}, -60, 40}};
    for (const Case& c : cases) {
        m_wnd.SetWindowPos(nullptr, 300, 200, 200, 100, SWP_NOZORDER);
        Drag(c.press, c.dx, c.dy);
        const RECT r = WindowRectOf(Hwnd());
        EXPECT_EQ(r.right - r.left, 200) << c.press.x << "," << c.press.y;
        EXPECT_EQ(r.bottom - r.top, 100) << c.press.x << "," << c.press.y;
        // The size checks alone would also pass for a window that kept 200 x 100 but was pushed
        // along by the pointer; the position checks rule that out.
        EXPECT_EQ(r.left, 300) << c.press.x << "," << c.press.y;
        EXPECT_EQ(r.top, 200) << c.press.x << "," << c.press.y;
    }
}

TEST_F(SkinDragTest, NothingStartsWithDragResizeOffOrForAFixedSection)
{
    m_wnd.EnableDragResize(FALSE);
    // The press point lies in the right zone, where the same drag would otherwise widen the window
    // to 230.
    Drag(POINT{198, 50}, 30, 0);
    RECT r = WindowRectOf(Hwnd());
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(GetCapture(), nullptr);
    // A press one pixel inside the border starts nothing either.
    LeftPress(Hwnd(), ScreenOf(Hwnd(), POINT{1, 50}));
    // Capture is read while the button is still down, since after the release it would be null
    // whether or not a drag had begun.
    EXPECT_EQ(GetCapture(), nullptr);
    LeftRelease(Hwnd(), ScreenOf(Hwnd(), POINT{1, 50}));
}

TEST_F(SkinDragTest, SizeClampBetweenTheBitmapAndTheWorkArea)
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A request for 50 x 20 is raised to the background's 200 x 100. Plain SetWindowPos calls are
    // clamped as well, not just mouse drags.
    m_wnd.SetWindowPos(nullptr, 0, 0, 50, 20, SWP_NOZORDER);
    EXPECT_EQ(ClientSize(Hwnd()).cx, 200);
    EXPECT_EQ(ClientSize(Hwnd()).cy, 100);
    m_wnd.SetWindowPos(nullptr, 0, 0, 100000, 100000, SWP_NOZORDER);
    EXPECT_EQ(ClientSize(Hwnd()).cx, work.right - work.left);
    EXPECT_EQ(ClientSize(Hwnd()).cy, work.bottom - work.top);
    // The grip dragged past the work area stops there.
    m_wnd.SetWindowPos(nullptr, 0, 0, 200, 100, SWP_NOZORDER);
    Drag(POINT{190, 90}, 5000, 5000);
    EXPECT_EQ(ClientSize(Hwnd()).cx, work.right - work.left);
    // A window class may set both limits.
    m_wnd.hook = [](UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_GETMINMAXINFO) return false;
        // The limits are written into the structure that the message's lParam points to. The upper
        // limit is taken from ptMaxSize, so a request for 10 x 10 ends at 250 x 120 and one for
        // 1000 x 1000 at 300 x 150.
        auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
        mmi->ptMinTrackSize = POINT{250, 120};
        mmi->ptMaxSize = POINT{300, 150};
        *r = 0;
        return true;
    };
    m_wnd.SetWindowPos(nullptr, 0, 0, 10, 10, SWP_NOZORDER);
    EXPECT_EQ(ClientSize(Hwnd()).cx, 250);
    EXPECT_EQ(ClientSize(Hwnd()).cy, 120);
    m_wnd.SetWindowPos(nullptr, 0, 0, 1000, 1000, SWP_NOZORDER);
    EXPECT_EQ(ClientSize(Hwnd()).cx, 300);
    EXPECT_EQ(ClientSize(Hwnd()).cy, 150);
    m_wnd.hook = nullptr;
}

// ---- shape and painting ---------------------------------------------------------------------------

// The background stretched to width x height through the point by repeating its row and column,
// computed pixel by pixel here.
QImage Stretched(const QImage& source, int px, int py, int width, int height)
{
    QImage out(width, height, QImage::Format_RGB32);
    // The extra width and height go entirely into the repeated column and row. The target must not
    // be smaller than the source; at equal size both are 0 and the result is the source itself.
    const int dw = width - source.width();
    const int dh = height - source.height();
    for (int y = 0; y < height; ++y) {
        // With a source 30 high, py 10 and height 45, dh is 15. Rows 0 to 9 are copied as they
        // are, rows 10 to 25 all repeat row 10, and rows 26 to 44 take source rows 11 to 29.
        const int sy = y < py ? y : (y <= py + dh ? py : y - dh);
        for (int x = 0; x < width; ++x) {
            const int sx = x < px ? x : (x <= px + dw ? px : x - dw);
            out.setPixel(x, y, source.pixel(sx, sy));
        }
    }
    return out;
}

QRegion OpaqueRegion(const QImage& picture)
{
    // The mask marks the magenta pixels, but the region is made of the others, because the marked
    // pixels come out white and QRegion takes the black ones. Changing the mask mode would turn
    // the expected shape inside out.
    return QRegion(QBitmap::fromImage(picture.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskInColor)));
}

// 12 x 8 with magenta corners and a magenta pixel at the resize point (6, 4).
QImage ShapedPicture()
{
    QImage image = CoordinateImage(12, 8, 50);
    const QRgb m = qRgb(255, 0, 255);
    // Pixels in the point's row and column grow with the window. At 30 x 19 the one at (6, 4)
    // becomes a hole 19 wide and 12 high, (6, 1) a run from x 6 to 24, and (3, 4) a run from y 4
    // to 15.
    for (const QPoint& p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(11, 0), QPoint(10, 0), QPoint(11, 1),
                            QPoint(0, 7), QPoint(0, 6), QPoint(1, 7), QPoint(11, 7), QPoint(10, 7), QPoint(11, 6),
                            QPoint(6, 4), QPoint(3, 4), QPoint(6, 1)}) {
        image.setPixel(p, m);
    }
    return image;
}

TEST_F(SkinBaseWndTest, RegionFromTheBackgroundAtDesignSizeAndEnlarged)
{
    const QImage picture = ShapedPicture();
    LoadOneWindow(12, 8, {"IsUseMaskColor=1", "IsResizing=1", "ResizingPtX=6", "ResizingPtY=4"}, picture);
    TestSkinWnd wnd(kId);
    ASSERT_TRUE(wnd.Create(kId, WS_POPUP, nullptr));
    EXPECT_TRUE(wnd.GetExStyle() & WS_EX_LAYERED) << "a colour key by default";
    // With the colour key off, the shape is held as a window region, which is what GetWindowRgn
    // reads in the loop below.
    EXPECT_EQ(wnd.EnableLayeredColorKey(FALSE), 0);
    EXPECT_FALSE(wnd.GetExStyle() & WS_EX_LAYERED);
    for (const SIZE size : {SIZE{12, 8}, SIZE{30, 19}}) {
        wnd.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        // GetWindowRgn copies into a region that already exists, so an empty one is made first and
        // deleted by the test afterwards.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(wnd.GetSafeHwnd(), region), RGN_ERROR);
        const QRegion expected = OpaqueRegion(Stretched(picture, 6, 4, size.cx, size.cy));
        drawtest::ExpectSameRegion(region, expected, size.cx, size.cy, "size " + std::to_string(size.cx));
        DeleteObject(region);
    }
    // Back to the colour key: the layer's shape follows what the window paints.
    EXPECT_EQ(wnd.EnableLayeredColorKey(TRUE), 0);
    wnd.ShowWindow(SW_SHOW);
    wnd.SetWindowPos(nullptr, 0, 0, 20, 10, SWP_NOMOVE | SWP_NOZORDER);
    // The picture is not used. The call is here because it makes the window paint, and the layer's
    // shape comes from what was painted.
    WindowPicture(wnd.GetSafeHwnd());
    const QRegion shape = plat::ui::WindowShape(wnd.GetSafeHwnd());
    EXPECT_EQ(shape, OpaqueRegion(Stretched(picture, 6, 4, 20, 10)));
}

TEST_F(SkinBaseWndTest, ASectionWithoutMaskColourKeepsItsRectangle)
{
    LoadOneWindow(30, 20, {});
    TestSkinWnd wnd(kId);
    ASSERT_TRUE(wnd.Create(kId, WS_POPUP | WS_VISIBLE, nullptr));
    // Without a mask colour there is nothing to key on, so switching either way is refused with -1
    // and the layered style stays off.
    EXPECT_EQ(wnd.EnableLayeredColorKey(FALSE), -1);
    EXPECT_EQ(wnd.EnableLayeredColorKey(TRUE), -1);
    EXPECT_FALSE(wnd.GetExStyle() & WS_EX_LAYERED);
    WindowPicture(wnd.GetSafeHwnd());
    EXPECT_TRUE(plat::ui::WindowShape(wnd.GetSafeHwnd()).isEmpty()) << "no shape at all";
}

TEST_F(SkinBaseWndTest, BackgroundPaintedStretchedThroughTheResizePoint)
{
    const QImage picture = CoordinateImage(40, 30, 77);
    LoadOneWindow(40, 30, {"IsResizing=1", "ResizingPtX=15", "ResizingPtY=10"}, picture);
    TestSkinWnd wnd(kId);
    ASSERT_TRUE(wnd.Create(kId, WS_POPUP | WS_VISIBLE, nullptr));
    EXPECT_EQ(WindowPicture(wnd.GetSafeHwnd()), picture);
    wnd.SetWindowPos(nullptr, 0, 0, 90, 45, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(WindowPicture(wnd.GetSafeHwnd()), Stretched(picture, 15, 10, 90, 45));
}

TEST_F(SkinBaseWndTest, AFixedSectionPaintsItsBackgroundAsItIs)
{
    m_skin.Window("IDW_T", kId, {"BkN=t_n.bmp", "BkNo=t_no.bmp"});
    // Both pictures are 30 x 20, so the size cannot show which one was used. The flat colour
    // differs from the coordinate picture, so only the painted pixels decide.
    m_skin.Image("t_n.bmp", FilledImage(30, 20, qRgb(1, 2, 3)));
    m_skin.Image("t_no.bmp", CoordinateImage(30, 20, 9));
    ASSERT_EQ(m_skin.Load(), SkinKit::kSkinOk);
    TestSkinWnd wnd(kId);
    ASSERT_TRUE(wnd.Create(kId, WS_POPUP | WS_VISIBLE, nullptr));
    EXPECT_EQ(WindowPicture(wnd.GetSafeHwnd()), CoordinateImage(30, 20, 9)) << "BkNo is the background";
}

// ---- modal runs -------------------------------------------------------------------------------------

class SkinModalTest : public SkinBaseWndTest {
protected:
    void SetUp() override
    {
        SkinBaseWndTest::SetUp();
        LoadOneWindow(80, 50, {});
        ASSERT_TRUE(m_owner.Create(kId, WS_POPUP | WS_VISIBLE, nullptr));
        // The owner is made active up front because the tests check that activation comes back to
        // it when a run ends.
        SetActiveWindow(m_owner.GetSafeHwnd());
    }
    void TearDown() override
    {
        m_owner.DestroyWindow();
        SkinBaseWndTest::TearDown();
    }
    // A dialog that, once its loop has shown it, calls `step` (inside the run).
    static void OnceRunning(TestSkinWnd& dialog, std::function<void(TestSkinWnd*)> step)
    {
        // The hook holds its own copy of the step but only a reference to the dialog, which is
        // sound as the hook is stored in that dialog. Locals that the step captures must live
        // until DoModal returns.
        dialog.hook = [&dialog, step](UINT m, WPARAM w, LPARAM, LRESULT* r) {
            // The step is posted, not called, so it runs from the modal loop after the show
            // message has been dealt with. A nonzero wParam means shown, so hiding the window does
            // not start the step again.
            if (m == WM_SHOWWINDOW && w) dialog.PostMessage(WM_TEST_STEP);
            if (m != WM_TEST_STEP) return false;
            // The step has to end the run, by EndDialog or the close command; otherwise the loop
            // goes on and DoModal does not return.
            step(&dialog);
            *r = 0;
            return true;
        };
    }

    TestSkinWnd m_owner{kId};
};

TEST_F(SkinModalTest, EndDialogEndsTheRunWithItsResult)
{
    TestSkinWnd dialog(kId, &m_owner);
    // Both flags start at the opposite of what is expected, so a step that never ran would fail
    // the checks below.
    bool ownerEnabledDuring = true;
    bool modalDuring = false;
    OnceRunning(dialog, [&](TestSkinWnd* w) {
        ownerEnabledDuring = IsWindowEnabled(m_owner.GetSafeHwnd()) != FALSE;
        modalDuring = w->IsModal() && plat::ui::ModalDepth() == 1;
        EXPECT_EQ(GetParent(w->GetSafeHwnd()), m_owner.GetSafeHwnd()) << "owned by the parent's window";
        w->EndDialog(7);
    });
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(modalDuring);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr) << "the run's window is destroyed";
    EXPECT_TRUE(IsWindowEnabled(m_owner.GetSafeHwnd()));
    EXPECT_EQ(GetActiveWindow(), m_owner.GetSafeHwnd());
    EXPECT_EQ(plat::ui::ModelessDisabledDepth(), 0);
}

// What the window manager learns of a run's window: a dialog, transient for its owner's window
// and modal for it, titled with the program's name (or the name the window class gives it);
// afterwards the owner takes input again.
TEST_F(SkinModalTest, TheRunsWindowIsAModalDialogOfItsOwnerWithAReadableTitle)
{
    struct Case {
        const char* what;
        const char16_t* ownName;  // what the class's creation handler names its window, or null
        std::u16string title;
    };
    const std::u16string program = plat::ui::ApplicationName();
    for (const Case& c : {Case{"untitled", nullptr, program}, Case{"named by its class", u"个人设置", u"个人设置"}}) {
        SCOPED_TRACE(c.what);
        TestSkinWnd dialog(kId, &m_owner);
        // The handler keeps a reference to the loop's case, which is fine because it runs inside
        // DoModal in the same iteration.
        if (c.ownName) dialog.onCreate = [&](TestSkinWnd* w) { w->SetWindowText(c.ownName); };
        std::u16string text;
        QString shownTitle;
        Qt::WindowType type = Qt::Widget;
        Qt::WindowModality modality = Qt::NonModal;
        const QWindow* transientFor = nullptr;
        OnceRunning(dialog, [&](TestSkinWnd* w) {
            char16_t buffer[64] = {};
            GetWindowTextW(w->GetSafeHwnd(), buffer, 64);
            text = buffer;
            const QWidget* widget = plat::ui::WidgetForWindow(w->GetSafeHwnd());
            shownTitle = widget->windowTitle();
            type = widget->windowType();
            modality = widget->windowModality();
            // A widget has no window handle until its native window exists, so null is checked
            // first. The values are copied out because the dialog's window is gone once DoModal
            // returns.
            transientFor = widget->windowHandle() ? widget->windowHandle()->transientParent() : nullptr;
            w->EndDialog(1);
        });
        EXPECT_EQ(dialog.DoModal(), 1);
        EXPECT_EQ(text, c.title);
        EXPECT_EQ(shownTitle.toStdU16String(), c.title);
        EXPECT_EQ(type, Qt::Dialog);
        EXPECT_EQ(modality, Qt::WindowModal);
        ASSERT_NE(transientFor, nullptr);
        EXPECT_EQ(transientFor, plat::ui::WidgetForWindow(m_owner.GetSafeHwnd())->windowHandle());
    }
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr) << "no window stays modal after the runs";
}

TEST_F(SkinModalTest, TheSystemCloseEndsTheRunWithCancel)
{
    TestSkinWnd dialog(kId, &m_owner);
    // The test does not call EndDialog itself; the close command alone has to end the loop and
    // supply IDCANCEL.
    OnceRunning(dialog, [](TestSkinWnd* w) { w->SendMessage(WM_SYSCOMMAND, SC_CLOSE); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(m_owner.GetSafeHwnd()));
    EXPECT_EQ(GetActiveWindow(), m_owner.GetSafeHwnd());
}

TEST_F(SkinModalTest, ARunInsideARun)
{
    TestSkinWnd outer(kId, &m_owner);
    int innerResult = 0;
    bool outerEnabledDuringInner = true;
    bool outerEnabledAfterInner = false;
    OnceRunning(outer, [&](TestSkinWnd* o) {
        // The inner dialog is created inside the outer one's step with the outer dialog as its
        // parent, so its loop runs nested within the outer loop's message handling.
        TestSkinWnd inner(kId, o);
        OnceRunning(inner, [&](TestSkinWnd* i) {
            outerEnabledDuringInner = IsWindowEnabled(o->GetSafeHwnd()) != FALSE;
            EXPECT_EQ(plat::ui::ModalDepth(), 2);
            i->EndDialog(5);
        });
        // This returns only after the inner step has ended its run. The outer dialog must then be
        // enabled and active again while the first owner stays disabled.
        innerResult = inner.DoModal();
        outerEnabledAfterInner = IsWindowEnabled(o->GetSafeHwnd()) != FALSE;
        EXPECT_FALSE(IsWindowEnabled(m_owner.GetSafeHwnd())) << "the outer run still holds its owner";
        EXPECT_EQ(GetActiveWindow(), o->GetSafeHwnd());
        o->EndDialog(IDOK);
    });
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(innerResult, 5);
    EXPECT_FALSE(outerEnabledDuringInner);
    EXPECT_TRUE(outerEnabledAfterInner);
    EXPECT_TRUE(IsWindowEnabled(m_owner.GetSafeHwnd()));
    EXPECT_EQ(GetActiveWindow(), m_owner.GetSafeHwnd());
}

TEST_F(SkinModalTest, AModalWindowIsCentredOnItsOwnerAndShown)
{
    // The owner is enlarged from 80 x 50, because centring on a window of equal size would look
    // the same as simply copying its position.
    m_owner.SetWindowPos(nullptr, 100, 100, 300, 200, SWP_NOZORDER);
    TestSkinWnd dialog(kId, &m_owner);
    RECT seen{};
    bool visible = false;
    bool active = false;
    OnceRunning(dialog, [&](TestSkinWnd* w) {
        // Position, visibility and activation are read inside the run, as the window no longer
        // exists after DoModal.
        seen = WindowRectOf(w->GetSafeHwnd());
        visible = IsWindowVisible(w->GetSafeHwnd()) != FALSE;
        active = GetActiveWindow() == w->GetSafeHwnd();
        w->EndDialog(1);
    });
    dialog.DoModal();
    EXPECT_TRUE(visible) << "the loop shows the window at its first idle moment";
    EXPECT_TRUE(active);
    EXPECT_EQ(seen.right - seen.left, 80);
    // The dialog keeps its 80 x 50, so the left edge is 100 + 220 / 2 = 210 and the top is 100 +
    // 150 / 2 = 175.
    EXPECT_EQ(seen.left, 100 + (300 - 80) / 2);
    EXPECT_EQ(seen.top, 100 + (200 - 50) / 2);
}

}  // namespace
