// The system static control: a table of (message, parameters, result, notifications), then real
// clicks (SS_NOTIFY tells STN_CLICKED; without it the click goes through to the parent), the
// painting (alignment, the parent's colours, frames and edges) and the rule a subclass relies on:
// the default WM_PAINT run inside the subclass's own open paint draws nothing.
#include "control_test_util.h"

namespace {

constexpr int kId = 55;

class StaticTest : public ControlTest {
protected:
    // Places the control at (10, 10) in the parent; the click test relies on that offset when it
    // checks the parent's coordinates.
    HWND Label(DWORD style, const char16_t* text = u"label", int w = 200, int h = 24, DWORD exStyle = 0)
    {
        return Child(u"Static", text, style, 10, 10, w, h, kId, exStyle);
    }
};

// One message sent to a fresh control: result is the expected answer and text the caption expected
// afterwards, whether or not the message changes it.
struct MessageCase {
    const char* name;
    DWORD style;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT result;
    std::u16string text;
};

const MessageCase kMessageCases[] = {
    {"dialog code", SS_LEFT, WM_GETDLGCODE, 0, 0, DLGC_STATIC, u"label"},
    {"set text", SS_LEFT, WM_SETTEXT, 0, Str(u"新的"), TRUE, u"新的"},
    {"text length", SS_CENTER, WM_GETTEXTLENGTH, 0, 0, 5, u"label"},
    {"user data is the program's", SS_NOTIFY, WM_NULL, 0, 0, 0, u"label"},
};

TEST_F(StaticTest, MessagesAnswerAsTheTableSays)
{
    for (const MessageCase& c : kMessageCases) {
        SCOPED_TRACE(c.name);
        HWND s = Label(c.style);
        // Drops what creating the control logged, so that the check for no notifications covers
        // this message alone.
        Log().clear();
        EXPECT_EQ(SendMessageW(s, c.msg, c.wp, c.lp), c.result);
        EXPECT_EQ(WindowText(s), c.text);
        EXPECT_TRUE(Notifications(parent_, s).empty());
        DestroyWindow(s);
    }
    HWND s = Label(SS_NOTIFY);
    // The control must leave this slot to the program, so a value stored there has to read back
    // unchanged.
    SetWindowLongPtrW(s, GWL_USERDATA, 0x1234);
    EXPECT_EQ(GetWindowLongPtrW(s, GWL_USERDATA), 0x1234);
}

TEST_F(StaticTest, OnlyANotifyingStaticTakesTheMouse)
{
    RECT r{};
    HWND quiet = Label(SS_LEFT);
    HWND loud = Child(u"Static", u"loud", SS_NOTIFY, 10, 50, 200, 24, kId + 1);
    GetWindowRect(quiet, &r);
    // HTTRANSPARENT sends the search for the mouse's target on to the window beneath, which is how
    // the parent comes to get the click further down.
    EXPECT_EQ(SendMessageW(quiet, WM_NCHITTEST, 0, MAKELPARAM(r.left + 3, r.top + 3)), HTTRANSPARENT);
    GetWindowRect(loud, &r);
    EXPECT_EQ(SendMessageW(loud, WM_NCHITTEST, 0, MAKELPARAM(r.left + 3, r.top + 3)), HTCLIENT);

    QTest::mouseClick(Widget(loud), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Notifications(parent_, loud), std::vector<WORD>{STN_CLICKED});
    Log().clear();
    QTest::mouseClick(Widget(loud), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(Widget(loud), Qt::LeftButton, {}, QPoint(5, 5));
    // Ends the double click's second press. The whole sequence tells STN_CLICKED once and then
    // STN_DBLCLK, without a second STN_CLICKED for this release.
    QTest::mouseRelease(Widget(loud), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Notifications(parent_, loud), (std::vector<WORD>{STN_CLICKED, STN_DBLCLK}));

    // The label lets the press through: the parent gets it at its own coordinates.
    Log().clear();
    QTest::mouseClick(Widget(quiet), Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_TRUE(Notifications(parent_, quiet).empty());
    EXPECT_EQ(MessagesOf(quiet, {WM_LBUTTONDOWN}).size(), 0u);
    bool parentGotIt = false;
    for (const LoggedMsg& m : Log()) {
        if (m.hwnd == parent_ && m.msg == WM_LBUTTONDOWN) {
            parentGotIt = true;
            // The click at (5, 6) in a label placed at (10, 10) is (15, 16) for the parent.
            EXPECT_EQ(GET_X_LPARAM(m.lp), 15);
            EXPECT_EQ(GET_Y_LPARAM(m.lp), 16);
        }
    }
    // The coordinate checks run only if a press is found, so this catches a log without one.
    EXPECT_TRUE(parentGotIt);
}

TEST_F(StaticTest, EnablingIsToldWithNotify)
{
    HWND loud = Label(SS_NOTIFY);
    HWND quiet = Child(u"Static", u"q", SS_LEFT, 10, 50, 100, 20, kId + 1);
    EnableWindow(loud, FALSE);
    EnableWindow(loud, TRUE);
    EnableWindow(quiet, FALSE);
    // The exact list also shows that creating an enabled control tells the parent nothing.
    EXPECT_EQ(Notifications(parent_, loud), (std::vector<WORD>{STN_DISABLE, STN_ENABLE}));
    EXPECT_TRUE(Notifications(parent_, quiet).empty());
}

TEST_F(StaticTest, TextIsPlacedByItsStyleInTheParentsColours)
{
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 180));
    HWND current = nullptr;
    UINT asked = 0;
    // Answers for the control under test only. Returning true with a brush in *r makes that brush
    // the background; other messages are left alone by returning false.
    CurrentHandler() = [&](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
        if (m == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lp) == current) {
            asked = m;
            SetTextColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
            // Keeps the text from filling its own cells with the background colour on top of the
            // brush.
            SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            *r = reinterpret_cast<LRESULT>(blue);
            return true;
        }
        return false;
    };
    struct Case {
        DWORD style;
        const char* name;
    };
    for (const Case c : {Case{SS_LEFT, "left"}, Case{SS_CENTER, "centre"}, Case{SS_RIGHT, "right"}}) {
        SCOPED_TRACE(c.name);
        // Full blocks are solid ink across their cells, so the first and last inked columns show
        // where the text was placed, without the gaps that letters have at their sides.
        current = Label(c.style, u"\u2588\u2588");
        const QImage shot = plat::ui::GrabClient(current);
        EXPECT_EQ(asked, WM_CTLCOLORSTATIC);
        // The mask drops the alpha byte. The brush's blue of 180 is 0xB4, the lowest byte in Qt's
        // colour order.
        EXPECT_EQ(shot.pixel(shot.width() - 1, shot.height() - 1) & 0xFFFFFF, 0x0000B4u) << "background";
        const auto [lo, hi] = InkColumns(shot, qRgb(255, 255, 255));
        ASSERT_GE(hi, lo);
        if (c.style == SS_LEFT) {
            EXPECT_LE(lo, 2);
        }
        if (c.style == SS_RIGHT) {
            EXPECT_GE(hi, shot.width() - 3);
        }
        if (c.style == SS_CENTER) {
            // Compares the middle of the ink with the middle of the control: ink from 92 to 107 in
            // a width of 200 gives 99 against 100, within the tolerance.
            EXPECT_LE(std::abs((lo + hi) / 2 - shot.width() / 2), 2);
        }
        DestroyWindow(current);
    }
    CurrentHandler() = nullptr;
    // Deleted last, once the labels that paint with it and the handler that hands it out are gone.
    DeleteObject(blue);
}

