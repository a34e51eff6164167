// The control factory on real windows and the skinned button, edit, static and combo box driven
// by real mouse and key events: styles read back from the windows, the images each control gets
// in the three image modes, fonts and colours per look, the mask bitmap's shape, the looks a
// button takes under the mouse, the parent's owner-draw and caption offers, the text rectangles,
// the edit's background, a combo box's choice by mouse and by keys, and the images each control
// frees when it goes.
#include "skin_window_fixture.h"

#include "../draw/region_reference.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/ui/ip_address_ctrl.h"
#include "skinui/skinkit/skin_button.h"
#include "skinui/skinkit/skin_combo_box.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_edit.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_static.h"

#include <QBitmap>
#include <QTest>

#include <cstring>
#include <set>
#include <string>

namespace {

using namespace skinwin;
using namespace SkinKit;

// The same number is given to the skin's IDW_C section and to the TestSkinWnd, so the window that
// Create makes is the one the section describes. Changing only one of the two would part them.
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

// The four numbers are edges, not a position and a size: RectText(10, 20, 90, 44) describes a
// control 80 wide and 24 high.
std::string RectText(int l, int t, int r, int b)
{
    return "Rect=" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
}

// A font record in the skin's text form, of the given height and face.
std::string FontText(int height, const char16_t* face, int weight = 400)
{
    // Zeroing the whole record matters twice: fields not set here have a fixed value, and the face
    // name copied below without its terminator still ends in one.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = GB2312_CHARSET;
    // The length is in characters and each takes two bytes, so "Tahoma" copies 12. The face must
    // stay under LF_FACESIZE characters, since nothing here cuts a longer one.
    std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
    // The struct writer gives UTF-16 text while the skin's lines are gathered as byte strings, so
    // the result is turned into UTF-8 before a test puts it behind FontN= and the like.
    return plat::Utf16ToUtf8(WriteStructValue(lf));
}

class SkinControlsTest : public LeakCheckedTest {
protected:
    // The order counts: the window and its controls go first, while the skin is still loaded, then
    // the skin itself, and the base class last, so that it runs when neither holds anything any
    // more.
    void TearDown() override
    {
        m_wnd.reset();
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }

