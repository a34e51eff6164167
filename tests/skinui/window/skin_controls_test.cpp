// The control factory on real windows and the skinned button, edit, static and combo box driven
// by real mouse and key events: styles read back from the windows, the images each control gets
// in the three image modes, fonts and colours per look, the mask bitmap's shape, the looks a
// button takes under the mouse, the parent's owner-draw and caption offers, the text rectangles,
// the edit's background, a combo box's choice by mouse and by keys, and the images each control
// frees when it goes.
#include "skin_window_fixture.h"

#include "../draw/region_reference.h"
#include "platform/base/text.h"
#include "skinui/skinkit/skin_button.h"
#include "skinui/skinkit/skin_combo_box.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_edit.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_static.h"

#include <QBitmap>
#include <QTest>

#include <cstring>
#include <string>

namespace {

using namespace skinwin;
using namespace SkinKit;

constexpr int kWin = 3000;
// The window's four state backgrounds are plain colours, so every cut-out tells its state.
constexpr QRgb kN = qRgb(200, 10, 10);
constexpr QRgb kH = qRgb(10, 200, 10);
constexpr QRgb kS = qRgb(10, 10, 200);
constexpr QRgb kD = qRgb(120, 120, 120);
// The checked images of the check boxes, from files.
constexpr QRgb kCN = qRgb(250, 250, 0);
constexpr QRgb kCH = qRgb(0, 250, 250);
constexpr QRgb kCS = qRgb(250, 0, 250);
constexpr QRgb kCD = qRgb(60, 60, 60);

std::string RectText(int l, int t, int r, int b)
{
    return "Rect=" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
}

// A font record in the skin's text form, of the given height and face.
std::string FontText(int height, const char16_t* face, int weight = 400)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = GB2312_CHARSET;
    std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
    return plat::Utf16ToUtf8(WriteStructValue(lf));
}

class SkinControlsTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        m_wnd.reset();
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }

    // The window section (300 x 200, plain state backgrounds) and its control sections.
    void Window(const std::vector<std::string>& keys = {}, int width = 300, int height = 200)
    {
        std::vector<std::string> all = {"BkN=c_n.bmp", "BkH=c_h.bmp", "BkS=c_s.bmp", "BkD=c_d.bmp"};
        all.insert(all.end(), keys.begin(), keys.end());
        m_skin.Window("IDW_C", kWin, all);
        m_skin.Image("c_n.bmp", FilledImage(width, height, kN));
        m_skin.Image("c_h.bmp", FilledImage(width, height, kH));
        m_skin.Image("c_s.bmp", FilledImage(width, height, kS));
        m_skin.Image("c_d.bmp", FilledImage(width, height, kD));
        m_skin.Image("cn.bmp", FilledImage(80, 30, kCN));
        m_skin.Image("ch.bmp", FilledImage(80, 30, kCH));
        m_skin.Image("cs.bmp", FilledImage(80, 30, kCS));
        m_skin.Image("cd.bmp", FilledImage(80, 30, kCD));
    }
    void Control(const std::string& suffix, const std::string& type, const std::string& ids, int id,
                 const std::vector<std::string>& keys)
    {
        if (!ids.empty() && id) m_skin.Define(ids, id);
        std::vector<std::string> lines = {"[IDW_C_" + suffix + "]", "Type=" + type};
        if (!ids.empty()) lines.push_back("IDs=" + ids);
        lines.insert(lines.end(), keys.begin(), keys.end());
        m_skin.Lines(lines);
    }
    // Loads the skin and creates the window (shown).
    TestSkinWnd& Create()
    {
        EXPECT_EQ(m_skin.Load(), kSkinOk);
        m_wnd = std::make_unique<TestSkinWnd>(kWin);
        EXPECT_TRUE(m_wnd->Create(kWin, WS_POPUP | WS_VISIBLE, nullptr));
        m_wnd->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        plat::ui::PumpMessages();
        return *m_wnd;
    }
    HWND Item(int id) const { return GetDlgItem(m_wnd->GetSafeHwnd(), id); }
    template <typename T>
    T* Object(int id) const
    {
        return dynamic_cast<T*>(CWnd::FromHandlePermanent(Item(id)));
    }
    // The control's pixel at a client point, as it shows.
    QRgb PixelOf(int id, QPoint at = QPoint(2, 2)) const { return WindowPicture(Item(id)).pixel(at); }
    int Commands(int id, WORD code) const
    {
        int n = 0;
        for (const MSG& m : m_wnd->received) {
            if (m.message == WM_COMMAND && LOWORD(m.wParam) == id && HIWORD(m.wParam) == code) ++n;
        }
        return n;
    }

    TinySkin m_skin;
    std::unique_ptr<TestSkinWnd> m_wnd;
};

