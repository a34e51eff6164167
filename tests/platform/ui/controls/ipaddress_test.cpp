// The IP address control: its four field edits (order, ids, frame), the messages (set, get,
// clear, is-blank, range, focus, the dotted text), typing into the fields with real keys (digits
// only, a third digit or '.' moving on, the arrows and Backspace between fields, a full field
// starting the next), the number kept inside the range on leaving with IPN_FIELDCHANGED and the
// parent's answer, EN_CHANGE, the fields' colours from the parent or reflected by a window
// object, and tiny controls.
#include "control_test_util.h"

#include "platform/ui/ip_address_ctrl.h"

#include <array>

namespace {

// One IPN_FIELDCHANGED as the tests compare it. Equality and the stream operator let EXPECT_EQ
// match a whole vector of them and print readable pairs when it fails.
struct FieldChange {
    int field;
    int value;
    bool operator==(const FieldChange& o) const { return field == o.field && value == o.value; }
};
std::ostream& operator<<(std::ostream& os, const FieldChange& f)
{
    return os << "(" << f.field << ", " << f.value << ")";
}

class IpAddressTest : public ControlTest {
protected:
    // The handler only listens: it returns false also for the notifications it records, so it does
    // not claim the message. A new number for the field travels back through the record itself,
    // not through the message's result.
    void SetUp() override
    {
        ControlTest::SetUp();
        CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT*) {
            // The order of the tests matters: lp may be read as an NMHDR only once the message is
            // known to be WM_NOTIFY.
            if (h != parent_ || m != WM_NOTIFY || reinterpret_cast<NMHDR*>(lp)->code != IPN_FIELDCHANGED) return false;
            auto* nm = reinterpret_cast<NMIPADDRESS*>(lp);
            // Recorded before answer_ runs, so changes_ holds the number the control proposed, not
            // the one answer_ may write into iValue.
            changes_.push_back({nm->iField, nm->iValue});
            if (answer_) answer_(nm);
            return false;
        };
    }
    HWND Ip(int w = 160, int h = 24) { return Child(WC_IPADDRESSW, u"", WS_TABSTOP, 10, 10, w, h, 50); }
    // Walks the control's children in sibling order. Slots after the last child stay null, and a
    // fifth child would go unnoticed here, so the order test looks for one itself.
    static std::array<HWND, 4> Fields(HWND ip)
    {
        std::array<HWND, 4> f{};
        HWND h = GetWindow(ip, GW_CHILD);
        for (HWND& slot : f) {
            slot = h;
            h = h ? GetWindow(h, GW_HWNDNEXT) : nullptr;
        }
        return f;
    }
    // Keys go to the window that has the focus.
    static void Type(const char* text) { QTest::keyClicks(Widget(GetFocus()), text); }
    static void Key(Qt::Key key) { QTest::keyClick(Widget(GetFocus()), key); }
    std::vector<WORD> Changes(HWND ip) const { return Notifications(parent_, ip); }

    std::vector<FieldChange> changes_;
    std::function<void(NMIPADDRESS*)> answer_;
};

TEST_F(IpAddressTest, FourFieldEditsInOrderInsideATwoPixelFrame)
{
    HWND ip = Ip();
    RECT wr{}, cr{};
    GetWindowRect(ip, &wr);
    GetClientRect(ip, &cr);
    // 160 by 24 outside, less two pixels on each side, leaves 156 by 20.
    EXPECT_EQ(cr.right, 156);
    EXPECT_EQ(cr.bottom, 20);
    const auto fields = Fields(ip);
    // Starting at -1 lets the first field begin at 0. RECT.right is exclusive, so a left edge
    // greater than the previous right one means at least one free pixel between two fields.
    int lastRight = -1;
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(fields[i], nullptr);
        char16_t cls[16] = {};
        GetClassNameW(fields[i], cls, 16);
        EXPECT_EQ(std::u16string(cls), u"Edit");
        EXPECT_EQ(GetDlgCtrlID(fields[i]), i + 1);
        EXPECT_EQ(SendMessageW(fields[i], EM_GETLIMITTEXT, 0, 0), 3);
        RECT r{};
        GetWindowRect(fields[i], &r);
        // The RECT is mapped as two points, its corners, from the screen into the control's client
        // area.
        MapWindowPoints(nullptr, ip, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GT(r.left, lastRight) << "left to right, with room for the dots";
        EXPECT_LE(r.right, cr.right);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.bottom, cr.bottom);
        lastRight = r.right;
    }
    EXPECT_EQ(GetWindow(fields[3], GW_HWNDNEXT), nullptr);
}