    // The window section (300 x 200, plain state backgrounds) and its control sections.
    void Window(const std::vector<std::string>& keys = {}, int width = 300, int height = 200)
    {
        // The four backgrounds come first and the caller's keys follow them in the same section.
        // EditBackgroundIsTheStretchedImage adds its resize point this way.
        std::vector<std::string> all = {"BkN=c_n.bmp", "BkH=c_h.bmp", "BkS=c_s.bmp", "BkD=c_d.bmp"};
        all.insert(all.end(), keys.begin(), keys.end());
        m_skin.Window("IDW_C", kWin, all);
        // The backgrounds have the window's size, so a control whose rectangle lies inside 300 x
        // 200 finds image under every one of its pixels when its looks are cut out.
        m_skin.Image("c_n.bmp", FilledImage(width, height, kN));
        m_skin.Image("c_h.bmp", FilledImage(width, height, kH));
        m_skin.Image("c_s.bmp", FilledImage(width, height, kS));
        m_skin.Image("c_d.bmp", FilledImage(width, height, kD));
        // The check box images are 80 x 30, the size of the check boxes that use them, for example
        // the rectangle 10,90,90,120. They are registered for every test and do nothing until a
        // section names them.
        m_skin.Image("cn.bmp", FilledImage(80, 30, kCN));
        m_skin.Image("ch.bmp", FilledImage(80, 30, kCH));
        m_skin.Image("cs.bmp", FilledImage(80, 30, kCS));
        m_skin.Image("cd.bmp", FilledImage(80, 30, kCD));
    }
    // Writes one control section, [IDW_C_suffix], and gives its symbolic id a number. It has to be
    // called before Create, which loads the skin and makes the controls from it.
    void Control(const std::string& suffix, const std::string& type, const std::string& ids, int id,
                 const std::vector<std::string>& keys)
    {
        // An id of 0 leaves the name undefined while the IDs line is still written below.
        // UnknownIdsAndTheComboBoxHeight relies on this to get a control whose name has no number.
        if (!ids.empty() && id) m_skin.Define(ids, id);
        std::vector<std::string> lines = {"[IDW_C_" + suffix + "]", "Type=" + type};
        if (!ids.empty()) lines.push_back("IDs=" + ids);
        lines.insert(lines.end(), keys.begin(), keys.end());
        m_skin.Lines(lines);
    }
    // Loads the skin and creates the window (shown).
    TestSkinWnd& Create()
    {
        // EXPECT is used here because googletest's ASSERT macros return without a value, which a
        // function returning a reference cannot do. After a failed load the test therefore runs
        // on, and later checks may fail as a result.
        EXPECT_EQ(m_skin.Load(), kSkinOk);
        m_wnd = std::make_unique<TestSkinWnd>(kWin);
        EXPECT_TRUE(m_wnd->Create(kWin, WS_POPUP | WS_VISIBLE, nullptr));
        // A fixed place on the screen with the size left alone. The pump that follows lets
        // messages still waiting from the creation be handled before a test looks at pixels or
        // sends input.
        m_wnd->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        plat::ui::PumpMessages();
        return *m_wnd;
    }
    HWND Item(int id) const { return GetDlgItem(m_wnd->GetSafeHwnd(), id); }
    // Gives the C++ object behind a control's window. The result is null when the window has no
    // permanent object or its object is of another class, so a test that gets null here has also
    // learnt that the factory chose the wrong type.
    template <typename T>
    T* Object(int id) const
    {
        return dynamic_cast<T*>(CWnd::FromHandlePermanent(Item(id)));
    }
    // The control's pixel at a client point, as it shows.
    QRgb PixelOf(int id, QPoint at = QPoint(2, 2)) const { return WindowPicture(Item(id)).pixel(at); }
    // Counts the WM_COMMAND messages with this control id and notification code in everything the
    // window has received. The tests here do not empty that list, so counts add up over a test: a
    // second selection change is expected as 2, not 1.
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
        // Bits outside the mask are not compared, so styles the system adds for itself do not fail
        // a case.
        DWORD mask;      // the bits the factory decides for the type
        DWORD expected;  // what the window must have of them
    };
    // WS_DISABLED and WS_GROUP are in the mask of each type although few cases expect them. In the
    // other cases this checks that they are absent.
    const DWORD common = WS_VISIBLE | WS_DISABLED | WS_TABSTOP | WS_GROUP;
    // The low 14 bits hold the edit styles up to ES_NUMBER (0x2000). The scroll bars are added so
    // that a multi-line edit with automatic scrolling is also shown to have none.
    const DWORD editBits = common | WS_HSCROLL | WS_VSCROLL | 0x3FFFu;
    // Covers the two bits of the combo box kind and the flags from CBS_AUTOHSCROLL (0x40) to
    // CBS_LOWERCASE (0x4000). The owner-draw bits 0x10 and 0x20 are left out and so are not
    // checked.
    const DWORD comboBits = common | 0x7FC3u;
    // The lowest four bits are the button's kind, a number and not flags, so they must be compared
    // together. 0x2000 is BS_MULTILINE.
    const DWORD buttonBits = common | 0x200Fu;
    // The rows also fix the defaults, which differ by type. Edits and combo boxes are tab stops
    // unless IsTabStop=0, while buttons become one only with IsTabStop=1. Horizontal scrolling is
    // on for edits and combo boxes, sorting is on for combo boxes, and a static gets SS_NOTIFY
    // without asking.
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
    // Ids are handed out in table order from 100. The checking loop starts again at 100 and counts
    // the same way, so both loops must step through the table alike or rows are compared with the
    // wrong window.
    int id = 100;
    for (const Case& c : cases) {
        // Each control lies one pixel below the one before, so they overlap heavily. That does no
        // harm because only styles are read, never pixels.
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

// Covers the three ways a control gets its images: cut from the window's backgrounds, sliced from
// one combined bitmap, or loaded from a file per look. Each expected image is worked out from the
// source picture, so a wrong offset, size or order shows.
TEST_F(SkinControlsTest, CutOutsCombinedSlicesAndSeparateFiles)
{
    Window();
    m_skin.Image("four.bmp", CoordinateImage(200, 30, 7));
    m_skin.Image("eight.bmp", CoordinateImage(203, 22, 8));
    Control("Cut", "PUSHBUTTON", "IDC_CUT", 101, {RectText(10, 20, 90, 44), "Caption=切"});
    // The bitmap is 200 wide and holds four looks, so each slice is 50 x 30, the size of the
    // control's rectangle.
    Control("Four", "PUSHBUTTON", "IDC_FOUR", 102,
            {RectText(100, 20, 150, 50), "IsSpecifyImages=1", "IsCombineImages=1", "BkCombine=four.bmp"});
    Control("Eight", "CHECK", "IDC_EIGHT", 103,
            {RectText(10, 60, 35, 82), "IsSpecifyImages=1", "IsCombineImages=1", "BkCombine=eight.bmp"});
    // The checked files are named in the reverse order of the unchecked ones. Were the two sets
    // alike, a factory that used the unchecked images for both would go unnoticed.
    Control("Files", "CHECK", "IDC_FILES", 104,
            {RectText(10, 90, 90, 120), "IsSpecifyImages=1", "BkN=cn.bmp", "BkH=ch.bmp", "BkS=cs.bmp", "BkD=cd.bmp",
             "BKCN=cd.bmp", "BKCH=cs.bmp", "BKCS=ch.bmp", "BKCD=cn.bmp"});
    // There is no IsSpecifyImages here, so the unchecked looks are cut from the window, and only
    // the checked ones have files.
    Control("CutCheck", "CHECK", "IDC_CUTCHECK", 105,
            {RectText(100, 90, 180, 120), "BKCN=cn.bmp", "BKCH=ch.bmp", "BKCS=cs.bmp", "BKCD=cd.bmp"});
    Control("Label", "STATIC", "IDC_LABEL", 106, {RectText(200, 10, 260, 30)});
    Create();

    // Mode 1: the window's four backgrounds at the rectangle, 80 x 24.
    auto* cut = Object<CSkinButton>(101);
    ASSERT_NE(cut, nullptr);
    // Looks are numbered normal, highlight, selected, disabled from 0 to 3. The checked four
    // follow in the same order from 4 to 7.
    const QRgb states[4] = {kN, kH, kS, kD};
    for (int look = 0; look < 4; ++look) {
        const QImage image = BitmapImage(cut->GetLookBitmap(look));
        // Comparing whole images checks the size of the cut as well as its colour: 90 - 10 by 44 -
        // 20 is 80 x 24.
        EXPECT_EQ(image, FilledImage(80, 24, states[look])) << look;
    }
    // Mode 2: four slices 50 wide; eight slices of a 203-pixel bitmap at 0, 25, 50, 76, ...
    auto* four = Object<CSkinButton>(102);
    for (int look = 0; look < 4; ++look)
        EXPECT_EQ(BitmapImage(four->GetLookBitmap(look)), CoordinateImage(200, 30, 7).copy(50 * look, 0, 50, 30));
    auto* eight = Object<CSkinButton>(103);
    // Each start is look * 203 / 8 rounded down: 3 * 203 / 8 = 76.125 gives 76, and 7 * 203 / 8 =
    // 177.625 gives 177. Stepping by a whole slice width of 25 would give 75 and 175 instead. The
    // last slice ends before column 202, which no look uses.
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

// Looks without a font or colour of their own fall back to the normal one, and the checked looks
// repeat the unchecked four.
TEST_F(SkinControlsTest, FontsAndColoursPerLook)
{
    Window();
    const std::string n = FontText(-12, u"宋体");
    const std::string h = FontText(-20, u"Tahoma", 700);
    const std::string s = FontText(-16, u"黑体");
    // FontH and FontS count because their Same flags are 0. The disabled look has no font, and the
    // selected look no colour, so both take the normal one. Colours are decimal COLORREFs with red
    // in the low byte: 255 is red, 65280 green and 8421504 the grey 0x808080.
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
        // GetObjectW gives the size of the record only for a font handle, so this also shows that
        // the look holds a real font and not null or something else.
        EXPECT_EQ(GetObjectW(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
        return lf.lfHeight;
    };
    const LONG expected[kLookCount] = {-12, -20, -16, -12, -12, -20, -16, -12};
    for (int look = 0; look < kLookCount; ++look) {
        EXPECT_EQ(heightOf(check->GetLookFont(look)), expected[look]) << look;
        // Looks 0, 3, 4 and 7 share the height -12 but must still hold four different handles.
        // Sharing one handle would matter to any code that frees or replaces the font of a single
        // look.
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

// Three buttons of 10 x 4 get a mask of their own size, one that is too small, and one whose file
// does not exist.
TEST_F(SkinControlsTest, MaskBitmapShapesTheButton)
{
    Window();
    // One character stands for one pixel, and the rows match the button's 10 x 4 exactly. The same
    // strings make the picture and the expected region, so the two cannot drift apart.
    const std::vector<std::string> mask = {"MMM....MMM", "M........M", "..........", "M...MM...M"};
    QImage picture(10, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) picture.setPixel(x, y, mask[y][x] == 'M' ? qRgb(255, 0, 255) : qRgb(1, 1, 1));
    m_skin.Image("mask.bmp", picture);
    // The top left 4 x 2 pixels of the picture are the rows "MMM." and "M...", the very strings
    // the expected region for the small mask is built from.
    m_skin.Image("small.bmp", picture.copy(0, 0, 4, 2));
    Control("Shaped", "PUSHBUTTON", "IDC_SHAPED", 101, {RectText(10, 10, 20, 14), "MaskBmp=mask.bmp"});
    Control("Small", "PUSHBUTTON", "IDC_SMALL", 102, {RectText(30, 10, 40, 14), "MaskBmp=small.bmp"});
    // No image is registered under none.bmp, so loading the mask fails. The button must still be
    // created, only without a region.
    Control("Missing", "PUSHBUTTON", "IDC_MISSING", 103, {RectText(50, 10, 60, 14), "MaskBmp=none.bmp"});
    Create();
    // GetWindowRgn copies into a region that already exists, so an empty one is made first. It is
    // reused for all three buttons and stays the test's to delete.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(Item(101), region), RGN_ERROR);
    drawtest::ExpectSameRegion(region, drawtest::QtRegion(mask, 10, 4), 10, 4, "mask");
    // A mask smaller than the button leaves the rest of the button in its shape.
    ASSERT_NE(GetWindowRgn(Item(102), region), RGN_ERROR);
    drawtest::ExpectSameRegion(region, drawtest::QtRegion({"MMM.", "M..."}, 10, 4), 10, 4, "small mask");
    // RGN_ERROR is also the answer for a window that has no region set, which is the state wanted
    // here.
    EXPECT_EQ(GetWindowRgn(Item(103), region), RGN_ERROR) << "no bitmap, no shape";
    DeleteObject(region);
}

TEST_F(SkinControlsTest, UnknownIdsAndTheComboBoxHeight)
{
    Window();
    // The id 0 keeps Control from defining the name, so the factory meets an id it cannot turn
    // into a number.
    Control("Unknown", "PUSHBUTTON", "IDC_NOT_IN_RESOURCE_H", 0, {RectText(10, 10, 60, 30)});
    // The skin rectangle is 22 high, and with DropListHeight=120 the window is made 142 high. A
    // combo box's creation height includes its list, so the closed box and the design rectangle do
    // not show that figure.
    Control("Combo", "COMBOBOX", "IDC_COMBO", 101, {RectText(10, 40, 150, 62), "DropListHeight=120", "ComboStyle=2"});
    Create();
    const auto& layout = m_wnd->LayoutRecords();
    // An ASSERT, because both records are indexed below. They follow the order of the sections:
    // the unknown button first, the combo box second.
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(GetDlgCtrlID(layout[0].Window()), -1) << "created with id -1";
    EXPECT_EQ(layout[0].DesignRect().right, 60) << "and laid out";
    auto* combo = Object<CSkinComboBox>(101);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(layout[1].DesignRect().bottom, 62) << "a combo box's design is its skin rectangle";
    // The closed height is read from the window and not taken from the skin's 22, because a combo
    // box settles its closed height itself. The checks on the list and on the images are both
    // built on this measured value.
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
    // The width is the skin rectangle's, 150 - 10 = 140, while the height is the one measured
    // above.
    EXPECT_EQ(w, 140);
    EXPECT_EQ(h, closedHeight);
}

// ---- the skinned button -----------------------------------------------------------------------------

TEST_F(SkinControlsTest, LooksUnderRealMouseInput)
{
    Window();
    // PixelOf samples the point (2, 2) unless told otherwise. That is in the corner of the button,
    // away from the centred caption, so the colour read is the background of the current look.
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
    // The point (120, 60) is outside the 80 x 30 button while the mouse button stays down. The
    // press is not over: coming back inside shows the pressed look again, and the release there
    // still counts as one click.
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
    // After the click the pointer is still over the box, so the look is the checked highlight from
    // ch.bmp. A checked look that fell back on the cut-outs would show kH.
    EXPECT_EQ(PixelOf(102), kCH) << "checked, the pointer over it";
    MouseMoveTo(m_wnd->GetSafeHwnd(), ScreenOf(m_wnd->GetSafeHwnd(), POINT{250, 150}));
    plat::ui::PumpMessages();
    EXPECT_EQ(PixelOf(102), kCN);
    EnableWindow(check, FALSE);
    EXPECT_EQ(PixelOf(102), kCD);
    EnableWindow(check, TRUE);
    // Indeterminate counts as unchecked.
    SendMessageW(check, BM_SETCHECK, BST_INDETERMINATE, 0);
    // The look number and the pixel are both checked: the number shows how the state is read, the
    // pixel that the box was painted again after BM_SETCHECK.
    EXPECT_EQ(Object<CSkinButton>(102)->CurrentLook(), kLookNormal);
    EXPECT_EQ(PixelOf(102), kN);
}

// Before painting, the button makes the parent two offers in turn, the whole drawing and then only
// the caption. The hook accepts one by setting the result to 1 and returning true.
TEST_F(SkinControlsTest, TheParentMayDrawTheButtonOrItsCaption)
{
    Window();
    Control("Push", "PUSHBUTTON", "IDC_PUSH", 101, {RectText(20, 20, 100, 50), "Caption=按钮"});
    TestSkinWnd& wnd = Create();
    DRAWITEMSTRUCT seen{};
    wnd.hook = [&](UINT m, WPARAM w, LPARAM l, LRESULT* r) {
        if (m != WM_CHILD_OWNER_DRAW || w != 101) return false;
        // The struct belongs to the sender and is valid only during the message, so it is copied.
        // The device context in the copy serves for the fill right here, and afterwards only the
        // plain values are checked.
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
    // This hook lets WM_CHILD_OWNER_DRAW pass, which declines the first offer. Only then does the
    // button paint its background and ask about the caption.
    wnd.hook = [&](UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_NOTIFY) return false;
        const auto* nm = reinterpret_cast<const NmDrawButtonText*>(l);
        // The code is tested before anything else is read, because other notifications arrive
        // through the same message with a different struct behind the header.
        if (nm->hdr.code != NM_DRAWBUTTONTEXT) return false;
        caption = *nm;
        *r = 1;
        return true;
    };
    InvalidateRect(push, nullptr, TRUE);
    EXPECT_EQ(WindowPicture(push), FilledImage(80, 30, kN)) << "no caption drawn";
    EXPECT_EQ(caption.hdr.hwndFrom, push);
    EXPECT_EQ(caption.hdr.idFrom, 101u);
    // With no alignment set, a single-line caption is centred both ways.
    EXPECT_EQ(caption.format, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    wnd.hook = nullptr;
    // Without the offers the caption shows.
    InvalidateRect(push, nullptr, TRUE);
    // The caption check above would also pass for a button that never draws text. This one shows
    // that the text really was held back by the parent's answer.
    EXPECT_NE(WindowPicture(push), FilledImage(80, 30, kN));
}

// Reads the caption rectangle and the DrawText flags out of the notification for each alignment,
// without looking at pixels.
TEST_F(SkinControlsTest, TextRectangleTable)
{
    Window();
    TestSkinWnd& wnd = Create();
    struct Case {
        int hMode;
        int vMode;
        bool multiline;
        // In coordinates of the 100 x 40 button. The offset moves the edge the text is aligned to:
        // right alignment gives 100 - 6 = 94 and bottom alignment 40 - 4 = 36. Left, centred and
        // default text has its left or top edge moved in instead, to 6 and 4.
        RECT want;  // -1 in top: computed from the measured height (checked below)
        // Multi-line rows carry neither DT_VCENTER nor DT_BOTTOM, since DrawText honours those
        // only together with DT_SINGLELINE. Their vertical placing is therefore done through the
        // rectangle's top.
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
        // Every look gets the same settings, so the result does not depend on which look the
        // button happens to be painted in.
        for (int look = 0; look < kLookCount; ++look) {
            button.SetLookAlignment(look, c.hMode, c.vMode);
            button.SetTextOffset(look, 6, 4);
        }
        NmDrawButtonText seen{};
        // The hook only records and returns false, so the caption is not taken over. It refers to
        // the local seen, which lives for one pass of the loop.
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
            // The measuring rectangle has the same width as the expected one, so the text wraps at
            // the same place and the heights can be compared.
            RECT m{c.want.left, 0, c.want.right, 40};
            DrawTextW(dc, u"字", 1, &m, DT_WORDBREAK | DT_CALCRECT | (c.format & DT_CENTER));
            DeleteDC(dc);
            const int height = m.bottom - m.top;
            // For a text 16 high, bottom alignment starts at 36 - 16 = 20. Centring uses the space
            // below the offset and starts at 4 + (40 - 4 - 16) / 2 = 14.
            const int top = c.vMode == kAlignBottom ? c.want.bottom - height : 4 + (40 - 4 - height) / 2;
            EXPECT_EQ(seen.rect.top, top) << what;
            if (c.vMode == kAlignBottom) {
                EXPECT_EQ(seen.rect.bottom, 40 - 4) << "ends at bottom - offset";
            }
        }
        // Cleared before seen goes out of scope. The button is destroyed after it, and a message
        // sent to the parent then would write through a dead reference.
        wnd.hook = nullptr;
    }
}

// Follows ownership through the count of live bitmaps: images handed to a control become its own,
// and none may be left once the controls are gone.
TEST_F(SkinControlsTest, ImagesGoWithTheirControls)
{
    Window();
    TestSkinWnd& wnd = Create();
    // Counted after the window exists, so that its own backgrounds are part of the starting figure
    // and only what the controls add or free shows.
    const long before = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    {
        CSkinButton button;
        ASSERT_TRUE(button.Create(u"", WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, 901));
        button.SetBitmaps(CreateCompatibleBitmap(nullptr, 4, 4), CreateCompatibleBitmap(nullptr, 4, 4), nullptr,
                          CreateCompatibleBitmap(nullptr, 4, 4));
        button.SetCheckedBitmaps(CreateCompatibleBitmap(nullptr, 4, 4), nullptr, nullptr, nullptr);
        // Replacing an image frees the one held.
        button.SetBitmaps(CreateCompatibleBitmap(nullptr, 4, 4), nullptr, nullptr, nullptr);
        // Four images were handed over before the replacement: three unchecked and one checked.
        // The second SetBitmaps brings one new image and nulls, and the nulls drop the held ones
        // too. What remains is the new normal image and the checked one, which SetBitmaps does not
        // touch.
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), before + 2);
        CSkinStatic label;
        ASSERT_TRUE(label.Create(u"", WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, 902));
        label.SetBitmaps(CreateCompatibleBitmap(nullptr, 4, 4), CreateCompatibleBitmap(nullptr, 4, 4));
        CSkinEdit edit;
        ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(0, 20, 50, 40), &wnd, 903));
        edit.SetBitmaps(CreateCompatibleBitmap(nullptr, 4, 4), nullptr, nullptr, CreateCompatibleBitmap(nullptr, 4, 4));
        CSkinComboBox combo;
        ASSERT_TRUE(combo.Create(CBS_DROPDOWN | WS_VISIBLE, CRect(0, 50, 100, 150), &wnd, 904));
        // The bitmaps are as wide as the combo box and 30 high, so they cover the edit field
        // inside it, for which the combo box cuts pieces of its own. Those pieces are extra
        // bitmaps, and the final count covers them as well.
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
    // An image left behind would make the figure higher than before.
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), before) << "every image freed, each once";
}

}  // namespace

