// The hot key control: combinations typed on its widget (a table of keys and modifiers and the
// text they show), the modifiers shown while held, clearing, the rules, EN_CHANGE, the messages,
// the two-pixel frame, and the picture: the background erased in WM_ERASEBKGND (a subclass's
// stays under the text) and the text as the layer's own text drawing gives it.
#include "control_test_util.h"

#include "platform/ui/hot_key_ctrl.h"

namespace {

class HotKeyTest : public ControlTest {
protected:
    HWND Field(int w = 180, int h = 24) { return Child(HOTKEY_CLASSW, u"", WS_TABSTOP, 10, 10, w, h, 40); }
    static WORD HotKey(HWND h) { return static_cast<WORD>(SendMessageW(h, HKM_GETHOTKEY, 0, 0)); }
    std::vector<WORD> Changes(HWND h) const { return Notifications(parent_, h); }
};

struct TypedCase {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char16_t* shown;
    WORD hotKey;
};

TEST_F(HotKeyTest, TypedCombinationsShowAsText)
{
    const TypedCase cases[] = {
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, u"Ctrl + Alt + A",
         MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_ALT)},
        {Qt::Key_F5, Qt::NoModifier, u"F5", MAKEWORD(VK_F1 + 4, 0)},
        {Qt::Key_Home, Qt::ShiftModifier, u"Shift + Home", MAKEWORD(VK_HOME, HOTKEYF_SHIFT)},
        {Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, u"Ctrl + Shift + Alt + 1",
         MAKEWORD('1', HOTKEYF_CONTROL | HOTKEYF_SHIFT | HOTKEYF_ALT)},
        {Qt::Key_Space, Qt::ControlModifier, u"Ctrl + Space", MAKEWORD(VK_SPACE, HOTKEYF_CONTROL)},
        {Qt::Key_Z, Qt::NoModifier, u"Z", MAKEWORD('Z', 0)},
        {Qt::Key_Backspace, Qt::NoModifier, u"None", 0},
    };
    HWND hk = Field();
    QTest::mouseClick(Widget(hk), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(GetFocus(), hk);
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::string(QString::fromStdU16String(c.shown).toUtf8().constData()));
        Log().clear();
        QTest::keyClick(Widget(hk), c.key, c.mods);
        EXPECT_EQ(WindowText(hk), c.shown);
        EXPECT_EQ(HotKey(hk), c.hotKey);
        EXPECT_EQ(Changes(hk), std::vector<WORD>{EN_CHANGE});
    }
    // The same combination again changes nothing.
    QTest::keyClick(Widget(hk), Qt::Key_Z);
    Log().clear();
    QTest::keyClick(Widget(hk), Qt::Key_Z);
    EXPECT_TRUE(Changes(hk).empty());
}