TEST_F(IpAddressTest, MessagesSetGetClearAndTheDottedText)
{
    CIPAddressCtrl ip;
    ASSERT_TRUE(ip.Create(WS_VISIBLE, CRect(10, 10, 170, 34), CWnd::FromHandle(parent_), 51));
    EXPECT_TRUE(ip.IsBlank());
    // A start value other than 0 shows that the call below really writes the address of a blank
    // control.
    DWORD a = 1;
    EXPECT_EQ(ip.GetAddress(a), 0);
    EXPECT_EQ(a, 0u);
    Log().clear();
    ip.SetAddress(127, 0, 0, 1);
    EXPECT_EQ(ip.GetWindowText(), u"127.0.0.1");
    EXPECT_EQ(Changes(ip), std::vector<WORD>{EN_CHANGE}) << "one change for the whole address";
    BYTE b1 = 0, b2 = 0, b3 = 0, b4 = 0;
    EXPECT_EQ(ip.GetAddress(b1, b2, b3, b4), 4);
    EXPECT_EQ(b1, 127);
    EXPECT_EQ(b4, 1);
    EXPECT_FALSE(ip.IsBlank());
    Log().clear();
    ip.SetAddress(MAKEIPADDRESS(127, 0, 0, 1));
    EXPECT_TRUE(Changes(ip).empty()) << "nothing changed";
    // Fields 1 and 3 are blank here. They count for nothing in the returned number of fields (2)
    // and stand as 0 in the packed address, 10.0.255.0.
    EXPECT_TRUE(SetWindowTextW(ip, u"10..255."));
    EXPECT_EQ(ip.GetWindowText(), u"10..255.");
    EXPECT_EQ(ip.GetAddress(a), 2);
    EXPECT_EQ(a, MAKEIPADDRESS(10, 0, 255, 0));
    // Five fields, a letter and a four-digit field are each refused as a whole. The text read
    // afterwards is still the old one, so no part of a refused text got in.
    EXPECT_FALSE(SetWindowTextW(ip, u"1.2.3.4.5"));
    EXPECT_FALSE(SetWindowTextW(ip, u"1.x.3.4"));
    EXPECT_FALSE(SetWindowTextW(ip, u"1234.1.1.1"));
    EXPECT_EQ(ip.GetWindowText(), u"10..255.");
    // Two digits, three digits and the three dots, which are there even beside blank fields: 2 + 3
    // + 3 = 8.
    EXPECT_EQ(GetWindowTextLengthW(ip), 8);
    ip.ClearAddress();
    EXPECT_TRUE(ip.IsBlank());
    EXPECT_EQ(ip.GetWindowText(), u"...");
    // Fields are numbered 0 to 3, so 4 is refused, and so is a range whose low end is above its
    // high end.
    EXPECT_FALSE(ip.SetFieldRange(4, 0, 10));
    EXPECT_FALSE(ip.SetFieldRange(0, 20, 10));
    EXPECT_TRUE(ip.SetFieldRange(0, 10, 20));
    ip.DestroyWindow();
}

TEST_F(IpAddressTest, TypingAnAddressMovesFromFieldToField)
{
    HWND ip = Ip();
    const auto f = Fields(ip);
    SetFocus(ip);
    EXPECT_EQ(GetFocus(), f[0]) << "the control passes the focus to its first field";
    Log().clear();
    // Type looks the focus up once per call and sends all its characters to that window. Text for
    // the next field therefore needs a call of its own.
    Type("127");
    EXPECT_EQ(GetFocus(), f[1]) << "a third digit moves on";
    Type("0.");
    EXPECT_EQ(GetFocus(), f[2]) << "so does a dot";
    // The letter and the space are dropped, the 0 is kept, and the dot moves on because the field
    // is no longer empty.
    Type("x0 .");
    EXPECT_EQ(GetFocus(), f[3]);
    Type("1");
    EXPECT_EQ(WindowText(ip), u"127.0.0.1");
    // Field 3 is missing from the list because the focus has not left it yet.
    EXPECT_EQ(changes_, (std::vector<FieldChange>{{0, 127}, {1, 0}, {2, 0}}));
    EXPECT_EQ(Changes(ip).size(), 6u) << "one EN_CHANGE per digit typed";
    // A dot in an empty field stays there.
    SetWindowTextW(f[3], u"");
    SetFocus(f[3]);
    Type(".");
    EXPECT_EQ(GetFocus(), f[3]);
}

