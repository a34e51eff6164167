// The factory's rich edits from tiny skins: the style table read back from the windows (each edit
// flag on its own, the alignment left out), the transparent extended style that lets the window's
// picture show through where there is no text, the control class, a missing IDs name and a
// rectangle beyond the coordinate range.
#include "skin_window_fixture.h"

#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_rich_edit_ctrl.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

using namespace skinwin;
using namespace SkinKit;

constexpr int kWin = 3600;
constexpr QRgb kBackground = qRgb(30, 140, 90);

class RichEditFactoryTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        m_wnd.reset();
        ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
    void Window()
    {
        m_skin.Window("IDW_RE", kWin, {"BkN=re_n.bmp", "BkH=re_n.bmp", "BkS=re_n.bmp", "BkD=re_n.bmp"});
        m_skin.Image("re_n.bmp", FilledImage(400, 400, kBackground));
    }
    void RichEdit(int id, int row, const std::vector<std::string>& keys, const std::string& ids = "")
    {
        const std::string name = ids.empty() ? "IDC_RE" + std::to_string(id) : ids;
        if (ids.empty()) m_skin.Define(name, id);
        std::vector<std::string> lines = {"[IDW_RE_" + std::to_string(id) + "]", "Type=RICHEDIT", "IDs=" + name,
                                          "Rect=10," + std::to_string(10 + row * 12) + ",150," +
                                              std::to_string(20 + row * 12)};
        lines.insert(lines.end(), keys.begin(), keys.end());
        m_skin.Lines(lines);
    }
    void Create()
    {
        ASSERT_EQ(m_skin.Load(), kSkinOk);
        m_wnd = std::make_unique<TestSkinWnd>(kWin);
        ASSERT_TRUE(m_wnd->Create(kWin, WS_POPUP | WS_VISIBLE, nullptr));
        plat::ui::PumpMessages();
    }
    HWND Item(int id) const { return GetDlgItem(m_wnd->GetSafeHwnd(), id); }
    DWORD Style(int id) const { return static_cast<DWORD>(GetWindowLongW(Item(id), GWL_STYLE)); }

    TinySkin m_skin;
    std::unique_ptr<TestSkinWnd> m_wnd;
};

// Every bit the factory may decide for a rich edit.
constexpr DWORD kDecided = WS_VISIBLE | WS_DISABLED | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | 0x3FFFu;
// What a section that says nothing gets: visible, a tab stop, automatic horizontal scrolling.
constexpr DWORD kDefaults = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;

TEST_F(RichEditFactoryTest, EachFlagOnItsOwnAndNoAlignment)
{
    Window();
    struct Case {
        std::vector<std::string> keys;
        DWORD expected;
    };
    const Case cases[] = {
        {{}, kDefaults},
        {{"IsHScroll=1"}, kDefaults | WS_HSCROLL},
        {{"IsVScroll=1"}, kDefaults | WS_VSCROLL},
        {{"IsWantReturn=1"}, kDefaults | ES_WANTRETURN},
        {{"IsAutoHScroll=0"}, kDefaults & ~static_cast<DWORD>(ES_AUTOHSCROLL)},
        {{"IsAutoVScroll=1"}, kDefaults | ES_AUTOVSCROLL},
        {{"IsLowerCase=1"}, kDefaults | ES_LOWERCASE},
        {{"IsUpperCase=1"}, kDefaults | ES_UPPERCASE},
        {{"IsNumber=1"}, kDefaults | ES_NUMBER},
        {{"IsPassword=1"}, kDefaults | ES_PASSWORD},
        {{"IsReadOnly=1"}, kDefaults | ES_READONLY},
        {{"IsMultiline=1"}, kDefaults | ES_MULTILINE},
        {{"IsTabStop=0"}, kDefaults & ~static_cast<DWORD>(WS_TABSTOP)},
        {{"IsVisible=0", "IsDisabled=1"}, (kDefaults & ~static_cast<DWORD>(WS_VISIBLE)) | WS_DISABLED},
        // The edit's alignment is not the rich edit's: centred and right give nothing.
        {{"HorAligMode=1"}, kDefaults},
        {{"HorAligMode=2", "IsMultiline=1"}, kDefaults | ES_MULTILINE},
        // Everything at once.
        {{"IsHScroll=1", "IsVScroll=1", "IsWantReturn=1", "IsAutoVScroll=1", "IsNumber=1", "IsReadOnly=1",
          "IsMultiline=1", "HorAligMode=2"},
         kDefaults | WS_HSCROLL | WS_VSCROLL | ES_WANTRETURN | ES_AUTOVSCROLL | ES_NUMBER | ES_READONLY | ES_MULTILINE},
    };
    int id = 3601;
    for (const Case& c : cases) {
        RichEdit(id, id - 3601, c.keys);
        ++id;
    }
    Create();
    id = 3601;
    for (const Case& c : cases) {
        const HWND h = Item(id);
        ASSERT_NE(h, nullptr) << id;
        EXPECT_EQ(Style(id) & kDecided, c.expected) << id << std::hex << " got " << (Style(id) & kDecided);
        EXPECT_TRUE(Style(id) & WS_CHILD);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE)) & WS_EX_TRANSPARENT,
                  static_cast<DWORD>(WS_EX_TRANSPARENT))
            << id;
        EXPECT_NE(dynamic_cast<CSkinRichEditCtrl*>(CWnd::FromHandlePermanent(h)), nullptr) << id;
        ++id;
    }
}

