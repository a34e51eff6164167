// The control factory's common procedure: the style a record gives, the three image modes (cut
// from the window's backgrounds, sliced from a combined bitmap, one file per state), and what a
// hostile number text does to the combo box's height.
#include "skin_window_fixture.h"

#include "platform/base/text.h"
#include "skinui/skinkit/skin_factory.h"

#include <string>

namespace {

using namespace skinwin;
using namespace SkinKit;

// Checks how skin records turn into window style bits, control heights and per-state bitmaps. The
// style and number tests fill a record by hand and compare plain return values, so they need no
// skin. The image tests share the fixture: they register generated pictures in m_skin, call Load,
// and only then ask for bitmaps by file name. The bitmaps that come back belong to the test, which
// compares them with the source pictures and deletes them before it uses the array again.
class SkinFactoryImagesTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        // The skin goes first, so that what it holds is already released when the base class's
        // teardown runs.
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
    TinySkin m_skin;
};

// Deletes the bitmaps and nulls their slots, so one array can serve several calls in a row. Null
// slots are skipped, because a state without an image is a normal result here.
void FreeAll(HBITMAP* images, int count)
{
    for (int i = 0; i < count; ++i) {
        if (images[i]) DeleteObject(images[i]);
        images[i] = nullptr;
    }
}

TEST(SkinFactoryStyle, Flags)
{
    SkinEditRecord edit;
    EXPECT_EQ(EditStyle(edit), WS_VISIBLE | WS_TABSTOP | 0x80u) << "defaults: visible, tab stop, auto h-scroll";
    struct EditCase {
        // A pointer to member lets one loop set a different field of a fresh record for each row.
        SkinInt SkinEditRecord::*field;
        DWORD bit;
    };
    const EditCase editCases[] = {
        {&SkinEditRecord::isHScroll, 0x100000},  {&SkinEditRecord::isVScroll, 0x200000},
        {&SkinEditRecord::isWantReturn, 0x1000}, {&SkinEditRecord::isAutoVScroll, 0x40},
        {&SkinEditRecord::isLowerCase, 0x10},    {&SkinEditRecord::isUpperCase, 8},
        {&SkinEditRecord::isNumber, 0x2000},     {&SkinEditRecord::isPassword, 0x20},
        {&SkinEditRecord::isReadOnly, 0x800},    {&SkinEditRecord::isMultiline, 4},
    };
    for (const EditCase& c : editCases) {
        SkinEditRecord r;
        // Auto h-scroll and tab stop are on by default. With both off, the exact comparison below
        // leaves room only for WS_VISIBLE and the bit under test, so a stray bit fails too.
        r.isAutoHScroll = 0;
        r.isTabStop = 0;
        r.*(c.field) = 1;
        EXPECT_EQ(EditStyle(r), WS_VISIBLE | c.bit) << std::hex << c.bit;
    }
    // Modes 1 and 2 go straight into the two low bits; 0 and values outside the range, such as 3
    // and -1, leave them clear.
    for (const auto& [mode, bit] : std::vector<std::pair<int, DWORD>>{{1, 1}, {2, 2}, {0, 0}, {3, 0}, {-1, 0}}) {
        SkinEditRecord r;
        r.horAligMode = mode;
        EXPECT_EQ(EditStyle(r) & 3u, bit) << mode;
        EXPECT_EQ(EditStyle(r, true) & 3u, 0u) << "a rich edit takes no alignment";
    }
    SkinEditRecord hidden;
    hidden.isVisible = 0;
    hidden.isDisabled = 1;
    EXPECT_EQ(EditStyle(hidden) & (WS_VISIBLE | WS_DISABLED), static_cast<DWORD>(WS_DISABLED));

    // The low two bits are comboStyle plus one for 0 to 2, so 2 gives 3. Other values, such as 3,
    // -1 and 7, give no kind bits.
    for (const auto& [kind, bits] :
         std::vector<std::pair<int, DWORD>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}, {7, 0}}) {
        SkinComboBoxRecord r;
        r.comboStyle = kind;
        EXPECT_EQ(ComboBoxStyle(r) & 3u, bits) << kind;
    }
    SkinComboBoxRecord combo;
    // The trailing 2 is the default kind: by the table above it comes from comboStyle 1.
    EXPECT_EQ(ComboBoxStyle(combo), WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | 0x40u | 0x100u | 2u);
    combo.isDisableNoScroll = 1;
    combo.isUpperCase = 1;
    combo.isLowerCase = 1;
    combo.isSort = 0;
    combo.isAutoHScroll = 0;
    combo.isVScroll = 0;
    // Turning off sort, auto h-scroll and v-scroll removes 0x100, 0x40 and WS_VSCROLL. Upper and
    // lower case do not exclude each other: both bits are set.
    EXPECT_EQ(ComboBoxStyle(combo), WS_VISIBLE | WS_TABSTOP | 0x800u | 0x2000u | 0x4000u | 2u);

    SkinPushButtonRecord push;
    // Unlike the edit and the combo box, a push button has no tab stop unless its record asks for
    // one.
    EXPECT_EQ(PushButtonStyle(push), static_cast<DWORD>(WS_VISIBLE));
    push.isDefPushButton = 1;
    push.isMultiline = 1;
    push.isTabStop = 1;
    EXPECT_EQ(PushButtonStyle(push), WS_VISIBLE | WS_TABSTOP | 1u | 0x2000u);
    SkinCheckRecord check;
    EXPECT_EQ(CheckBoxStyle(check), WS_VISIBLE | 3u);
    SkinRadioRecord radio;
    EXPECT_EQ(RadioButtonStyle(radio), WS_VISIBLE | 9u);
    radio.isGroup = 1;
    EXPECT_EQ(RadioButtonStyle(radio), WS_VISIBLE | WS_GROUP | 9u);
    SkinStaticRecord label;
    EXPECT_EQ(StaticStyle(label), WS_VISIBLE | 0x100u);
}

