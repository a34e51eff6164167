// The skinned spin, progress bar, hot key and IP address fields on real offscreen windows with real
// input: the spin's pushed half while the up-down counts, the progress bar's fill as a percentage
// against a reference drawn with the same text routine (positions past either end, a step past the
// end of the int range, a vertical bar, the frame), the hot key's picture under its text, the IP
// address fields' parts of the picture and their release; every control with no, tiny and huge
// pictures at tiny sizes. Then the creators through tiny skins:
// the styles read back from the windows, the resize-point notice, the images of every image mode,
// the progress bar's pictures and fonts, and the gallery window that gives everything back.
#include "skin_window_fixture.h"

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/ui/framework_controls.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_hot_key_ctrl.h"
#include "skinui/skinkit/skin_ip_address_ctrl.h"
#include "skinui/skinkit/skin_messages.h"
#include "skinui/skinkit/skin_progress_ctrl.h"
#include "skinui/skinkit/skin_slider_ctrl.h"
#include "skinui/skinkit/skin_slider_ctrl_ex.h"
#include "skinui/skinkit/skin_spin_button_ctrl.h"

#include <QTest>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The font library keeps the fallback fonts it matched for the gallery's Chinese captions until the
// process ends; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using namespace skinwin;
using namespace SkinKit;

HBITMAP Picture(int width, int height, const std::function<COLORREF(int, int)>& colour)
{
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, colour(x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// Pixel (x, y) holds x in red, y in green and `blue`: every pixel tells where it came from.
COLORREF Coordinate(int x, int y, int blue) { return RGB(x & 0xFF, y & 0xFF, blue); }
QRgb Q(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The whole window as it shows, frame included.
QImage WholeWindow(HWND h)
{
    WindowPicture(h);
    return plat::ui::WidgetForWindow(h)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// No channel of `shown` above `under`'s: text drawn over a picture only darkens it.
bool NoLighter(QRgb shown, QRgb under)
{
    return qRed(shown) <= qRed(under) && qGreen(shown) <= qGreen(under) && qBlue(shown) <= qBlue(under);
}

// A top-level window that logs what its children tell it.
class Owner : public CWnd {
public:
    std::vector<MSG> heard;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_VSCROLL || message == WM_HSCROLL || message == WM_COMMAND) {
            heard.push_back(MSG{m_hWnd, message, wParam, lParam, 0, {0, 0}});
        } else if (message == WM_NOTIFY) {
            heard.push_back(MSG{m_hWnd, message, reinterpret_cast<NMHDR*>(lParam)->code, lParam, 0, {0, 0}});
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int Count(UINT message, WPARAM code) const
    {
        int n = 0;
        for (const MSG& m : heard) n += m.message == message && (message != WM_NOTIFY || m.wParam == code);
        return n;
    }
};

class SmallControlsTest : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, 0));
    }
    void TearDown() override
    {
        m_spin.reset();
        m_progress.reset();
        m_hotKey.reset();
        m_address.reset();
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
        LeakCheckedTest::TearDown();
    }
    POINT At(HWND h, int x, int y) const { return ScreenOf(h, POINT{x, y}); }

    Owner m_owner;
    std::unique_ptr<CSkinSpinButtonCtrl> m_spin;
    std::unique_ptr<CSkinProgressCtrl> m_progress;
    std::unique_ptr<CSkinHotKeyCtrl> m_hotKey;
    std::unique_ptr<CSkinIPAddressCtrl> m_address;
};

// ---- the spin -----------------------------------------------------------------------------------

// Each picture: the first arrow (top) in one colour, the second (bottom) in another.
constexpr COLORREF kFirst[4] = {RGB(200, 0, 0), RGB(230, 80, 80), RGB(120, 0, 0), RGB(90, 90, 90)};
constexpr COLORREF kSecond[4] = {RGB(0, 0, 200), RGB(80, 80, 230), RGB(0, 0, 120), RGB(100, 100, 100)};