namespace {

// The tooltip a skinned control made for itself (an owned popup of the tooltip class).
HWND TooltipOf(HWND control)
{
    // A tooltip is a popup and not a child, so it is looked for among the top-level windows. For
    // an owned popup GetParent returns the owner, which tells the tips of different controls
    // apart.
    for (HWND h : plat::ui::detail::TopLevelWindows()) {
        char16_t cls[32] = {};
        GetClassNameW(h, cls, 32);
        if (std::u16string_view(cls) == TOOLTIPS_CLASSW && GetParent(h) == control) return h;
    }
    return nullptr;
}

// Time is moved by hand, so the tip's delay passes without waiting. The clock is put in place
// before the window is created.
TEST_F(SkinControlsTest, TooltipsOfButtonsAndStatics)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    Window();
    Control("Push", "PUSHBUTTON", "IDC_PUSH", 101, {RectText(20, 20, 100, 50), "UseToolTip=1", "ToolTips=关闭"});
    // The static can be hovered because the factory gives it SS_NOTIFY. Without that style a
    // static answers hit tests as transparent, and the mouse goes to the window behind it.
    Control("Label", "STATIC", "IDC_LABEL", 102, {RectText(20, 60, 100, 80), "UseToolTip=1", "ToolTips=说明"});
    Control("Quiet", "PUSHBUTTON", "IDC_QUIET", 103, {RectText(120, 20, 200, 50), "ToolTips=不用"});
    Create();
    EXPECT_EQ(TooltipOf(Item(103)), nullptr) << "ToolTips is used only with UseToolTip";
    for (int id : {101, 102}) {
        const HWND control = Item(id);
        const HWND tip = TooltipOf(control);
        ASSERT_NE(tip, nullptr) << id;
        EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
        // The control relays the mouse to its tip: resting on it shows the text.
        MouseMoveTo(control, ScreenOf(control, POINT{10, 5}));
        // A tooltip's initial delay is the double-click time by default, so advancing by just that
        // much makes it due. The pump then lets the timer run.
        clock.Advance(GetDoubleClickTime());
        plat::ui::PumpMessages();
        EXPECT_TRUE(IsWindowVisible(tip)) << id;
        char16_t text[16] = {};
        GetWindowTextW(tip, text, 16);
        EXPECT_EQ(std::u16string(text), id == 101 ? u"关闭" : u"说明");
        // Moves to a bare part of the window and lets a second pass, so the next control starts
        // with the pointer away from the one just tested.
        MouseMoveTo(m_wnd->GetSafeHwnd(), ScreenOf(m_wnd->GetSafeHwnd(), POINT{250, 180}));
        clock.Advance(1000);
        plat::ui::PumpMessages();
    }
}