TEST_F(RichEditFactoryTest, TheWindowShowsThroughAndTextIsTyped)
{
    Window();
    m_skin.Define("IDC_RE_TEXT", 3610);
    m_skin.Lines({"[IDW_RE_TEXT]", "Type=RICHEDIT", "IDs=IDC_RE_TEXT", "Rect=20,20,220,120", "IsMultiline=1"});
    Create();
    const HWND h = Item(3610);
    ASSERT_NE(h, nullptr);
    // No background of its own: the window's picture under the whole control.
    QImage shown = WindowPicture(m_wnd->GetSafeHwnd());
    for (const QPoint& p : {QPoint(21, 21), QPoint(120, 70), QPoint(218, 118)})
        EXPECT_EQ(shown.pixel(p), kBackground) << p.x() << "," << p.y();
    // Typed text shows over it; around the text the window's picture stays.
    ClickAt(h, POINT{10, 10});
    QTest::keyClicks(plat::ui::WidgetForWindow(h), QStringLiteral("WWWW"));
    plat::ui::PumpMessages();
    char16_t text[16] = {};
    GetWindowTextW(h, text, 16);
    EXPECT_EQ(std::u16string(text), u"WWWW");
    shown = WindowPicture(m_wnd->GetSafeHwnd());
    int ink = 0;
    for (int y = 20; y < 120; ++y)
        for (int x = 20; x < 220; ++x) ink += shown.pixel(x, y) != kBackground;
    EXPECT_GT(ink, 10) << "the typed text";
    EXPECT_EQ(shown.pixel(218, 118), kBackground);
}

TEST_F(RichEditFactoryTest, MissingNamesAndRectanglesOutOfRange)
{
    Window();
    // An IDs name "Resource.h" lacks: the control is made with id -1.
    m_skin.Lines({"[IDW_RE_NONAME]", "Type=RICHEDIT", "IDs=IDC_RE_NOT_DEFINED", "Rect=10,10,100,30"});
    m_skin.Define("IDC_RE_FAR", 3620);
    m_skin.Lines({"[IDW_RE_FAR]", "Type=RICHEDIT", "IDs=IDC_RE_FAR", "Rect=10,10,40000,30"});
    Create();
    const auto& layout = m_wnd->LayoutRecords();
    ASSERT_EQ(layout.size(), 1u) << "a rectangle beyond the coordinate range makes no control";
    EXPECT_EQ(GetDlgCtrlID(layout[0].Window()), -1) << "created with id -1";
    EXPECT_EQ(layout[0].DesignRect().right, 100) << "and laid out";
    EXPECT_EQ(Item(3620), nullptr);
}

}  // namespace