TEST_F(SmallControlsTest, TheSpinsSecondArrowShowsPushedWhileTheUpDownCounts)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 60, 34), &m_owner, 80));
    m_spin = std::make_unique<CSkinSpinButtonCtrl>();
    ASSERT_TRUE(m_spin->Create(WS_VISIBLE | UDS_SETBUDDYINT, CRect(70, 10, 88, 34), &m_owner, 81));
    HBITMAP images[4] = {};
    for (int i = 0; i < 4; ++i)
        images[i] = Picture(18, 24, [i](int, int y) { return y < 12 ? kFirst[i] : kSecond[i]; });
    m_spin->SetBitmaps(images[0], images[1], images[2], images[3]);
    m_spin->SetBuddy(&buddy);
    m_spin->SetRange32(0, 100);
    m_spin->SetPos32(5);
    const HWND h = m_spin->GetSafeHwnd();
    MouseMoveTo(m_owner.GetSafeHwnd(), At(m_owner.GetSafeHwnd(), 300, 200));
    plat::ui::PumpMessages();
    auto halves = [&] {
        const QImage shown = WindowPicture(h);
        return std::pair{shown.pixel(9, 5), shown.pixel(9, 18)};
    };
    EXPECT_EQ(halves(), std::pair(Q(kFirst[0]), Q(kSecond[0])));
    MouseMoveTo(h, At(h, 9, 18));
    EXPECT_EQ(halves(), std::pair(Q(kFirst[0]), Q(kSecond[1]))) << "the second arrow under the pointer";
    LeftPress(h, At(h, 9, 18));
    EXPECT_EQ(halves(), std::pair(Q(kFirst[0]), Q(kSecond[2]))) << "pressed: pushed in that half only";
    EXPECT_EQ(m_spin->GetPos32(), 4);
    EXPECT_EQ(buddy.GetWindowText(), u"4") << "the buddy shows the count";
    EXPECT_EQ(m_owner.Count(WM_NOTIFY, static_cast<WPARAM>(UDN_DELTAPOS)), 1);
    clock.Advance(600);
    plat::ui::PumpMessages();
    EXPECT_EQ(m_spin->GetPos32(), 3) << "held, it counts again";
    // Off the spin the up-down stops counting, and the half no longer looks pushed.
    MouseMoveTo(h, At(h, 9, 60), true);
    EXPECT_EQ(halves(), std::pair(Q(kFirst[0]), Q(kSecond[0])));
    clock.Advance(500);
    plat::ui::PumpMessages();
    EXPECT_EQ(m_spin->GetPos32(), 3);
    MouseMoveTo(h, At(h, 9, 18), true);
    EXPECT_EQ(halves(), std::pair(Q(kFirst[0]), Q(kSecond[2])));
    LeftRelease(h, At(h, 9, 18));
    EXPECT_EQ(halves(), std::pair(Q(kFirst[0]), Q(kSecond[1])));
    // A capture taken away ends the count: the half under the pointer is only highlighted then.
    LeftPress(h, At(h, 9, 18));
    ::SetCapture(m_owner.GetSafeHwnd());
    ::ReleaseCapture();
    MouseMoveTo(h, At(h, 9, 19));
    EXPECT_EQ(halves(), std::pair(Q(kFirst[0]), Q(kSecond[1])));
    LeftRelease(h, At(h, 9, 19));
    // The first arrow the same way, upwards; a disabled spin shows the normal picture.
    MouseMoveTo(h, At(h, 9, 4));
    LeftPress(h, At(h, 9, 4));
    EXPECT_EQ(halves(), std::pair(Q(kFirst[2]), Q(kSecond[0])));
    LeftRelease(h, At(h, 9, 4));
    MouseMoveTo(m_owner.GetSafeHwnd(), At(m_owner.GetSafeHwnd(), 300, 200));
    plat::ui::PumpMessages();
    ::EnableWindow(h, FALSE);
    EXPECT_EQ(halves(), std::pair(Q(kFirst[0]), Q(kSecond[0])));
    buddy.DestroyWindow();
}

// ---- the progress bar ------------------------------------------------------------------------------

constexpr COLORREF kBar = RGB(0, 150, 60);
constexpr COLORREF kBarTop = RGB(250, 200, 0);

// What a 100 x 12 client of a bar over the coordinate picture (blue 50) shows at `percent`: the
// picture from (1, 1), the bar over the filled width, and the text drawn as the text routine draws
// it.
QImage Expected(int percent, bool text)
{
    const int w = 100, h = 12;
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, w, h);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(dc, x, y, x < w * percent / 100 ? kBar : Coordinate(x + 1, y + 1, 50));
    if (text) {
        SetBkMode(dc, TRANSPARENT);
        RECT r{0, 0, w, h};
        const std::u16string t = plat::Utf8ToUtf16(std::to_string(percent) + "%");
        DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    QImage out = BitmapImage(bitmap);
    DeleteObject(bitmap);
    return out;
}

TEST_F(SmallControlsTest, ProgressIsAPercentageWhateverTheRange)
{
    m_progress = std::make_unique<CSkinProgressCtrl>();
    ASSERT_TRUE(m_progress->Create(WS_VISIBLE, CRect(10, 10, 112, 24), &m_owner, 90));
    CSkinProgressCtrl& bar = *m_progress;
    const HWND h = bar.GetSafeHwnd();
    RECT client{};
    GetClientRect(h, &client);
    ASSERT_EQ(client.right, 100) << "a one-pixel frame";
    ASSERT_EQ(client.bottom, 12);
    bar.SetBitmaps(Picture(102, 14, [](int x, int y) { return Coordinate(x, y, 50); }),
                   Picture(102, 14, [](int, int) { return RGB(128, 128, 128); }));
    bar.SetBarBitmaps(Picture(20, 12, [](int, int) { return kBar; }), Picture(20, 12, [](int, int) { return kBar; }));
    struct Case {
        const char* name;
        int low, high;
        int position;
        int delta;  // then added with PBM_DELTAPOS
        int shown;  // the percentage the bar shows
    };
    const Case cases[] = {
        {"50 of 0..100", 0, 100, 50, 0, 50},
        {"50 of 0..1000 is still 50", 0, 1000, 50, 0, 50},
        {"above 100: full", 0, 1000, 500, 0, 100},
        {"below 0: empty", -100, 100, -50, 0, 0},
        {"a step past the end of the int range", 0, INT_MAX, INT_MAX - 5, 100, 100},
        {"a step below the start", INT_MIN, 0, INT_MIN + 5, -100, 0},
        {"0", 0, 100, 0, 0, 0},
        {"100", 0, 100, 100, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.SetRange32(c.low, c.high);
        bar.SetPos(c.position);
        if (c.delta) bar.OffsetPos(c.delta);
        EXPECT_EQ(WindowPicture(h), Expected(c.shown, true));
    }
    bar.SetShowText(FALSE);
    bar.SetRange32(0, 100);
    bar.SetPos(30);
    EXPECT_EQ(WindowPicture(h), Expected(30, false));
    // The frame is the picture's edge.
    const QImage whole = WholeWindow(h);
    ASSERT_EQ(whole.width(), 102);
    int frameDiffs = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 102; ++x)
            if (x == 0 || y == 0 || x == 101 || y == 13) frameDiffs += whole.pixel(x, y) != Q(Coordinate(x, y, 50));
    EXPECT_EQ(frameDiffs, 0);
    // Disabled: the disabled picture, frame and all.
    ::EnableWindow(h, FALSE);
    const QImage grey = WholeWindow(h);
    EXPECT_EQ(grey.pixel(0, 0), qRgb(128, 128, 128));
    EXPECT_EQ(grey.pixel(90, 7), qRgb(128, 128, 128));
}