// ---- the skinned static -------------------------------------------------------------------------

TEST_F(SkinControlsTest, StaticPlacementSetsAndOwnerDraw)
{
    Window();
    Control("Plain", "STATIC", "IDC_PLAIN", 101, {RectText(10, 10, 110, 40), "Caption=字"});
    Control("Sets", "STATIC", "IDC_SETS", 102,
            {RectText(10, 50, 110, 80), "Caption=字", "ColorN=255", "ColorD=65280", "IsDSameNColor=0",
             "HorAlignMode=RIGHT", "HorAlig=5"});
    // The section asks for its own images but names none, so the static ends up without a normal
    // image.
    Control("Bare", "STATIC", "IDC_BARE", 103, {RectText(10, 90, 110, 120), "Caption=字", "IsSpecifyImages=1"});
    TestSkinWnd& wnd = Create();
    // DEFAULT placement: the text at the left and the top.
    const QImage plain = WindowPicture(Item(101));
    // Two scans are needed: the first pixel met row by row gives the top of the text, but not its
    // leftmost column. The second scan goes column by column for that.
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < plain.height() && firstY < 0; ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != kN) {
                firstY = y;
                break;
            }
    for (int x = 0; x < plain.width() && firstX < 0; ++x)
        for (int y = 0; y < plain.height(); ++y)
            if (plain.pixel(x, y) != kN) {
                firstX = x;
                break;
            }
    // Staying at -1 would mean that no text was drawn at all. The upper limits alone would let
    // that pass, since -1 is below both.
    EXPECT_GE(firstX, 0);
    EXPECT_LT(firstX, 5) << "left";
    EXPECT_LT(firstY, 8) << "top";

    // Enabled: the enabled colour on the normal image; disabled: only the disabled set.
    auto colours = [](const QImage& image) {
        std::set<QRgb> seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
        return seen;
    };
    const auto enabled = colours(WindowPicture(Item(102)));
    EXPECT_TRUE(enabled.count(kN));
    EXPECT_TRUE(enabled.count(qRgb(255, 0, 0))) << "ColorN";
    EnableWindow(Item(102), FALSE);
    const auto disabled = colours(WindowPicture(Item(102)));
    EXPECT_TRUE(disabled.count(kD));
    // The absence checks matter as much as the others: a static that painted the disabled set over
    // the enabled one could still show some of the old text or background.
    EXPECT_FALSE(disabled.count(kN));
    EXPECT_TRUE(disabled.count(qRgb(0, 255, 0))) << "ColorD";
    EXPECT_FALSE(disabled.count(qRgb(255, 0, 0)));

    // Without a normal image the static draws nothing of its own.
    const HWND bare = Item(103);
    HDC dc = GetDC(bare);
    RECT all{0, 0, 100, 30};
    // The window is painted directly with a marker colour and then invalidated. If the static
    // erased or drew anything in its paint, the marker would not survive whole.
    FillSolidRect(dc, &all, RGB(9, 8, 7));
    ReleaseDC(bare, dc);
    InvalidateRect(bare, nullptr, TRUE);
    EXPECT_EQ(WindowPicture(bare), FilledImage(100, 30, qRgb(9, 8, 7)));

    // The owner-draw offer: ODT_STATIC, item -1, the user data word.
    SetWindowLongPtrW(Item(101), GWL_USERDATA, 0x5151);
    DRAWITEMSTRUCT seen{};
    wnd.hook = [&](UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_CHILD_OWNER_DRAW) return false;
        seen = *reinterpret_cast<DRAWITEMSTRUCT*>(l);
        RECT whole{0, 0, 100, 30};
        FillSolidRect(seen.hDC, &whole, RGB(3, 4, 5));
        *r = 1;
        return true;
    };
    InvalidateRect(Item(101), nullptr, TRUE);
    EXPECT_EQ(WindowPicture(Item(101)), FilledImage(100, 30, qRgb(3, 4, 5)));
    EXPECT_EQ(seen.CtlType, ODT_STATIC);
    EXPECT_EQ(seen.CtlID, 101u);
    EXPECT_EQ(seen.itemID, static_cast<UINT>(-1));
    EXPECT_EQ(seen.itemData, 0x5151u);
    wnd.hook = nullptr;
}