TEST_F(IpAddressTest, ArrowsAndBackspaceCrossFieldBorders)
{
    HWND ip = Ip();
    const auto f = Fields(ip);
    SetWindowTextW(ip, u"1.22..4");
    SetFocus(f[1]);
    // An empty selection at position 0 puts the caret before the first digit, where the left arrow
    // has nowhere to go inside the field.
    SendMessageW(f[1], EM_SETSEL, 0, 0);
    Key(Qt::Key_Left);
    EXPECT_EQ(GetFocus(), f[0]);
    EXPECT_EQ(LOWORD(SendMessageW(f[0], EM_GETSEL, 0, 0)), 1) << "at the end of the previous field";
    Key(Qt::Key_Right);
    EXPECT_EQ(GetFocus(), f[1]);
    EXPECT_EQ(LOWORD(SendMessageW(f[1], EM_GETSEL, 0, 0)), 0) << "at the start of the next field";
    Key(Qt::Key_Right);
    EXPECT_EQ(GetFocus(), f[1]) << "inside a field the arrow moves the caret";
    SetFocus(f[2]);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(GetFocus(), f[1]) << "Backspace in an empty field goes back";
    Key(Qt::Key_Backspace);
    EXPECT_EQ(WindowText(f[1]), u"2");
    // A full field: the next digit starts the following field.
    SetWindowTextW(f[0], u"123");
    SetFocus(f[0]);
    SendMessageW(f[0], EM_SETSEL, 3, 3);
    // Field 1 still holds "2" from the step above. Finding "9" alone there shows that the digit
    // replaces the old text and does not join it.
    Type("9");
    EXPECT_EQ(GetFocus(), f[1]);
    EXPECT_EQ(WindowText(f[0]), u"123");
    EXPECT_EQ(WindowText(f[1]), u"9");
}

TEST_F(IpAddressTest, LeavingAFieldKeepsItsNumberInTheRange)
{
    HWND ip = Ip();
    const auto f = Fields(ip);
    ASSERT_TRUE(SendMessageW(ip, IPM_SETRANGE, 1, MAKEIPRANGE(10, 20)));
    SetFocus(f[0]);
    // The third digit moves the focus on, and that leaving cuts 300 to 255. In the next field 5 is
    // below the range 10 to 20 set for field 1 and is raised to 10. The notification carries the
    // corrected number.
    Type("300");
    EXPECT_EQ(WindowText(f[0]), u"255");
    Type("5.");
    EXPECT_EQ(WindowText(f[1]), u"10");
    EXPECT_EQ(changes_, (std::vector<FieldChange>{{0, 255}, {1, 10}}));
    // The parent may put another number in.
    answer_ = [](NMIPADDRESS* nm) {
        if (nm->iField == 2) nm->iValue = 77;
    };
    Type("3");
    SetFocus(f[3]);
    EXPECT_EQ(WindowText(f[2]), u"77");
    // Leaving a blank field tells -1 and leaves it blank.
    changes_.clear();
    SetFocus(f[0]);
    EXPECT_EQ(changes_, (std::vector<FieldChange>{{3, -1}}));
    EXPECT_EQ(WindowText(ip), u"255.10.77.");
    // The focus goes to the first blank field.
    SendMessageW(ip, IPM_SETFOCUS, 9, 0);
    EXPECT_EQ(GetFocus(), f[3]);
    SendMessageW(ip, IPM_SETFOCUS, 1, 0);
    EXPECT_EQ(GetFocus(), f[1]);
    // A click between the fields goes to the nearest one.
    RECT r3{};
    GetWindowRect(f[3], &r3);
    MapWindowPoints(nullptr, ip, reinterpret_cast<POINT*>(&r3), 2);
    const QPoint frame(2, 2);  // the widget holds the frame around the client area
    QTest::mouseClick(Widget(ip), Qt::LeftButton, {}, QPoint(r3.left - 2, 10) + frame);
    EXPECT_EQ(GetFocus(), f[3]);
}