TEST_F(SmallControlsTest, AVerticalBarFillsFromTheBottomWithThePicturesTopRow)
{
    m_progress = std::make_unique<CSkinProgressCtrl>();
    ASSERT_TRUE(m_progress->Create(WS_VISIBLE | PBS_VERTICAL, CRect(10, 10, 24, 112), &m_owner, 91));
    CSkinProgressCtrl& bar = *m_progress;
    bar.SetBitmaps(Picture(14, 102, [](int x, int y) { return Coordinate(x, y, 50); }), nullptr);
    bar.SetBarBitmaps(Picture(12, 20, [](int, int y) { return y == 0 ? kBarTop : kBar; }), nullptr);
    bar.SetShowText(FALSE);
    bar.SetRange32(0, 2000);
    bar.SetPos(50);
    const QImage shown = WindowPicture(bar.GetSafeHwnd());
    ASSERT_EQ(shown.height(), 100);
    for (int y = 0; y < 100; ++y) {
        const QRgb want = y >= 50 ? Q(kBarTop) : Q(Coordinate(6, y + 1, 50));
        EXPECT_EQ(shown.pixel(5, y), want) << y;
    }
}

// ---- the hot key ---------------------------------------------------------------------------------

TEST_F(SmallControlsTest, TheHotKeysBackgroundIsThePictureFromTwoTwo)
{
    m_hotKey = std::make_unique<CSkinHotKeyCtrl>();
    ASSERT_TRUE(m_hotKey->Create(WS_VISIBLE, CRect(10, 10, 150, 32), &m_owner, 92));
    CSkinHotKeyCtrl& field = *m_hotKey;
    const HWND h = field.GetSafeHwnd();
    field.SetBitmaps(Picture(140, 22, [](int x, int y) { return Coordinate(x, y, 200); }), nullptr);
    field.SetHotKey('A', HOTKEYF_CONTROL | HOTKEYF_ALT);
    EXPECT_EQ(field.GetHotKeyName(), u"Ctrl + Alt + A");
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const QImage shown = WindowPicture(h);
        ASSERT_EQ(shown.width(), 136) << "a two-pixel frame";
        int same = 0, darker = 0, other = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb under = Q(Coordinate(x + 2, y + 2, 200));
                const QRgb got = shown.pixel(x, y);
                if (got == under) {
                    ++same;
                } else if (NoLighter(got, under)) {
                    ++darker;
                } else {
                    ++other;
                }
            }
        }
        EXPECT_EQ(other, 0) << "nothing but the picture and text over it";
        EXPECT_GT(darker, 0) << "the text shows";
        EXPECT_GT(same, shown.width() * shown.height() / 2);
        const QImage whole = WholeWindow(h);
        for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(139, 21), QPoint(70, 0), QPoint(0, 11)})
            EXPECT_EQ(whole.pixel(p), Q(Coordinate(p.x(), p.y(), 200))) << "the frame";
    };
    check("set");
    // Real keys: the combination the user presses replaces it, over the same picture.
    ClickAt(h, POINT{20, 9});
    QTest::keyClick(plat::ui::WidgetForWindow(h), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field.GetHotKeyName(), u"Ctrl + Shift + B");
    check("typed");
}

// ---- the IP address field ------------------------------------------------------------------------------