// A static made with both kinds of sunken edge must lose the style bits and also the space they
// take, so the client area is as wide as the window.
TEST_F(SkinControlsTest, StaticDropsItsSunkenFrame)
{
    Window();
    TestSkinWnd& wnd = Create();
    CSkinStatic label;
    ASSERT_TRUE(label.CreateEx(WS_EX_CLIENTEDGE, u"Static", u"x", WS_CHILD | WS_VISIBLE | SS_SUNKEN,
                               CRect(0, 0, 40, 20), &wnd, 905));
    EXPECT_FALSE(label.GetStyle() & SS_SUNKEN);
    EXPECT_FALSE(label.GetExStyle() & WS_EX_CLIENTEDGE);
    RECT client{};
    label.GetClientRect(&client);
    EXPECT_EQ(client.right, 40) << "no frame takes from the client area";
}

// ---- the skinned edit ---------------------------------------------------------------------------

TEST_F(SkinControlsTest, EditBackgroundIsTheStretchedImage)
{
    // The resize point is in window coordinates. The edit's corner is at (120, 80), so in the
    // edit's own coordinates it is 150 - 120 = 30 and 100 - 80 = 20.
    Window({"IsResizing=1", "ResizingPtX=150", "ResizingPtY=100"});
    // The image is 40 x 20 and the edit 100 x 30, so it has to be stretched both ways.
    m_skin.Image("field.bmp", CoordinateImage(40, 20, 33));
    Control("Edit", "EDIT", "IDC_EDIT", 101,
            {RectText(120, 80, 220, 110), "IsSpecifyImages=1", "BkN=field.bmp", "BkD=field.bmp"});
    Create();
    auto* edit = Object<CSkinEdit>(101);
    ASSERT_NE(edit, nullptr);
    // The image stretched around the window's resize point, which lies at (30, 20) in the edit.
    HBITMAP expected = nullptr;
    HBITMAP image = nullptr;
    // The handle still belongs to the edit and is not deleted here. The bitmap that
    // CreateResizedBitmap makes is the test's own and is freed once it has been copied into a
    // QImage.
    edit->GetBitmaps(&image, nullptr, nullptr, nullptr);
    ASSERT_EQ(CreateResizedBitmap(image, &expected, 30, 20, 100, 30), 0);
    const QImage stretched = BitmapImage(expected);
    DeleteObject(expected);
    const QImage empty = WindowPicture(Item(101));
    ASSERT_EQ(empty.size(), stretched.size());
    int differ = 0;
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x) differ += empty.pixel(x, y) != stretched.pixel(x, y);
    EXPECT_EQ(differ, 0) << "an empty edit shows its background whole";
    // With text, what is not text is still the background (the text sits at the left).
    SetWindowTextW(Item(101), u"你好");
    const QImage typed = WindowPicture(Item(101));
    // Both sample points are at column 95 of 100, well to the right of the two characters, one
    // near the bottom and one near the top.
    EXPECT_EQ(typed.pixel(95, 28), stretched.pixel(95, 28));
    EXPECT_EQ(typed.pixel(95, 2), stretched.pixel(95, 2));
    // A new size: the brush is made again for it.
    MoveWindow(Item(101), 120, 80, 140, 30, TRUE);
    // The corner did not move, so the resize point is still (30, 20) and only the width changes.
    ASSERT_EQ(CreateResizedBitmap(image, &expected, 30, 20, 140, 30), 0);
    const QImage wider = BitmapImage(expected);
    DeleteObject(expected);
    // Column 130 lies beyond the old width of 100, so a brush kept from the old size could not
    // have the right pixel there.
    EXPECT_EQ(WindowPicture(Item(101)).pixel(130, 28), wider.pixel(130, 28));
}