// A field edit with a window object that answers its colours itself.
class OwnColourEdit : public CEdit {
public:
    HBRUSH brush = nullptr;

protected:
    // The reflected form of the colour message: the edit is asked for its own brush, and a brush
    // returned here is used without asking the parent.
    HBRUSH CtlColor(CDC*, UINT) { return brush; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnColourEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST_F(IpAddressTest, TheFieldsColoursComeFromTheParentOrTheirObject)
{
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    HBRUSH cyan = CreateSolidBrush(RGB(0, 255, 255));
    // The fixture's handler is kept to serve the other messages and is put back at the end. The
    // replacement holds the locals of this test by reference, so it must not outlive them.
    auto base = CurrentHandler();
    std::vector<HWND> asked;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
        if (h == parent_ && m == WM_CTLCOLOREDIT) {
            asked.push_back(reinterpret_cast<HWND>(lp));
            *r = reinterpret_cast<LRESULT>(yellow);
            return true;
        }
        return base(h, m, wp, lp, r);
    };
    CIPAddressCtrl ip;
    ASSERT_TRUE(ip.Create(WS_VISIBLE, CRect(10, 10, 170, 34), CWnd::FromHandle(parent_), 52));
    const HWND f0 = ip.GetFieldWindow(0);
    const HWND f1 = ip.GetFieldWindow(1);
    EXPECT_EQ(GetWindow(f0, GW_HWNDNEXT), f1);
    EXPECT_EQ(ip.GetFieldWindow(4), nullptr);
    OwnColourEdit own;
    own.brush = cyan;
    ASSERT_TRUE(own.SubclassWindow(f1));
    RECT r{};
    GetClientRect(f0, &r);
    const QPoint inside(2, r.bottom / 2);
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(plat::ui::GrabClient(f0).pixel(inside) & 0xFFFFFF, qRgb(255, 255, 0) & 0xFFFFFF);
    EXPECT_EQ(plat::ui::GrabClient(f1).pixel(inside) & 0xFFFFFF, qRgb(0, 255, 255) & 0xFFFFFF);
    EXPECT_NE(std::find(asked.begin(), asked.end(), f0), asked.end()) << "the parent was asked for field 0";
    EXPECT_EQ(std::find(asked.begin(), asked.end(), f1), asked.end()) << "field 1's object answered first";
    // The control itself is painted with the parent's answer too, dots in the text colour.
    EXPECT_EQ(plat::ui::GrabClient(ip).pixel(0, 0) & 0xFFFFFF, qRgb(255, 255, 0) & 0xFFFFFF);
    // Typing in the subclassed field keeps the control's behaviour.
    SetFocus(f1);
    Type("12.");
    EXPECT_EQ(GetFocus(), ip.GetFieldWindow(2));
    own.UnsubclassWindow();
    ip.DestroyWindow();
    CurrentHandler() = base;
    DeleteObject(yellow);
    DeleteObject(cyan);
}

TEST_F(IpAddressTest, DestroyedWithTheFocusInAFieldTellsNothingMore)
{
    HWND ip = Ip();
    SetFocus(Fields(ip)[2]);
    Type("12");
    // Two digits do not move the focus on, so the field still has an unreported number when the
    // window is destroyed. Losing the focus that way must not send IPN_FIELDCHANGED.
    changes_.clear();
    DestroyWindow(ip);
    EXPECT_TRUE(changes_.empty());
}

TEST_F(IpAddressTest, TinyControlsWorkSafely)
{
    for (QSize size : {QSize(1, 1), QSize(0, 0), QSize(10, 10)}) {
        HWND ip = Ip(size.width(), size.height());
        SendMessageW(ip, IPM_SETADDRESS, 0, MAKEIPADDRESS(192, 168, 1, 1));
        SetFocus(ip);
        // There is nothing to expect of the text in so little room. The test passes by getting
        // through the address, the focus, the keys and the painting at each size.
        Type("1.2.3.4");
        plat::ui::GrabClient(ip);
        DestroyWindow(ip);
    }
}

}  // namespace