TEST_F(SmallControlsTest, TheIpFieldsCarryTheirPartsSoARowRunsOnAcrossThem)
{
    m_address = std::make_unique<CSkinIPAddressCtrl>();
    ASSERT_TRUE(m_address->Create(WS_VISIBLE, CRect(10, 10, 170, 34), &m_owner, 93));
    CSkinIPAddressCtrl& address = *m_address;
    const HWND h = address.GetSafeHwnd();
    address.SetBitmaps(Picture(160, 24, [](int x, int y) { return Coordinate(x, y, 90); }), nullptr);
    address.SetAddress(127, 0, 0, 1);
    EXPECT_EQ(address.GetWindowText(), u"127.0.0.1");
    const QImage shown = WindowPicture(h);
    ASSERT_EQ(shown.width(), 156);
    for (int i = 0; i < CSkinIPAddressCtrl::kFields; ++i) {
        SCOPED_TRACE(i);
        const HWND field = address.GetFieldWindow(i);
        ASSERT_EQ(address.Field(i).GetSafeHwnd(), field) << "each field is a skinned edit";
        const RECT r = ClientRectIn(h, field);
        // Along the field's top row, from a pixel before it to one after it: the picture's row, the
        // field's borders included.
        for (int x = std::max<int>(0, r.left - 2); x < std::min<int>(shown.width(), r.right + 2); ++x) {
            const QRgb under = Q(Coordinate(x + 2, r.top + 2, 90));
            const QRgb got = shown.pixel(x, r.top);
            if (x <= r.left + 1 || x >= r.right - 2) {
                EXPECT_EQ(got, under) << "at the border, x " << x;
            } else {
                EXPECT_TRUE(NoLighter(got, under)) << x;
            }
        }
        // And a column down across its bottom edge.
        const int x = r.left + 1;
        for (int y = std::max<int>(0, r.top - 1); y < std::min<int>(shown.height(), r.bottom + 1); ++y)
            EXPECT_EQ(shown.pixel(x, y), Q(Coordinate(x + 2, y + 2, 90))) << "y " << y;
    }
    // The digits and dots show over the picture.
    int darker = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) darker += shown.pixel(x, y) != Q(Coordinate(x + 2, y + 2, 90));
    EXPECT_GT(darker, 0);
    // The frame is the picture's.
    const QImage whole = WholeWindow(h);
    EXPECT_EQ(whole.pixel(0, 0), Q(Coordinate(0, 0, 90)));
    EXPECT_EQ(whole.pixel(159, 23), Q(Coordinate(159, 23, 90)));
    // Typing in a field goes on as the system control does.
    const RECT last = ClientRectIn(h, address.GetFieldWindow(3));
    ClickAt(address.GetFieldWindow(3), POINT{last.right - last.left - 2, 3});
    QTest::keyClicks(plat::ui::WidgetForWindow(address.GetFieldWindow(3)), "2");
    EXPECT_EQ(address.GetWindowText(), u"127.0.0.12");
}

TEST_F(SmallControlsTest, TheIpFieldsLetGoOfTheirWindowsAndEachPictureGoesOnce)
{
    // Each way the control can end: its window first, its object first, its parent first. The
    // fixture counts every bitmap and window back.
    enum class End { WindowFirst, ObjectFirst, ParentFirst };
    for (const End end : {End::WindowFirst, End::ObjectFirst, End::ParentFirst}) {
        SCOPED_TRACE(static_cast<int>(end));
        const long bitmaps = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
        CWnd parent;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 50, 50, 300, 100, nullptr, 0));
        auto address = std::make_unique<CSkinIPAddressCtrl>();
        ASSERT_TRUE(address->Create(WS_VISIBLE, CRect(10, 10, 170, 34), &parent, 94));
        address->SetBitmaps(Picture(160, 24, [](int x, int y) { return Coordinate(x, y, 90); }),
                            Picture(160, 24, [](int, int) { return RGB(99, 99, 99); }));
        for (int i = 0; i < CSkinIPAddressCtrl::kFields; ++i) {
            HBITMAP normal = nullptr, disabled = nullptr;
            address->Field(i).GetBitmaps(&normal, nullptr, nullptr, &disabled);
            EXPECT_NE(normal, nullptr);
            EXPECT_NE(disabled, nullptr);
        }
        WindowPicture(address->GetSafeHwnd());
        switch (end) {
        case End::WindowFirst: address->DestroyWindow(); break;
        case End::ObjectFirst: break;
        case End::ParentFirst: parent.DestroyWindow(); break;
        }
        if (end != End::ObjectFirst) {
            // The field objects let go of their windows and still hold their pictures.
            for (int i = 0; i < CSkinIPAddressCtrl::kFields; ++i) {
                EXPECT_EQ(address->Field(i).GetSafeHwnd(), nullptr);
                HBITMAP normal = nullptr;
                address->Field(i).GetBitmaps(&normal, nullptr, nullptr, nullptr);
                int w = 0, h = 0;
                EXPECT_EQ(GetBitmapSize(normal, &w, &h), 0) << "not deleted under the field";
            }
        }
        address.reset();
        if (parent.GetSafeHwnd()) parent.DestroyWindow();
        plat::ui::PumpMessages();
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), bitmaps);
    }
}

// ---- odd pictures and sizes ---------------------------------------------------------------------

// A picture of one colour made without a pixel loop (the large ones would be slow otherwise);
// null for an empty size.
HBITMAP Flat(SIZE size, COLORREF colour)
{
    if (size.cx <= 0 || size.cy <= 0) return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, size.cx, size.cy);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, size.cx, size.cy};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// Every control of the six with no pictures, one-pixel pictures and pictures far larger than the