// Asks the parent for the edit's background brush as an edit does when it paints, and reads back
// what was done to the device context.
TEST_F(SkinControlsTest, EditBrushOriginAndRightInset)
{
    Window();
    TestSkinWnd& wnd = Create();
    auto originIn = [](CWnd* parent, CSkinEdit& edit) {
        HDC dc = CreateCompatibleDC(nullptr);
        // Starts from an origin that neither case expects. A handler that left the origin alone
        // would be caught, whereas the default (0, 0) would look right for the plain edit.
        SetBrushOrgEx(dc, 7, 7, nullptr);
        const LRESULT brush =
            parent->SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit.m_hWnd));
        POINT org{};
        GetBrushOrgEx(dc, &org);
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        DeleteDC(dc);
        // The message must return the edit's own brush; the origin only shifts the pattern that
        // this brush paints.
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(edit.Brush()));
        return org;
    };
    CSkinEdit plain;
    ASSERT_TRUE(plain.Create(WS_VISIBLE, CRect(10, 10, 90, 34), &wnd, 906));
    plain.SetBitmaps(CreateCompatibleBitmap(nullptr, 80, 24), nullptr, nullptr, nullptr);
    const POINT a = originIn(&wnd, plain);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    // A field of a real IP address control, taken over as the skinned address control does.
    CIPAddressCtrl address;
    ASSERT_TRUE(address.Create(WS_VISIBLE, CRect(10, 50, 200, 80), &wnd, 907));
    CSkinEdit field;
    ASSERT_TRUE(field.SubclassWindow(address.GetFieldWindow(0)));
    field.SetBitmaps(CreateCompatibleBitmap(nullptr, 40, 20), nullptr, nullptr, nullptr);
    // The message goes to the address control, as that is the field's parent and the one an edit
    // in that place would ask.
    const POINT b = originIn(&address, field);
    EXPECT_EQ(b.x, -2) << "lined up with the address control's picture";
    EXPECT_EQ(b.y, -2);
    // An inset wider than the edit leaves it 0 wide, never negative.
    plain.SetRightInset(500);
    RECT r{};
    plain.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 0);
    // The height stays at 34 - 10 = 24; the inset takes from the width alone.
    EXPECT_EQ(r.bottom - r.top, 24);
    // The field goes before the address control, whose child it is, because destroying a parent
    // destroys its children as well.
    field.DestroyWindow();
    address.DestroyWindow();
    plain.DestroyWindow();
}