// ---- factory ------------------------------------------------------------------------------------

TEST_F(SkinControlsTest, StylesReadBackFromTheWindows)
{
    Window();
    struct Case {
        const char* type;
        std::vector<std::string> keys;
        DWORD mask;      // the bits the factory decides for the type
        DWORD expected;  // what the window must have of them
    };
    const DWORD common = WS_VISIBLE | WS_DISABLED | WS_TABSTOP | WS_GROUP;
    const DWORD editBits = common | WS_HSCROLL | WS_VSCROLL | 0x3FFFu;
    const DWORD comboBits = common | 0x7FC3u;
    const DWORD buttonBits = common | 0x200Fu;
    const Case cases[] = {
        {"EDIT", {}, editBits, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL},
        {"EDIT",
         {"IsPassword=1", "IsNumber=1", "HorAligMode=2", "IsTabStop=0"},
         editBits,
         WS_VISIBLE | ES_AUTOHSCROLL | ES_PASSWORD | ES_NUMBER | ES_RIGHT},
        {"EDIT",
         {"IsMultiline=1", "IsWantReturn=1", "IsAutoVScroll=1", "IsReadOnly=1", "HorAligMode=1"},
         editBits,
         WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_READONLY |
             ES_CENTER},
        {"EDIT",
         {"IsUpperCase=1", "IsVisible=0", "IsDisabled=1", "IsAutoHScroll=0"},
         editBits,
         WS_DISABLED | WS_TABSTOP | ES_UPPERCASE},
        {"COMBOBOX", {}, comboBits, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT},
        {"COMBOBOX",
         {"ComboStyle=2", "IsSort=0", "IsDisableNoScroll=1", "IsUpperCase=1"},
         comboBits,
         WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | CBS_DISABLENOSCROLL | CBS_UPPERCASE},
        {"COMBOBOX",
         {"ComboStyle=0", "IsLowerCase=1", "IsAutoHScroll=0", "IsTabStop=0"},
         comboBits,
         WS_VISIBLE | CBS_SIMPLE | CBS_SORT | CBS_LOWERCASE},
        {"PUSHBUTTON", {"IsDefPushButton=1", "IsTabStop=1"}, buttonBits, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {"PUSHBUTTON", {"IsMultiline=1"}, buttonBits, WS_VISIBLE | BS_MULTILINE},
        {"CHECK", {"IsTabStop=1"}, buttonBits, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
        {"RADIO", {"IsGroup=1"}, buttonBits, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON},
        {"STATIC", {}, common | 0xFFFFu, WS_VISIBLE | SS_NOTIFY},
    };
    int id = 100;
    for (const Case& c : cases) {
        std::vector<std::string> keys = {RectText(10, 10 + id - 100, 80, 30 + id - 100)};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        Control("S" + std::to_string(id), c.type, "IDC_S" + std::to_string(id), id, keys);
        ++id;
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

TEST_F(SkinControlsTest, CutOutsCombinedSlicesAndSeparateFiles)
{
    Window();
    m_skin.Image("four.bmp", CoordinateImage(200, 30, 7));
    m_skin.Image("eight.bmp", CoordinateImage(203, 22, 8));
    Control("Cut", "PUSHBUTTON", "IDC_CUT", 101, {RectText(10, 20, 90, 44), "Caption=切"});
    Control("Four", "PUSHBUTTON", "IDC_FOUR", 102,
            {RectText(100, 20, 150, 50), "IsSpecifyImages=1", "IsCombineImages=1", "BkCombine=four.bmp"});
    Control("Eight", "CHECK", "IDC_EIGHT", 103,
            {RectText(10, 60, 35, 82), "IsSpecifyImages=1", "IsCombineImages=1", "BkCombine=eight.bmp"});
    Control("Files", "CHECK", "IDC_FILES", 104,
            {RectText(10, 90, 90, 120), "IsSpecifyImages=1", "BkN=cn.bmp", "BkH=ch.bmp", "BkS=cs.bmp", "BkD=cd.bmp",
             "BKCN=cd.bmp", "BKCH=cs.bmp", "BKCS=ch.bmp", "BKCD=cn.bmp"});
    Control("CutCheck", "CHECK", "IDC_CUTCHECK", 105,
            {RectText(100, 90, 180, 120), "BKCN=cn.bmp", "BKCH=ch.bmp", "BKCS=cs.bmp", "BKCD=cd.bmp"});
    Control("Label", "STATIC", "IDC_LABEL", 106, {RectText(200, 10, 260, 30)});
    Create();

    // Mode 1: the window's four backgrounds at the rectangle, 80 x 24.
    auto* cut = Object<CSkinButton>(101);
    ASSERT_NE(cut, nullptr);
    const QRgb states[4] = {kN, kH, kS, kD};
    for (int look = 0; look < 4; ++look) {
        const QImage image = BitmapImage(cut->GetLookBitmap(look));
        EXPECT_EQ(image, FilledImage(80, 24, states[look])) << look;
    }
    // Mode 2: four slices 50 wide; eight slices of a 203-pixel bitmap at 0, 25, 50, 76, ...
    auto* four = Object<CSkinButton>(102);
    for (int look = 0; look < 4; ++look)
        EXPECT_EQ(BitmapImage(four->GetLookBitmap(look)), CoordinateImage(200, 30, 7).copy(50 * look, 0, 50, 30));
    auto* eight = Object<CSkinButton>(103);
    const int starts[8] = {0, 25, 50, 76, 101, 126, 152, 177};
    for (int look = 0; look < kLookCount; ++look) {
        EXPECT_EQ(BitmapImage(eight->GetLookBitmap(look)), CoordinateImage(203, 22, 8).copy(starts[look], 0, 25, 22))
            << look;
    }
    // Mode 3: one file per look, the checked ones too.
    auto* files = Object<CSkinButton>(104);
    const QRgb fileColours[8] = {kCN, kCH, kCS, kCD, kCD, kCS, kCH, kCN};
    for (int look = 0; look < kLookCount; ++look)
        EXPECT_EQ(BitmapImage(files->GetLookBitmap(look)).pixel(0, 0), fileColours[look]) << look;
    // A check box cutting its unchecked looks still loads its checked ones from their files.
    auto* cutCheck = Object<CSkinButton>(105);
    EXPECT_EQ(BitmapImage(cutCheck->GetLookBitmap(kLookHighlight)), FilledImage(80, 30, kH));
    EXPECT_EQ(BitmapImage(cutCheck->GetLookBitmap(kLookCheckedHighlight)).pixel(0, 0), kCH);
    // A static takes the normal and the disabled background.
    auto* label = Object<CSkinStatic>(106);
    EXPECT_EQ(BitmapImage(label->GetBitmap(CSkinStatic::kEnabled)), FilledImage(60, 20, kN));
    EXPECT_EQ(BitmapImage(label->GetBitmap(CSkinStatic::kDisabled)), FilledImage(60, 20, kD));
}

TEST_F(SkinControlsTest, FontsAndColoursPerLook)
{
    Window();
    const std::string n = FontText(-12, u"宋体");
    const std::string h = FontText(-20, u"Tahoma", 700);
    const std::string s = FontText(-16, u"黑体");
    Control("Check", "CHECK", "IDC_CHECK", 101,
            {RectText(10, 10, 100, 40), "FontN=" + n, "FontH=" + h, "FontS=" + s, "IsHSameNFont=0", "IsSSameNFont=0",
             "ColorN=255", "ColorH=65280", "IsHSameNColor=0", "ColorD=8421504", "IsDSameNColor=0"});
    Control("Label", "STATIC", "IDC_LABEL", 102,
            {RectText(10, 50, 100, 70), "FontN=" + n, "FontD=" + h, "IsDSameNFont=0", "ColorN=255"});
    Create();
    auto* check = Object<CSkinButton>(101);
    ASSERT_NE(check, nullptr);
    auto heightOf = [](HFONT f) {
        LOGFONTW lf{};
        EXPECT_EQ(GetObjectW(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
        return lf.lfHeight;
    };
    const LONG expected[kLookCount] = {-12, -20, -16, -12, -12, -20, -16, -12};
    for (int look = 0; look < kLookCount; ++look) {
        EXPECT_EQ(heightOf(check->GetLookFont(look)), expected[look]) << look;
        for (int other = 0; other < look; ++other)
            EXPECT_NE(check->GetLookFont(look), check->GetLookFont(other)) << "a font object per look";
    }
    LOGFONTW bold{};
    GetObjectW(check->GetLookFont(kLookCheckedHighlight), sizeof bold, &bold);
    EXPECT_EQ(bold.lfWeight, 700);
    EXPECT_EQ(std::u16string(bold.lfFaceName), u"Tahoma");
    const COLORREF colours[kLookCount] = {255, 65280, 255, 8421504, 255, 65280, 255, 8421504};
    for (int look = 0; look < kLookCount; ++look) EXPECT_EQ(check->GetLookTextColor(look), colours[look]) << look;
    auto* label = Object<CSkinStatic>(102);
    EXPECT_EQ(heightOf(label->GetTextFont(CSkinStatic::kEnabled)), -12);
    EXPECT_EQ(heightOf(label->GetTextFont(CSkinStatic::kDisabled)), -20);
    EXPECT_EQ(label->GetTextColor(CSkinStatic::kDisabled), 255u) << "the same colour when the flag says so";
}

TEST_F(SkinControlsTest, MaskBitmapShapesTheButton)
{
    Window();
    const std::vector<std::string> mask = {"MMM....MMM", "M........M", "..........", "M...MM...M"};
    QImage picture(10, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) picture.setPixel(x, y, mask[y][x] == 'M' ? qRgb(255, 0, 255) : qRgb(1, 1, 1));
    m_skin.Image("mask.bmp", picture);
    m_skin.Image("small.bmp", picture.copy(0, 0, 4, 2));
    Control("Shaped", "PUSHBUTTON", "IDC_SHAPED", 101, {RectText(10, 10, 20, 14), "MaskBmp=mask.bmp"});
    Control("Small", "PUSHBUTTON", "IDC_SMALL", 102, {RectText(30, 10, 40, 14), "MaskBmp=small.bmp"});
    Control("Missing", "PUSHBUTTON", "IDC_MISSING", 103, {RectText(50, 10, 60, 14), "MaskBmp=none.bmp"});
    Create();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(Item(101), region), RGN_ERROR);
    drawtest::ExpectSameRegion(region, drawtest::QtRegion(mask, 10, 4), 10, 4, "mask");
    // A mask smaller than the button leaves the rest of the button in its shape.
    ASSERT_NE(GetWindowRgn(Item(102), region), RGN_ERROR);
    drawtest::ExpectSameRegion(region, drawtest::QtRegion({"MMM.", "M..."}, 10, 4), 10, 4, "small mask");
    EXPECT_EQ(GetWindowRgn(Item(103), region), RGN_ERROR) << "no bitmap, no shape";
    DeleteObject(region);
}

TEST_F(SkinControlsTest, UnknownIdsAndTheComboBoxHeight)
{
    Window();
    Control("Unknown", "PUSHBUTTON", "IDC_NOT_IN_RESOURCE_H", 0, {RectText(10, 10, 60, 30)});
    Control("Combo", "COMBOBOX", "IDC_COMBO", 101, {RectText(10, 40, 150, 62), "DropListHeight=120", "ComboStyle=2"});
    Create();
    const auto& layout = m_wnd->LayoutRecords();
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(GetDlgCtrlID(layout[0].Window()), -1) << "created with id -1";
    EXPECT_EQ(layout[0].DesignRect().right, 60) << "and laid out";
    auto* combo = Object<CSkinComboBox>(101);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(layout[1].DesignRect().bottom, 62) << "a combo box's design is its skin rectangle";
    const RECT closed = WindowRectOf(Item(101));
    const int closedHeight = closed.bottom - closed.top;
    // Made 142 high: the list gets what the closed box leaves of it (with items enough to fill it).
    for (int i = 0; i < 20; ++i) combo->AddString(u"项");
    combo->ShowDropDown(TRUE);
    RECT list{};
    combo->GetDroppedControlRect(&list);
    EXPECT_EQ(list.bottom - list.top, 142 - closedHeight);
    combo->ShowDropDown(FALSE);
    // Its images are cut at the closed box's height.
    int w = 0;
    int h = 0;
    GetBitmapSize(combo->GetBitmap(0), &w, &h);
    EXPECT_EQ(w, 140);
    EXPECT_EQ(h, closedHeight);
}

// ---- the skinned button -----------------------------------------------------------------------------

TEST_F(SkinControlsTest, LooksUnderRealMouseInput)
{
    Window();
    Control("Push", "PUSHBUTTON", "IDC_PUSH", 101, {RectText(20, 20, 100, 50), "Caption=按"});
    Control("Check", "CHECK", "IDC_CHECK", 102,
            {RectText(120, 20, 200, 50), "BKCN=cn.bmp", "BKCH=ch.bmp", "BKCS=cs.bmp", "BKCD=cd.bmp"});
    Create();
    const HWND push = Item(101);
    auto at = [&](HWND h, int x, int y) { return ScreenOf(h, POINT{x, y}); };
    EXPECT_EQ(PixelOf(101), kN);
    MouseMoveTo(push, at(push, 5, 5));
    EXPECT_EQ(PixelOf(101), kH) << "the pointer over it";
    LeftPress(push, at(push, 5, 5));
    EXPECT_EQ(PixelOf(101), kS) << "pressed";
    MouseMoveTo(push, at(push, 120, 60), true);
    EXPECT_EQ(PixelOf(101), kH) << "a press dragged off shows the highlight";
    MouseMoveTo(push, at(push, 6, 6), true);
    EXPECT_EQ(PixelOf(101), kS);
    LeftRelease(push, at(push, 6, 6));
    EXPECT_EQ(Commands(101, BN_CLICKED), 1);
    EXPECT_EQ(PixelOf(101), kH);
    // Off the button: the leave brings the normal look back.
    MouseMoveTo(m_wnd->GetSafeHwnd(), ScreenOf(m_wnd->GetSafeHwnd(), POINT{250, 150}));
    plat::ui::PumpMessages();
    EXPECT_EQ(PixelOf(101), kN);
    // Disabled: D whatever the mouse does.
    EnableWindow(push, FALSE);
    EXPECT_EQ(PixelOf(101), kD);
    MouseMoveTo(push, at(push, 5, 5));
    EXPECT_EQ(PixelOf(101), kD);

    // The check box: a click checks it, its looks become the checked ones.
    const HWND check = Item(102);
    MouseMoveTo(check, at(check, 5, 5));
    ClickAt(check, POINT{5, 5});
    EXPECT_EQ(Commands(102, BN_CLICKED), 1);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(PixelOf(102), kCH) << "checked, the pointer over it";
    MouseMoveTo(m_wnd->GetSafeHwnd(), ScreenOf(m_wnd->GetSafeHwnd(), POINT{250, 150}));
    plat::ui::PumpMessages();
    EXPECT_EQ(PixelOf(102), kCN);
    EnableWindow(check, FALSE);
    EXPECT_EQ(PixelOf(102), kCD);
    EnableWindow(check, TRUE);
    // Indeterminate counts as unchecked.
    SendMessageW(check, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(Object<CSkinButton>(102)->CurrentLook(), kLookNormal);
    EXPECT_EQ(PixelOf(102), kN);
}

TEST_F(SkinControlsTest, TheParentMayDrawTheButtonOrItsCaption)
{
    Window();
    Control("Push", "PUSHBUTTON", "IDC_PUSH", 101, {RectText(20, 20, 100, 50), "Caption=按钮"});
    TestSkinWnd& wnd = Create();
    DRAWITEMSTRUCT seen{};
    wnd.hook = [&](UINT m, WPARAM w, LPARAM l, LRESULT* r) {
        if (m != WM_CHILD_OWNER_DRAW || w != 101) return false;
        seen = *reinterpret_cast<DRAWITEMSTRUCT*>(l);
        RECT all{0, 0, 80, 30};
        FillSolidRect(seen.hDC, &all, RGB(1, 2, 3));
        *r = 1;
        return true;
    };
    const HWND push = Item(101);
    InvalidateRect(push, nullptr, TRUE);
    const QImage drawn = WindowPicture(push);
    EXPECT_EQ(seen.CtlType, ODT_BUTTON);
    EXPECT_EQ(seen.CtlID, 101u);
    EXPECT_EQ(seen.itemID, 0u);
    EXPECT_EQ(seen.hwndItem, push);
    EXPECT_EQ(seen.rcItem.right, 80);
    EXPECT_EQ(seen.rcItem.bottom, 30);
    EXPECT_EQ(drawn, FilledImage(80, 30, qRgb(1, 2, 3))) << "exactly what the parent drew, nothing over it";

    // The caption offer: the parent draws the text, the button only its background.
    NmDrawButtonText caption{};
    wnd.hook = [&](UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_NOTIFY) return false;
        const auto* nm = reinterpret_cast<const NmDrawButtonText*>(l);
        if (nm->hdr.code != NM_DRAWBUTTONTEXT) return false;
        caption = *nm;
        *r = 1;
        return true;
    };
    InvalidateRect(push, nullptr, TRUE);
    EXPECT_EQ(WindowPicture(push), FilledImage(80, 30, kN)) << "no caption drawn";
    EXPECT_EQ(caption.hdr.hwndFrom, push);
    EXPECT_EQ(caption.hdr.idFrom, 101u);
    EXPECT_EQ(caption.format, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    wnd.hook = nullptr;
    // Without the offers the caption shows.
    InvalidateRect(push, nullptr, TRUE);
    EXPECT_NE(WindowPicture(push), FilledImage(80, 30, kN));
}

TEST_F(SkinControlsTest, TextRectangleTable)
{
    Window();
    TestSkinWnd& wnd = Create();
    struct Case {
        int hMode;
        int vMode;
        bool multiline;
        RECT want;  // -1 in top: computed from the measured height (checked below)
        UINT format;
    };
    // A 100 x 40 button, offsets 6 (horizontal) and 4 (vertical).
    const Case cases[] = {
        {kAlignDefault, kAlignDefault, false, {6, 4, 100, 40}, DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {kAlignLeft, kAlignTop, false, {6, 4, 100, 40}, DT_SINGLELINE},
        {kAlignRight, kAlignBottom, false, {0, 0, 94, 36}, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
        {kAlignCenter, kAlignCenter, false, {6, 4, 100, 40}, DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {kAlignLeft, kAlignBottom, true, {6, -1, 100, 36}, DT_WORDBREAK},
        {kAlignRight, kAlignTop, true, {0, 4, 94, 40}, DT_WORDBREAK | DT_RIGHT},
        {kAlignCenter, kAlignCenter, true, {6, -1, 100, 40}, DT_WORDBREAK | DT_CENTER},
        {kAlignDefault, kAlignDefault, true, {6, -1, 100, 40}, DT_WORDBREAK | DT_CENTER},
    };
    for (const Case& c : cases) {
        CSkinButton button;
        ASSERT_TRUE(
            button.Create(u"字", WS_VISIBLE | (c.multiline ? BS_MULTILINE : 0), CRect(10, 10, 110, 50), &wnd, 900));
        for (int look = 0; look < kLookCount; ++look) {
            button.SetLookAlignment(look, c.hMode, c.vMode);
            button.SetTextOffset(look, 6, 4);
        }
        NmDrawButtonText seen{};
        wnd.hook = [&](UINT m, WPARAM, LPARAM l, LRESULT*) {
            if (m == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == NM_DRAWBUTTONTEXT)
                seen = *reinterpret_cast<const NmDrawButtonText*>(l);
            return false;
        };
        button.Invalidate();
        WindowPicture(button.GetSafeHwnd());
        const std::string what = std::to_string(c.hMode) + "/" + std::to_string(c.vMode) + (c.multiline ? " m" : "");
        EXPECT_EQ(seen.format, c.format) << what;
        EXPECT_EQ(seen.rect.left, c.want.left) << what;
        EXPECT_EQ(seen.rect.right, c.want.right) << what;
        EXPECT_EQ(seen.rect.bottom, c.want.bottom) << what;
        if (c.want.top >= 0) {
            EXPECT_EQ(seen.rect.top, c.want.top) << what;
        } else {
            // Multi-line: the measured text height decides the top.
            HDC dc = CreateCompatibleDC(nullptr);
            RECT m{c.want.left, 0, c.want.right, 40};
            DrawTextW(dc, u"字", 1, &m, DT_WORDBREAK | DT_CALCRECT | (c.format & DT_CENTER));
            DeleteDC(dc);
            const int height = m.bottom - m.top;
            const int top = c.vMode == kAlignBottom ? c.want.bottom - height : 4 + (40 - 4 - height) / 2;
            EXPECT_EQ(seen.rect.top, top) << what;
            if (c.vMode == kAlignBottom) {
                EXPECT_EQ(seen.rect.bottom, 40 - 4) << "ends at bottom - offset";
            }
        }
        wnd.hook = nullptr;
    }
}

TEST_F(SkinControlsTest, ImagesGoWithTheirControls)
{
    Window();
    TestSkinWnd& wnd = Create();
    const long before = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    {
        CSkinButton button;
        ASSERT_TRUE(button.Create(u"", WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, 901));
        button.SetBitmaps(CreateCompatibleBitmap(nullptr, 4, 4), CreateCompatibleBitmap(nullptr, 4, 4), nullptr,
                          CreateCompatibleBitmap(nullptr, 4, 4));
        button.SetCheckedBitmaps(CreateCompatibleBitmap(nullptr, 4, 4), nullptr, nullptr, nullptr);
        // Replacing an image frees the one held.
        button.SetBitmaps(CreateCompatibleBitmap(nullptr, 4, 4), nullptr, nullptr, nullptr);
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), before + 2);
        CSkinStatic label;
        ASSERT_TRUE(label.Create(u"", WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, 902));
        label.SetBitmaps(CreateCompatibleBitmap(nullptr, 4, 4), CreateCompatibleBitmap(nullptr, 4, 4));
        CSkinEdit edit;
        ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(0, 20, 50, 40), &wnd, 903));
        edit.SetBitmaps(CreateCompatibleBitmap(nullptr, 4, 4), nullptr, nullptr, CreateCompatibleBitmap(nullptr, 4, 4));
        CSkinComboBox combo;
        ASSERT_TRUE(combo.Create(CBS_DROPDOWN | WS_VISIBLE, CRect(0, 50, 100, 150), &wnd, 904));
        combo.SetBitmaps(CreateCompatibleBitmap(nullptr, 100, 30), CreateCompatibleBitmap(nullptr, 100, 30), nullptr,
                         nullptr);
        EXPECT_TRUE(combo.EditAttached());
        HBITMAP cut = nullptr;
        combo.Edit().GetBitmaps(&cut, nullptr, nullptr, nullptr);
        EXPECT_NE(cut, nullptr) << "the edit field has its own cut-outs";
        combo.DestroyWindow();
        edit.DestroyWindow();
        label.DestroyWindow();
        button.DestroyWindow();
    }
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), before) << "every image freed, each once";
}

}  // namespace