// control, at one pixel, a few pixels and a usual size, painted and used with the mouse: each shows
// a picture of its client's size, the largest pictures cover it, and nothing is left behind.
TEST_F(SmallControlsTest, OddPicturesAndSizesGiveASanePicture)
{
    constexpr COLORREF kFace = RGB(30, 160, 90);
    const SIZE pictures[] = {{0, 0}, {1, 1}, {900, 500}};
    const SIZE sizes[] = {{1, 1}, {4, 4}, {120, 24}};
    for (const SIZE picture : pictures) {
        for (const SIZE size : sizes) {
            SCOPED_TRACE(std::to_string(picture.cx) + " picture on " + std::to_string(size.cx) + " x " +
                         std::to_string(size.cy));
            const CRect place(10, 10, 10 + size.cx, 10 + size.cy);
            auto flat = [&] { return Flat(picture, kFace); };
            auto sane = [&](CWnd& c, bool covered) {
                const HWND h = c.GetSafeHwnd();
                RECT client{};
                GetClientRect(h, &client);
                const QImage shown = WindowPicture(h);
                if (client.right > 0 && client.bottom > 0) {
                    EXPECT_EQ(shown.width(), client.right);
                    EXPECT_EQ(shown.height(), client.bottom);
                }
                WholeWindow(h);
                // A picture larger than the control covers its corner.
                if (covered && picture.cx > size.cx && client.right > 0 && client.bottom > 0) {
                    EXPECT_EQ(shown.pixel(0, 0), Q(kFace));
                }
                const POINT middle{client.right / 2, client.bottom / 2};
                LeftPress(h, At(h, middle.x, middle.y));
                MouseMoveTo(h, At(h, middle.x + 50, middle.y + 50), true);
                LeftRelease(h, At(h, middle.x + 50, middle.y + 50));
                WindowPicture(h);
            };

            m_spin = std::make_unique<CSkinSpinButtonCtrl>();
            ASSERT_TRUE(m_spin->Create(WS_VISIBLE, place, &m_owner, 81));
            m_spin->SetBitmaps(flat(), flat(), flat(), flat());
            sane(*m_spin, false);
            m_spin.reset();

            for (const DWORD style : {DWORD{0}, DWORD{PBS_VERTICAL}}) {
                m_progress = std::make_unique<CSkinProgressCtrl>();
                ASSERT_TRUE(m_progress->Create(WS_VISIBLE | style, place, &m_owner, 90));
                m_progress->SetBitmaps(flat(), flat());
                m_progress->SetBarBitmaps(flat(), flat());
                m_progress->SetPos(50);
                sane(*m_progress, false);
                m_progress.reset();
            }

            m_hotKey = std::make_unique<CSkinHotKeyCtrl>();
            ASSERT_TRUE(m_hotKey->Create(WS_VISIBLE, place, &m_owner, 92));
            m_hotKey->SetBitmaps(flat(), flat());
            sane(*m_hotKey, true);
            m_hotKey.reset();

            m_address = std::make_unique<CSkinIPAddressCtrl>();
            ASSERT_TRUE(m_address->Create(WS_VISIBLE, place, &m_owner, 93));
            m_address->SetBitmaps(flat(), flat());
            sane(*m_address, false);
            m_address.reset();

            for (const DWORD style : {DWORD{0}, DWORD{TBS_VERT}}) {
                CSliderCtrlEx ex;
                ASSERT_TRUE(ex.Create(WS_VISIBLE | style, place, &m_owner, 94));
                ex.SetBitmaps(flat(), flat(), flat(), flat());
                ex.SetThumbBitmaps(flat(), flat(), flat(), flat());
                ex.SetUseMark(TRUE);
                ex.SetPos(50);
                sane(ex, false);
                EXPECT_GE(ex.GetPos(), 0);
                EXPECT_LE(ex.GetPos(), 100);
                ex.DestroyWindow();

                CSkinSliderCtrl skinned;
                ASSERT_TRUE(skinned.Create(WS_VISIBLE | style, place, &m_owner, 95));
                skinned.SetBitmaps(flat(), flat());
                skinned.SetMarkBitmap(flat());
                skinned.SetThumbBitmaps(flat(), flat(), flat(), flat());
                skinned.SetUseMark(TRUE);
                sane(skinned, false);
                skinned.DestroyWindow();
            }
        }
    }
}

// ---- the creators -------------------------------------------------------------------------------

constexpr int kWin = 3300;
constexpr QRgb kN = qRgb(200, 10, 10);
constexpr QRgb kH = qRgb(10, 200, 10);
constexpr QRgb kS = qRgb(10, 10, 200);
constexpr QRgb kD = qRgb(120, 120, 120);

std::string RectText(int l, int t, int r, int b)
{
    return "Rect=" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
}

std::string FontText(int height, const char16_t* face)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = 700;
    lf.lfCharSet = GB2312_CHARSET;
    std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
    return plat::Utf16ToUtf8(WriteStructValue(lf));
}

class SmallCreatorsTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        m_wnd.reset();
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
    // A 300 x 200 window of plain state pictures whose resize point is (150, 150).
    void Window()
    {
        m_skin.Window("IDW_C", kWin,
                      {"BkN=c_n.bmp", "BkH=c_h.bmp", "BkS=c_s.bmp", "BkD=c_d.bmp", "IsResizing=1", "ResizingPtX=150",
                       "ResizingPtY=150"});
        m_skin.Image("c_n.bmp", FilledImage(300, 200, kN));
        m_skin.Image("c_h.bmp", FilledImage(300, 200, kH));
        m_skin.Image("c_s.bmp", FilledImage(300, 200, kS));
        m_skin.Image("c_d.bmp", FilledImage(300, 200, kD));
    }
    void Control(const std::string& type, int id, const std::vector<std::string>& keys)
    {
        const std::string ids = "IDC_K" + std::to_string(id);
        m_skin.Define(ids, id);
        std::vector<std::string> lines = {"[IDW_C_K" + std::to_string(id) + "]", "Type=" + type, "IDs=" + ids};
        lines.insert(lines.end(), keys.begin(), keys.end());
        m_skin.Lines(lines);
    }
    TestSkinWnd& Create()
    {
        EXPECT_EQ(m_skin.Load(), kSkinOk);
        m_wnd = std::make_unique<TestSkinWnd>(kWin);
        m_wnd->hook = [this](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
            if (message == WM_RECT_CROSSES_RESIZING_POINT) m_asked.push_back(*reinterpret_cast<RECT*>(wParam));
            return false;
        };
        EXPECT_TRUE(m_wnd->Create(kWin, WS_POPUP | WS_VISIBLE, nullptr));
        plat::ui::PumpMessages();
        return *m_wnd;
    }
    HWND Item(int id) const { return GetDlgItem(m_wnd->GetSafeHwnd(), id); }
    template <typename T>
    T* Object(int id) const
    {
        return dynamic_cast<T*>(CWnd::FromHandlePermanent(Item(id)));
    }

    TinySkin m_skin;
    std::unique_ptr<TestSkinWnd> m_wnd;
    std::vector<RECT> m_asked;
};