TEST_F(StaticTest, FramesAndEdges)
{
    HWND frame = Label(SS_BLACKFRAME, u"", 40, 30);
    QImage shot = plat::ui::GrabClient(frame);
    const QRgb edge = Rgb(GetSysColor(COLOR_WINDOWFRAME));
    for (QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29), QPoint(20, 0), QPoint(0, 15)})
        EXPECT_EQ(shot.pixel(p), edge) << p.x() << "," << p.y();
    EXPECT_NE(shot.pixel(20, 15), edge) << "a frame leaves its inside alone";
    DestroyWindow(frame);

    HWND sunken = Label(SS_LEFT | SS_SUNKEN, u"", 40, 30);
    shot = plat::ui::GrabClient(sunken);
    // Sunken means dark at the top left and light at the bottom right; in a 40 by 30 control the
    // last pixel is (39, 29).
    EXPECT_EQ(shot.pixel(0, 0), Rgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(shot.pixel(39, 29), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
    DestroyWindow(sunken);

    // A client edge is the window's frame: the client area is 2 pixels in on every side.
    HWND edged = Label(SS_LEFT, u"", 40, 30, WS_EX_CLIENTEDGE);
    RECT c{};
    GetClientRect(edged, &c);
    EXPECT_EQ(c.right, 36);
    EXPECT_EQ(c.bottom, 26);
}

TEST_F(StaticTest, TheDefaultPaintInsideASubclassPaintDrawsNothing)
{
    HWND s = Label(SS_NOTIFY | SS_CENTER, u"text");
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    // The handler needs the object that is still being constructed from it, so it goes through
    // this pointer. No WM_PAINT may arrive before the pointer is set below, which is why the
    // repaint is asked for after that.
    Subclass* self = nullptr;
    Subclass sub(s, [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        // BeginPaint validates the update region, so the default handler's own BeginPaint, nested
        // in this one, finds nothing left to paint.
        HDC dc = BeginPaint(h, &ps);
        RECT c{};
        GetClientRect(h, &c);
        FillRect(dc, &c, magenta);
        *r = self->Default(h, m, w, l);  // the default paint, inside this one
        EndPaint(h, &ps);
        return true;
    });
    self = &sub;
    InvalidateRect(s, nullptr, TRUE);
    const QImage shot = plat::ui::GrabClient(s);
    // The whole client area was filled first, so a single pixel of text or erased background from
    // the default paint would be counted.
    EXPECT_EQ(PixelsOtherThan(shot, qRgb(255, 0, 255)), 0);
    DestroyWindow(s);
    DeleteObject(magenta);
}

TEST_F(StaticTest, TheWrapperCreatesAStatic)
{
    CWnd parent;
    // Wraps the fixture's existing window. It has to be detached at the end, or the wrapper's
    // destructor would take the fixture's window with it.
    ASSERT_TRUE(parent.Attach(parent_));
    {
        // The inner block ends the label's life while its parent is still attached.
        CStatic label;
        ASSERT_TRUE(label.Create(u"标签", SS_NOTIFY | WS_VISIBLE, CRect(5, 5, 100, 30), &parent));
        // No id is passed to Create, so the control gets the default, 0xFFFF.
        EXPECT_EQ(label.GetDlgCtrlID(), 0xFFFF);
        EXPECT_EQ(label.GetWindowText(), u"标签");
        char16_t cls[16] = {};
        GetClassNameW(label.m_hWnd, cls, 16);
        EXPECT_EQ(std::u16string(cls), u"Static");
    }
    parent.Detach();
}

}  // namespace