TEST(SkinFactoryStyle, NumberTextsAndTheComboHeight)
{
    EXPECT_EQ(SkinTextToInt(u"120"), 120);
    // Leading space is skipped and reading stops at the first character that is no digit. Text
    // without a number gives 0, and a number too large for an int stops at the largest int.
    EXPECT_EQ(SkinTextToInt(u" -7px"), -7);
    EXPECT_EQ(SkinTextToInt(u"x"), 0);
    EXPECT_EQ(SkinTextToInt(u""), 0);
    EXPECT_EQ(SkinTextToInt(u"99999999999999"), 2147483647);
    SkinComboBoxRecord r;
    r.rect = RECT{10, 20, 150, 42};
    r.dropListHeight = u"120";
    // The closed height, 42 - 20 = 22, plus the drop list's 120. A negative or unreadable list
    // height adds nothing, which leaves 22.
    EXPECT_EQ(ComboBoxCreateHeight(r), 142);
    r.dropListHeight = u"-500";
    EXPECT_EQ(ComboBoxCreateHeight(r), 22) << "never a negative height";
    r.dropListHeight = u"x";
    EXPECT_EQ(ComboBoxCreateHeight(r), 22);
    r.dropListHeight = u"1000000000";
    // The sum is capped at kMaxControlCoordinate, so a huge text cannot reach window creation as a
    // height.
    EXPECT_EQ(ComboBoxCreateHeight(r), kMaxControlCoordinate);
    r.rect = RECT{10, 42, 150, 20};
    r.dropListHeight = u"80";
    EXPECT_EQ(ComboBoxCreateHeight(r), 80) << "an inverted rectangle has no closed height";
}

TEST_F(SkinFactoryImagesTest, CutOutsEqualTheWindowBackgroundsAtTheRectangle)
{
    HBITMAP backgrounds[4];
    QImage sources[4];
    for (int i = 0; i < 4; ++i) {
        sources[i] = CoordinateImage(120, 80, 10 * (i + 1));
        m_skin.Image("b" + std::to_string(i) + ".bmp", sources[i]);
    }
    ASSERT_EQ(m_skin.Load(), kSkinOk);
    for (int i = 0; i < 4; ++i) backgrounds[i] = LoadSkinImage(u"b" + plat::Utf8ToUtf16(std::to_string(i)) + u".bmp");
    HBITMAP images[4] = {};
    // The rectangle gives the origin and the width, 90 - 10 = 80; the height is a separate
    // argument, here 44 - 20 = 24.
    CutParentBackgrounds(backgrounds, 4, RECT{10, 20, 90, 44}, 24, images);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(images[i], nullptr);
        EXPECT_EQ(BitmapImage(images[i]), sources[i].copy(10, 20, 80, 24)) << i;
    }
    FreeAll(images, 4);
    // A null background gives a null image; a combo box cuts at its closed height.
    HBITMAP some[4] = {backgrounds[0], nullptr, backgrounds[2], nullptr};
    // The rectangle is 142 high, as with an open drop list, but the 22 passed in decides the
    // height of the cut.
    CutParentBackgrounds(some, 4, RECT{5, 5, 45, 147}, 22, images);
    EXPECT_EQ(BitmapImage(images[0]), sources[0].copy(5, 5, 40, 22));
    EXPECT_EQ(images[1], nullptr);
    EXPECT_EQ(images[3], nullptr);
    FreeAll(images, 4);
    // Inverted, empty and absurd rectangles give null images, never a huge bitmap.
    for (const RECT& r : {RECT{50, 50, 10, 60}, RECT{5, 5, 5, 30}, RECT{0, 0, 1000000000, 30}}) {
        CutParentBackgrounds(backgrounds, 4, r, r.bottom - r.top, images);
        for (HBITMAP b : images) EXPECT_EQ(b, nullptr);
        FreeAll(images, 4);
    }
    // A rectangle reaching past the bitmap is cut with the part outside filled, nothing read there.
    CutParentBackgrounds(backgrounds, 1, RECT{100, 70, 140, 90}, 20, images);
    const QImage part = BitmapImage(images[0]);
    // Only 20 by 10 pixels of the 40 by 20 cut lie on the 120 by 80 source. Pixel (39, 19) would
    // be (139, 89) there, so it shows the black fill.
    EXPECT_EQ(part.pixel(0, 0), sources[0].pixel(100, 70));
    EXPECT_EQ(part.pixel(39, 19), qRgb(0, 0, 0));
    FreeAll(images, 1);
    for (HBITMAP b : backgrounds) DeleteObject(b);
}