TEST_F(SmallCreatorsTest, StylesReadBackFromTheWindows)
{
    Window();
    struct Case {
        const char* type;
        std::vector<std::string> keys;
        DWORD mask;
        DWORD expected;
    };
    const DWORD common = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP;
    const DWORD spinBits = common | 0x1FF;
    // The spin's flags one by one, from a vertical unattached spin without arrow keys.
    const std::string still[] = {"IsVertical=1", "IsArrowKeys=0"};
    auto spin = [&](const std::string& key) { return std::vector<std::string>{still[0], still[1], key}; };
    const Case cases[] = {
        {"SLIDER", {}, common | TBS_VERT, WS_CHILD | WS_VISIBLE},
        {"SLIDER", {"IsVertical=1", "IsDisabled=1"}, common | TBS_VERT, WS_CHILD | WS_VISIBLE | WS_DISABLED | TBS_VERT},
        {"SLIDER", {"IsVertical=2"}, common | TBS_VERT, WS_CHILD | WS_VISIBLE},
        {"SLIDEREX", {"IsVertical=2"}, common | TBS_VERT, WS_CHILD | WS_VISIBLE | TBS_VERT},
        {"SLIDEREX", {"IsVisible=0"}, common | TBS_VERT, WS_CHILD},
        {"PROGRESS", {"IsVertical=1"}, common | PBS_VERTICAL, WS_CHILD | WS_VISIBLE | PBS_VERTICAL},
        {"PROGRESS", {"IsVertical=3"}, common | PBS_VERTICAL, WS_CHILD | WS_VISIBLE},
        {"HOTKEY", {"IsDisabled=1"}, common, WS_CHILD | WS_VISIBLE | WS_DISABLED},
        {"IPADDRESS", {}, common, WS_CHILD | WS_VISIBLE},
        {"SPIN", {"IsVertical=0", "Alignment=RIGHT"}, 0x1FF, 0x64},
        {"SPIN",
         {"IsVertical=0", "Alignment=RIGHT", "IsTabStop=1"},
         spinBits,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x64},
        {"SPIN", spin("IsVertical=0"), spinBits, WS_CHILD | WS_VISIBLE | UDS_HORZ},
        {"SPIN", spin("IsAutoBuddy=1"), spinBits, WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY},
        {"SPIN", spin("IsSetBuddyInt=1"), spinBits, WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT},
        {"SPIN", spin("IsNoThousands=1"), spinBits, WS_CHILD | WS_VISIBLE | UDS_NOTHOUSANDS},
        {"SPIN", spin("IsWrap=1"), spinBits, WS_CHILD | WS_VISIBLE | UDS_WRAP},
        {"SPIN", spin("IsArrowKeys=1"), spinBits, WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS},
        {"SPIN", spin("IsHotTrack=1"), spinBits, WS_CHILD | WS_VISIBLE | UDS_HOTTRACK},
        {"SPIN", spin("Alignment=LEFT"), spinBits, WS_CHILD | WS_VISIBLE | UDS_ALIGNLEFT},
        {"SPIN", spin("Alignment=RIGHT"), spinBits, WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT},
        {"SPIN", spin("Alignment=UNATTACHED"), spinBits, WS_CHILD | WS_VISIBLE},
    };
    int id = 100;
    for (const Case& c : cases) {
        std::vector<std::string> keys = {RectText(10 + (id - 100) * 12, 10, 20 + (id - 100) * 12, 40)};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        Control(c.type, id++, keys);
    }
    Create();
    id = 100;
    for (const Case& c : cases) {
        const HWND h = Item(id);
        ASSERT_NE(h, nullptr) << id;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & c.mask, c.expected)
            << c.type << " " << id << std::hex << " got " << (GetWindowLongW(h, GWL_STYLE) & c.mask);
        ++id;
    }
}