// HorAlig and VerAlig act in different ways by kind of edit, so margins are read from the
// single-line edits and the formatting rectangle from the multi-line ones.
TEST_F(SkinControlsTest, EditMargins)
{
    Window();
    Control("Left", "EDIT", "IDC_LEFT", 101, {RectText(10, 10, 110, 34), "HorAlig=7", "VerAlig=3"});
    Control("Right", "EDIT", "IDC_RIGHT", 102, {RectText(10, 40, 110, 64), "HorAlig=9", "HorAligMode=2"});
    Control("Multi", "EDIT", "IDC_MULTI", 103, {RectText(10, 70, 110, 130), "HorAlig=5", "VerAlig=4", "IsMultiline=1"});
    Control("MultiRight", "EDIT", "IDC_MULTIRIGHT", 104,
            {RectText(120, 70, 220, 130), "HorAlig=5", "VerAlig=4", "IsMultiline=1", "HorAligMode=2"});
    Create();
    // A single-line edit takes the horizontal offset as its left margin (its right one when
    // right-aligned); a multi-line one moves its formatting rectangle in.
    EXPECT_EQ(LOWORD(SendMessageW(Item(101), EM_GETMARGINS, 0, 0)), 7);
    EXPECT_EQ(HIWORD(SendMessageW(Item(102), EM_GETMARGINS, 0, 0)), 9);
    EXPECT_EQ(LOWORD(SendMessageW(Item(102), EM_GETMARGINS, 0, 0)), 0);
    RECT client{};
    GetClientRect(Item(103), &client);
    RECT r{};
    SendMessageW(Item(103), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, client.left + 5);
    EXPECT_EQ(r.top, client.top + 4);
    // Only the left and top edges move in here. With right alignment below, the horizontal offset
    // is taken from the right edge and the left one stays.
    EXPECT_EQ(r.right, client.right);
    SendMessageW(Item(104), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, client.left);
    EXPECT_EQ(r.top, client.top + 4);
    EXPECT_EQ(r.right, client.right - 5);
}

// ---- the skinned combo box ------------------------------------------------------------------------