TEST_F(SkinFactoryImagesTest, CombinedBitmapSlices)
{
    m_skin.Image("c200.bmp", CoordinateImage(200, 12, 1));
    m_skin.Image("c203.bmp", CoordinateImage(203, 12, 2));
    m_skin.Image("c7.bmp", CoordinateImage(7, 12, 3));
    m_skin.Image("c4.bmp", CoordinateImage(4, 12, 4));
    ASSERT_EQ(m_skin.Load(), kSkinOk);
    struct Case {
        const char16_t* file;
        int count;
        std::vector<int> starts;  // empty: every image null
        int width;
    };
    const Case cases[] = {
        {u"c200.bmp", 8, {0, 25, 50, 75, 100, 125, 150, 175}, 25},
        {u"c203.bmp", 8, {0, 25, 50, 76, 101, 126, 152, 177}, 25},
        {u"c200.bmp", 4, {0, 50, 100, 150}, 50},
        {u"c203.bmp", 2, {0, 101}, 101},
        {u"c7.bmp", 8, {}, 0},  // narrower than its state count
        {u"c4.bmp", 4, {0, 1, 2, 3}, 1},
        {u"missing.bmp", 4, {}, 0},
        {u"", 4, {}, 0},
    };
    for (const Case& c : cases) {
        HBITMAP images[8] = {};
        // Slice i starts at i * width / count, rounded down, and is width / count wide. For 203
        // pixels and 8 states, slice 3 starts at 609 / 8 = 76 and is 25 wide, so some columns fall
        // between slices.
        LoadCombinedImages(c.file, c.count, images);
        for (int i = 0; i < c.count; ++i) {
            if (c.starts.empty()) {
                EXPECT_EQ(images[i], nullptr) << plat::Utf16ToUtf8(c.file) << " " << i;
                continue;
            }
            ASSERT_NE(images[i], nullptr) << plat::Utf16ToUtf8(c.file) << " " << i;
            const QImage slice = BitmapImage(images[i]);
            EXPECT_EQ(slice.width(), c.width);
            EXPECT_EQ(slice.height(), 12);
            // The red value of a generated pixel gives its x position, so the first pixel of a
            // slice tells where the cut began.
            EXPECT_EQ(qRed(slice.pixel(0, 0)), c.starts[static_cast<std::size_t>(i)]) << "slice " << i;
        }
        FreeAll(images, c.count);
    }
}

TEST_F(SkinFactoryImagesTest, TheThreeModes)
{
    m_skin.Image("n.bmp", CoordinateImage(30, 10, 1));
    m_skin.Image("h.bmp", CoordinateImage(30, 10, 2));
    m_skin.Image("d.bmp", CoordinateImage(30, 10, 4));
    m_skin.Image("all.bmp", CoordinateImage(120, 10, 9));
    ASSERT_EQ(m_skin.Load(), kSkinOk);
    HBITMAP background = LoadSkinImage(u"all.bmp");  // any bitmap will do as a window background
    // The four slots hold the same handle, so it is deleted just once, at the end of the test.
    HBITMAP backgrounds[4] = {background, background, background, background};
    const std::u16string combined = u"all.bmp";
    const std::u16string n = u"n.bmp", h = u"h.bmp", s = u"", d = u"d.bmp";
    StateImageSource source;
    // The source keeps pointers to these strings and to the background array, so they must outlive
    // the calls that use it.
    source.combined = &combined;
    source.separate = {&n, &h, &s, &d};
    source.backgrounds = backgrounds;
    source.rect = RECT{2, 1, 12, 6};
    HBITMAP images[4] = {};

    source.isSpecifyImages = 0;
    source.isCombineImages = 1;  // not used without IsSpecifyImages
    LoadStateImages(source, 4, images);
    for (HBITMAP b : images) EXPECT_EQ(BitmapImage(b), CoordinateImage(120, 10, 9).copy(2, 1, 10, 5));
    FreeAll(images, 4);

    source.isSpecifyImages = 1;
    LoadStateImages(source, 4, images);
    // The 120 pixel bitmap is split in four, so state i starts at 30 * i. The rectangle plays no
    // part in this mode.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(BitmapImage(images[i]), CoordinateImage(120, 10, 9).copy(30 * i, 0, 30, 10));
    FreeAll(images, 4);

    source.isCombineImages = 0;
    LoadStateImages(source, 4, images);
    EXPECT_EQ(BitmapImage(images[0]), CoordinateImage(30, 10, 1));
    EXPECT_EQ(BitmapImage(images[1]), CoordinateImage(30, 10, 2));
    // Only the state with the empty name stays null; the one after it still loads its own file.
    EXPECT_EQ(images[2], nullptr) << "an empty name";
    EXPECT_EQ(BitmapImage(images[3]), CoordinateImage(30, 10, 4));
    FreeAll(images, 4);
    DeleteObject(background);
}

}  // namespace