TEST_F(SmallCreatorsTest, TheResizePointNoticeReachesTheFourTypesThatTakeIt)
{
    Window();
    // Spanning x 150 (the point's), and wholly left of and above the point, for each type.
    const char* types[] = {"SLIDER", "SLIDEREX", "PROGRESS", "HOTKEY", "SPIN", "IPADDRESS"};
    int id = 200;
    for (const char* type : types) {
        Control(type, id, {RectText(100, 10 + (id - 200) * 22, 200, 30 + (id - 200) * 22)});
        Control(type, id + 50, {RectText(10, 10 + (id - 200) * 22, 90, 30 + (id - 200) * 22)});
        ++id;
    }
    Create();
    auto crosses = [&](int id) -> int {
        if (auto* c = Object<CSkinSliderCtrl>(id)) return c->CrossesResizingPoint();
        if (auto* c = Object<CSliderCtrlEx>(id)) return c->CrossesResizingPoint();
        if (auto* c = Object<CSkinProgressCtrl>(id)) return c->CrossesResizingPoint();
        if (auto* c = Object<CSkinHotKeyCtrl>(id)) return c->CrossesResizingPoint();
        return -1;
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(types[i]);
        EXPECT_EQ(crosses(200 + i), 1);
        EXPECT_EQ(crosses(250 + i), 0);
    }
    EXPECT_NE(Object<CSkinSpinButtonCtrl>(204), nullptr);
    EXPECT_NE(Object<CSkinIPAddressCtrl>(205), nullptr);
    // The window was asked for exactly the eight rectangles of the four types, in creation order.
    ASSERT_EQ(m_asked.size(), 8u);
    for (std::size_t i = 0; i < m_asked.size(); ++i) {
        const int row = static_cast<int>(i / 2);
        EXPECT_EQ(m_asked[i].top, 10 + row * 22) << i;
        EXPECT_EQ(m_asked[i].left, i % 2 == 0 ? 100 : 10) << i;
    }
}