TEST_F(SkinControlsTest, ComboChoiceByMouseAndByKeys)
{
    Window();
    // Sorting is on by default, so IsSort=0 is needed to keep the items in the order added. The
    // indexes 1 and 2 checked below depend on that.
    Control("List", "COMBOBOX", "IDC_LIST", 101,
            {RectText(10, 10, 150, 37), "ComboStyle=2", "IsSort=0", "DropListHeight=120"});
    Create();
    auto* combo = Object<CSkinComboBox>(101);
    ASSERT_NE(combo, nullptr);
    for (const char16_t* item : {u"电信线路", u"网通线路", u"自动选择"}) combo->AddString(item);
    const HWND h = Item(101);
    // A press on the face opens the list; a release on its second item chooses it.
    ClickAt(h, POINT{20, 10});
    plat::ui::PumpMessages();
    ASSERT_TRUE(combo->GetDroppedState());
    RECT list{};
    combo->GetDroppedControlRect(&list);
    // The open list is a window of its own and not part of the combo box, so mouse input has to go
    // to it. It is found by a point 5 pixels inside its corner.
    const HWND popup = WindowFromPoint(POINT{list.left + 5, list.top + 5});
    ASSERT_NE(popup, nullptr);
    const int itemHeight = combo->GetItemHeight(0);
    // Aims at the middle of the second row: with items 16 high, that is 16 + 8 = 24 pixels below
    // the top of the list, well clear of both neighbours.
    const POINT second{list.left + 10, list.top + itemHeight + itemHeight / 2};
    MouseMoveTo(popup, second);
    LeftPress(popup, second);
    LeftRelease(popup, second);
    plat::ui::PumpMessages();
    EXPECT_FALSE(combo->GetDroppedState());
    EXPECT_EQ(combo->GetCurSel(), 1);
    // One choice must give one notification, even though the pointer crossed the list before the
    // press and release.
    EXPECT_EQ(Commands(101, CBN_SELCHANGE), 1);
    EXPECT_EQ(combo->GetWindowText(), u"网通线路") << "the face shows the choice";
    // Keys: Down selects the next item.
    combo->SetFocus();
    // Qt's test key press needs a widget, so the one behind the window handle is looked up first.
    QTest::keyClick(plat::ui::WidgetForWindow(h), Qt::Key_Down);
    plat::ui::PumpMessages();
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(Commands(101, CBN_SELCHANGE), 2);
}

// The edit's width is compared between combo boxes of the same size, so nothing depends on the
// borders or on the edit's absolute width.
TEST_F(SkinControlsTest, ComboEditFieldButtonWidthAndFaces)
{
    Window();
    Control("B17", "COMBOBOX", "IDC_B17", 101, {RectText(10, 10, 150, 37), "BtnWidth=17"});
    Control("B18", "COMBOBOX", "IDC_B18", 102, {RectText(10, 50, 150, 77), "BtnWidth=18"});
    Control("B24", "COMBOBOX", "IDC_B24", 103, {RectText(10, 90, 150, 117), "BtnWidth=24"});
    Control("Wide", "COMBOBOX", "IDC_WIDE", 104, {RectText(160, 10, 200, 37), "BtnWidth=500"});
    Control("List", "COMBOBOX", "IDC_LIST", 105, {RectText(160, 50, 290, 77), "ComboStyle=2", "IsDisabled=1"});
    Create();
    auto editWidth = [&](int id) {
        auto* combo = Object<CSkinComboBox>(id);
        EXPECT_TRUE(combo->EditAttached()) << id;
        RECT r{};
        combo->Edit().GetWindowRect(&r);
        return r.right - r.left;
    };
    // At BtnWidth=17 the edit has the width the other cases are measured against. Each pixel above
    // 17 takes one from it: 18 gives 1 less and 24 gives 24 - 17 = 7 less.
    const int system = editWidth(101);
    EXPECT_EQ(editWidth(102), system - 1);
    EXPECT_EQ(editWidth(103), system - 7);
    EXPECT_EQ(editWidth(104), 0) << "a button wider than the combo box leaves no edit, never a negative width";
    // A wider combo box lays its edit out again; the wide button still takes its share.
    MoveWindow(Item(103), 10, 90, 180, 27, TRUE);
    // The combo box grew from 140 to 180, so the edit gains 40 and still gives up the 7 pixels for
    // its wide button.
    EXPECT_EQ(editWidth(103), system + 40 - 7);
    // The edit's images are cut out of the combo box's at the edit's place.
    auto* combo = Object<CSkinComboBox>(101);
    HBITMAP cut[4] = {};
    combo->Edit().GetBitmaps(&cut[0], &cut[1], &cut[2], &cut[3]);
    const QRgb colours[4] = {kN, kH, kS, kD};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(cut[i], nullptr);
        // The four backgrounds are plain colours, so one pixel is enough to show that the pieces
        // were cut from the right image and kept in order.
        EXPECT_EQ(BitmapImage(cut[i]).pixel(0, 0), colours[i]) << i;
    }
    // A disabled drop-down list still chooses its face among N, H and S.
    auto* list = Object<CSkinComboBox>(105);
    EXPECT_EQ(list->CurrentFace(), 0);
    EXPECT_EQ(PixelOf(105, QPoint(3, 3)), kN);
}

// No window is created here at all: the combo box is only an object, so it must hold the images
// and cannot yet cut any for an edit field.
TEST_F(SkinControlsTest, ComboImagesBeforeTheEditOnlyWait)
{
    CSkinComboBox combo;
    combo.SetBitmaps(CreateCompatibleBitmap(nullptr, 8, 8), nullptr, nullptr, nullptr);
    EXPECT_NE(combo.GetBitmap(0), nullptr);
    HBITMAP edit = nullptr;
    combo.Edit().GetBitmaps(&edit, nullptr, nullptr, nullptr);
    EXPECT_EQ(edit, nullptr) << "no edit field yet: nothing cut";
    // A null image leaves the held one.
    HBITMAP held = combo.GetBitmap(0);
    // This differs from the button, where a null passed to SetBitmaps drops the image held. Here
    // the same handle must still be in place.
    combo.SetBitmaps(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(combo.GetBitmap(0), held);
}

}  // namespace