TEST_F(HotKeyTest, HeldModifiersShowUntilReleased)
{
    HWND hk = Field();
    SetFocus(hk);
    SendMessageW(hk, HKM_SETHOTKEY, MAKEWORD('Q', HOTKEYF_ALT), 0);
    EXPECT_EQ(WindowText(hk), u"Alt + Q");
    // One key at a time, each with the modifiers held at that moment (QTest's key calls press and
    // release the modifiers around each key).
    auto send = [&](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers held) {
        QKeyEvent e(type, key, held);
        QApplication::sendEvent(Widget(hk), &e);
    };
    send(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(WindowText(hk), u"Ctrl + ");
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
    EXPECT_EQ(WindowText(hk), u"Ctrl + Shift + ");
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(WindowText(hk), u"Ctrl + ");
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(WindowText(hk), u"Alt + Q") << "no key came: the hot key stays";
    EXPECT_EQ(HotKey(hk), MAKEWORD('Q', HOTKEYF_ALT));
    EXPECT_TRUE(Changes(hk).empty());
}

TEST_F(HotKeyTest, TheRulesReplaceInvalidModifiers)
{
    CHotKeyCtrl hk;
    ASSERT_TRUE(hk.Create(WS_VISIBLE, CRect(10, 10, 190, 34), CWnd::FromHandle(parent_), 41));
    hk.SetRules(HKCOMB_NONE | HKCOMB_S, HOTKEYF_CONTROL | HOTKEYF_ALT);
    hk.SetFocus();
    QTest::keyClick(Widget(hk), Qt::Key_B);
    EXPECT_EQ(hk.GetHotKeyName(), u"Ctrl + Alt + B");
    QTest::keyClick(Widget(hk), Qt::Key_C, Qt::ShiftModifier);
    EXPECT_EQ(hk.GetHotKeyName(), u"Ctrl + Alt + C");
    QTest::keyClick(Widget(hk), Qt::Key_D, Qt::ControlModifier);
    WORD vk = 0, mods = 0;
    hk.GetHotKey(vk, mods);
    EXPECT_EQ(vk, 'D');
    EXPECT_EQ(mods, HOTKEYF_CONTROL) << "a valid combination keeps its modifiers";
    // Set by the program: shown, no EN_CHANGE; the text is not the program's to set.
    Log().clear();
    hk.SetHotKey(VK_F1 + 11, HOTKEYF_SHIFT);
    EXPECT_EQ(hk.GetHotKeyName(), u"Shift + F12");
    EXPECT_TRUE(Changes(hk).empty());
    EXPECT_FALSE(SetWindowTextW(hk, u"text"));
    EXPECT_EQ(hk.GetHotKeyName(), u"Shift + F12");
    hk.SetHotKey(0, 0);
    EXPECT_EQ(hk.GetHotKeyName(), u"None");
    hk.DestroyWindow();
}

TEST_F(HotKeyTest, TabAndEscapeAreLeftToTheDialog)
{
    HWND hk = Field();
    SetFocus(hk);
    SendMessageW(hk, HKM_SETHOTKEY, MAKEWORD('A', HOTKEYF_CONTROL), 0);
    Log().clear();
    QTest::keyClick(Widget(hk), Qt::Key_Escape);
    EXPECT_EQ(HotKey(hk), MAKEWORD('A', HOTKEYF_CONTROL));
    EXPECT_TRUE(Changes(hk).empty());
    EXPECT_EQ(SendMessageW(hk, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_WANTARROWS);
}

TEST_F(HotKeyTest, ATwoPixelFrameAndTheTextOverTheErasedBackground)
{
    HWND hk = Field(180, 24);
    RECT wr{}, cr{};
    GetWindowRect(hk, &wr);
    GetClientRect(hk, &cr);
    EXPECT_EQ(cr.right, 176);
    EXPECT_EQ(cr.bottom, 20);
    SendMessageW(hk, HKM_SETHOTKEY, MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_ALT), 0);
    // The text as the layer draws it in the control's font, on the window colour.
    auto expected = [&](COLORREF background) {
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateCompatibleBitmap(nullptr, cr.right, cr.bottom);
        HGDIOBJ old = SelectObject(mem, bmp);
        FillSolidRect(mem, &cr, background);
        SelectObject(mem, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(mem, TRANSPARENT);
        SetTextColor(mem, GetSysColor(COLOR_WINDOWTEXT));
        RECT r{2, 0, cr.right, cr.bottom};
        DrawTextW(mem, u"Ctrl + Alt + A", -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(mem, old);
        plat::ForgetDrawState(mem);
        DeleteDC(mem);
        QImage img = bmp->Image().convertToFormat(QImage::Format_RGB32);
        DeleteObject(bmp);
        return img;
    };
    const QImage plain = plat::ui::GrabClient(hk).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(plain, expected(GetSysColor(COLOR_WINDOW)));
    EXPECT_GT(PixelsOtherThan(plain, Rgb(GetSysColor(COLOR_WINDOW))), 10) << "the text shows";
    // A subclass paints the background on WM_ERASEBKGND; the default paint keeps it.
    const COLORREF green = RGB(0, 160, 0);
    Subclass skin(hk, [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
        if (m != WM_ERASEBKGND) return false;
        RECT c{};
        GetClientRect(h, &c);
        FillSolidRect(reinterpret_cast<HDC>(wp), &c, green);
        *r = 1;
        return true;
    });
    InvalidateRect(hk, nullptr, TRUE);
    const QImage skinned = plat::ui::GrabClient(hk).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(skinned, expected(green));
}

TEST_F(HotKeyTest, TinyFieldsPaintSafely)
{
    for (QSize size : {QSize(1, 1), QSize(0, 0), QSize(4, 4), QSize(5, 5)}) {
        HWND hk = Field(size.width(), size.height());
        SendMessageW(hk, HKM_SETHOTKEY, MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_ALT), 0);
        SetFocus(hk);
        plat::ui::GrabClient(hk);
        DestroyWindow(hk);
    }
}

}  // namespace