TEST_F(SmallCreatorsTest, TheImagesOfEveryModeAndWhatEachTypeTakes)
{
    Window();
    m_skin.Image("t.bmp", CoordinateImage(11, 18, 7));
    m_skin.Image("bar.bmp", CoordinateImage(20, 12, 9));
    m_skin.Image("four.bmp", CoordinateImage(200, 22, 3));
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        m_skin.Image(name, FilledImage(40, 22, qRgb(name[0], 1, 2)));
    const std::vector<std::string> thumbs = {"ThumbN=t.bmp", "ThumbH=t.bmp", "ThumbS=t.bmp", "ThumbD=t.bmp"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    Control("SLIDEREX", 301, with({RectText(10, 10, 150, 32)}, thumbs));
    Control("SLIDEREX", 302,
            with({RectText(10, 40, 150, 62), "IsSpecifyImages=1", "BkN=a.bmp", "MarkBkN=b.bmp", "MarkBkD=c.bmp",
                  "BkD=d.bmp"},
                 thumbs));
    Control("SLIDEREX", 303,
            with({RectText(10, 70, 150, 92), "IsSpecifyImages=1", "IsCombineImages=1", "BkCombine=four.bmp"}, thumbs));
    Control("SLIDER", 304, with({RectText(10, 100, 150, 122)}, thumbs));
    Control("PROGRESS", 305,
            {RectText(160, 10, 290, 24), "Thumb=bar.bmp", "IsShowText=0", "FontN=" + FontText(-15, u"Tahoma")});
    Control("SPIN", 306, {RectText(160, 40, 178, 64)});
    Control("HOTKEY", 307, {RectText(160, 70, 290, 92)});
    Control("IPADDRESS", 308, {RectText(160, 100, 290, 122), "IsSpecifyImages=1", "BkN=a.bmp", "BkD=missing.bmp"});
    Create();

    auto image = [](HBITMAP b) { return BitmapImage(b); };
    // Mode 1: normal, mark, disabled mark, disabled from the window's N, H, S, D; thumb files too.
    auto* cut = Object<CSliderCtrlEx>(301);
    ASSERT_NE(cut, nullptr);
    HBITMAP four[4] = {};
    cut->GetBitmaps(&four[0], &four[1], &four[2], &four[3]);
    const QRgb states[4] = {kN, kH, kS, kD};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image(four[i]), FilledImage(140, 22, states[i])) << i;
    HBITMAP t[4] = {};
    cut->GetThumbBitmaps(&t[0], &t[1], &t[2], &t[3]);
    for (HBITMAP b : t) EXPECT_EQ(image(b), CoordinateImage(11, 18, 7));
    EXPECT_FALSE(cut->GetUseMark()) << "the factory sets no mark mode";
    EXPECT_FALSE(cut->IsToolTipEnabled()) << "nor a tooltip";
    // Mode 3: the four files in the order normal, mark, disabled mark, disabled; no thumb files.
    auto* files = Object<CSliderCtrlEx>(302);
    ASSERT_NE(files, nullptr);
    files->GetBitmaps(&four[0], &four[1], &four[2], &four[3]);
    const char order[4] = {'a', 'b', 'c', 'd'};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image(four[i]).pixel(0, 0), qRgb(order[i], 1, 2)) << i;
    files->GetThumbBitmaps(&t[0], &t[1], &t[2], &t[3]);
    for (HBITMAP b : t) EXPECT_EQ(b, nullptr);
    // Mode 2: four slices of the combined picture.
    auto* combined = Object<CSliderCtrlEx>(303);
    ASSERT_NE(combined, nullptr);
    combined->GetBitmaps(&four[0], &four[1], &four[2], &four[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image(four[i]), CoordinateImage(200, 22, 3).copy(50 * i, 0, 50, 22)) << i;
    combined->GetThumbBitmaps(&t[0], nullptr, nullptr, nullptr);
    EXPECT_EQ(t[0], nullptr);
    // The trackbar: its normal and disabled channel; the thumb keys of its record are not read.
    auto* slider = Object<CSkinSliderCtrl>(304);
    ASSERT_NE(slider, nullptr);
    HBITMAP two[2] = {};
    slider->GetBitmaps(&two[0], &two[1]);
    EXPECT_EQ(image(two[0]), FilledImage(140, 22, kN));
    EXPECT_EQ(image(two[1]), FilledImage(140, 22, kD));
    slider->GetThumbBitmaps(&t[0], &t[1], &t[2], &t[3]);
    for (HBITMAP b : t) EXPECT_EQ(b, nullptr);
    // The progress bar: Thumb loaded twice, its own handle per state; its text font from FontN
    // and no second one.
    auto* progress = Object<CSkinProgressCtrl>(305);
    ASSERT_NE(progress, nullptr);
    HBITMAP bars[2] = {};
    progress->GetBarBitmaps(&bars[0], &bars[1]);
    ASSERT_NE(bars[0], nullptr);
    ASSERT_NE(bars[1], nullptr);
    EXPECT_NE(bars[0], bars[1]);
    for (HBITMAP b : bars) EXPECT_EQ(image(b), CoordinateImage(20, 12, 9));
    progress->GetBitmaps(&two[0], &two[1]);
    EXPECT_EQ(image(two[0]), FilledImage(130, 14, kN));
    EXPECT_EQ(image(two[1]), FilledImage(130, 14, kD));
    EXPECT_FALSE(progress->GetShowText());
    HFONT font = progress->GetTextFont(CSkinProgressCtrl::kEnabled);
    ASSERT_NE(font, nullptr);
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
    EXPECT_EQ(lf.lfHeight, -15);
    EXPECT_EQ(progress->GetTextFont(CSkinProgressCtrl::kDisabled), nullptr);
    // The spin: four pictures; the hot key and the IP address field two each.
    auto* spin = Object<CSkinSpinButtonCtrl>(306);
    ASSERT_NE(spin, nullptr);
    spin->GetBitmaps(&four[0], &four[1], &four[2], &four[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image(four[i]), FilledImage(18, 24, states[i])) << i;
    auto* hotKey = Object<CSkinHotKeyCtrl>(307);
    ASSERT_NE(hotKey, nullptr);
    hotKey->GetBitmaps(&two[0], &two[1]);
    EXPECT_EQ(image(two[1]), FilledImage(130, 22, kD));
    auto* address = Object<CSkinIPAddressCtrl>(308);
    ASSERT_NE(address, nullptr);
    address->GetBitmaps(&two[0], &two[1]);
    EXPECT_EQ(image(two[0]).pixel(0, 0), qRgb('a', 1, 2));
    EXPECT_EQ(two[1], nullptr) << "a missing file";
}

TEST_F(SmallCreatorsTest, TheGalleryShowsItsControlsAndGivesEverythingBack)
{
    ASSERT_EQ(LoadSkinFile(GallerySkin()), kSkinOk);
    m_wnd = std::make_unique<TestSkinWnd>(GetResourceValue(u"IDW_GALLERY"));
    ASSERT_TRUE(m_wnd->Create(0, WS_POPUP | WS_VISIBLE, nullptr));
    plat::ui::PumpMessages();
    auto item = [&](const char16_t* name) { return Item(GetResourceValue(name)); };
    auto* sliderEx = dynamic_cast<CSliderCtrlEx*>(CWnd::FromHandlePermanent(item(u"IDC_G_SLIDEREX")));
    ASSERT_NE(sliderEx, nullptr);
    EXPECT_NE(dynamic_cast<CSkinSliderCtrl*>(CWnd::FromHandlePermanent(item(u"IDC_G_SLIDER"))), nullptr);
    EXPECT_NE(dynamic_cast<CSkinSpinButtonCtrl*>(CWnd::FromHandlePermanent(item(u"IDC_G_SPIN"))), nullptr);
    auto* progress = dynamic_cast<CSkinProgressCtrl*>(CWnd::FromHandlePermanent(item(u"IDC_G_PROGRESS")));
    ASSERT_NE(progress, nullptr);
    EXPECT_NE(dynamic_cast<CSkinHotKeyCtrl*>(CWnd::FromHandlePermanent(item(u"IDC_G_HOTKEY"))), nullptr);
    EXPECT_NE(dynamic_cast<CSkinIPAddressCtrl*>(CWnd::FromHandlePermanent(item(u"IDC_G_IPADDRESS"))), nullptr);
    // The slider's thumb shows the gallery's thumb picture; the bar has its fill picture.
    HBITMAP thumb = nullptr;
    sliderEx->GetThumbBitmaps(&thumb, nullptr, nullptr, nullptr);
    ASSERT_NE(thumb, nullptr);
    const QImage picture = BitmapImage(thumb);
    RECT r{};
    sliderEx->GetThumbRect(&r);
    EXPECT_EQ(WindowPicture(sliderEx->GetSafeHwnd()).pixel(r.left + 5, 9), picture.pixel(5, 9));
    HBITMAP bar = nullptr;
    progress->GetBarBitmaps(&bar, nullptr);
    EXPECT_NE(bar, nullptr);
    // Used a little, then gone: the fixture counts everything back.
    const HWND h = sliderEx->GetSafeHwnd();
    LeftPress(h, ScreenOf(h, POINT{r.left + 5, 9}));
    MouseMoveTo(h, ScreenOf(h, POINT{r.left + 40, 9}), true);
    LeftRelease(h, ScreenOf(h, POINT{r.left + 40, 9}));
    progress->SetPos(50);
    WindowPicture(m_wnd->GetSafeHwnd());
    m_wnd.reset();
}

}  // namespace
