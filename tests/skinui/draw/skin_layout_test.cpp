// The resize layout as a pure function: where a control goes for a window size, by its design
// rectangle, the window's design size and resize point, and its type.
#include "skinui/skinkit/skin_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using SkinKit::LayoutControlRect;
using SkinKit::LayoutFrame;
using SkinKit::LayoutKind;
using SkinKit::LayoutKindOf;

// Spells a rectangle as (left,top,right,bottom) for the failure messages. A control that lands at
// {350, 20, 400, 44} reads (350,20,400,44), in the same order as the table rows.
std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// RECT is a plain Windows structure without a comparison operator, so the four edges are compared
// one by one.
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A 400 x 300 window whose resize point is (200, 150).
constexpr LayoutFrame kFrame{400, 300, 200, 150};

// Only the whole word counts, in any case. A word that is neither the combo box keyword nor a
// fixed-size one falls back to Anchored, so the lookup has no failure result.
TEST(SkinLayout, KindsFollowTheKeywordWithoutRegardToCase)
{
    EXPECT_EQ(LayoutKindOf(u"COMBOBOX"), LayoutKind::ComboBox);
    EXPECT_EQ(LayoutKindOf(u"ComboBox"), LayoutKind::ComboBox);
    EXPECT_EQ(LayoutKindOf(u"SPIN"), LayoutKind::FixedSize);
    EXPECT_EQ(LayoutKindOf(u"spin"), LayoutKind::FixedSize);
    EXPECT_EQ(LayoutKindOf(u"IPADDRESS"), LayoutKind::FixedSize);
    EXPECT_EQ(LayoutKindOf(u"PUSHBUTTON"), LayoutKind::Anchored);
    EXPECT_EQ(LayoutKindOf(u"EDIT"), LayoutKind::Anchored);
    // The trailing blank is not trimmed, so this is a different word and gets the fallback kind,
    // as does the empty keyword below.
    EXPECT_EQ(LayoutKindOf(u"COMBOBOX "), LayoutKind::Anchored);
    EXPECT_EQ(LayoutKindOf(u""), LayoutKind::Anchored);
}

// The growth is the new size minus the design size, taken separately for width and height. An
// anchored edge moves by it only when it lies strictly beyond the resize point. At width 500 the
// growth is 100: edges 250 and 300 go to 350 and 400, while edges 100 and 300 become 100 and 400,
// which stretches the control. An edge exactly at 200 stays.
TEST(SkinLayout, ControlRectangleTable)
{
    struct Case {
        const char* name;
        RECT design;
        const char16_t* keyword;
        int width, height;  // the new client size
        int currentHeight;  // the control's window height now (a combo box keeps it)
        RECT want;
    };
    // Fixed-size kinds follow their left and top edges alone: the spin at 190..207 crosses the
    // point at 200 yet keeps both edges. A combo box takes its bottom from its current height, 40
    // + 142 = 182. A window smaller than the design counts as no growth. The last two rows pass
    // the int range: 1000000000 + (INT_MAX - 400) would overflow, so the result is held at
    // INT_MAX.
    const Case cases[] = {
        {"before the point: stays", {10, 20, 110, 44}, u"PUSHBUTTON", 500, 380, 0, {10, 20, 110, 44}},
        {"ending at the point: stays", {10, 20, 200, 150}, u"STATIC", 500, 380, 0, {10, 20, 200, 150}},
        {"right of the point: moves", {250, 20, 300, 44}, u"PUSHBUTTON", 500, 300, 0, {350, 20, 400, 44}},
        {"below the point: moves down", {10, 200, 60, 220}, u"STATIC", 400, 380, 0, {10, 280, 60, 300}},
        {"right of and below: moves both ways", {300, 250, 390, 290}, u"CHECK", 460, 330, 0, {360, 280, 450, 320}},
        {"straddling across: stretches", {100, 20, 300, 44}, u"EDIT", 500, 380, 0, {100, 20, 400, 44}},
        {"starting at the point: stretches", {200, 20, 300, 44}, u"EDIT", 450, 300, 0, {200, 20, 350, 44}},
        {"straddling, below: stretches, moves", {100, 200, 300, 240}, u"LISTCTRL", 480, 340, 0, {100, 240, 380, 280}},
        {"straddling both ways", {50, 50, 350, 250}, u"HTMLCTRL", 440, 360, 0, {50, 50, 390, 310}},
        {"combo keeps its window's height", {250, 40, 380, 62}, u"COMBOBOX", 500, 300, 142, {350, 40, 480, 182}},
        {"combo below the point too", {10, 200, 150, 222}, u"ComboBox", 400, 350, 22, {10, 250, 150, 272}},
        {"spin right of the point: same size", {300, 40, 317, 62}, u"SPIN", 500, 300, 0, {400, 40, 417, 62}},
        {"spin straddling: same size", {190, 140, 207, 162}, u"SPIN", 500, 400, 0, {190, 140, 207, 162}},
        {"IP straddling, below: same size", {150, 200, 280, 222}, u"IPADDRESS", 500, 320, 0, {150, 220, 280, 242}},
        {"below the minimum: design", {300, 250, 390, 290}, u"PUSHBUTTON", 100, 50, 0, {300, 250, 390, 290}},
        {"stretching, below the minimum: design", {50, 50, 350, 250}, u"EDIT", 399, 0, 0, {50, 50, 350, 250}},
        {"the design size: design", {100, 200, 300, 240}, u"LISTCTRL", 400, 300, 0, {100, 200, 300, 240}},
        {"inverted, past the point: as it stands", {300, 260, 250, 255}, u"STATIC", 420, 310, 0, {320, 270, 270, 265}},
        {"10^9 wide: stays in range", {100, 10, 1000000000, 30}, u"EDIT", INT_MAX, 300, 0, {100, 10, INT_MAX, 30}},
        {"far right: clamped", {2000000000, 10, 2100000000, 30}, u"EDIT", INT_MAX, 300, 0, {INT_MAX, 10, INT_MAX, 30}},
    };
    for (const Case& c : cases) {
        const RECT got =
            LayoutControlRect(c.design, LayoutKindOf(c.keyword), kFrame, c.width, c.height, c.currentHeight);
        EXPECT_TRUE(Same(got, c.want)) << c.name << ": got " << Show(got) << ", want " << Show(c.want);
    }
}

// The positions depend only on the current size: growing by 50 and shrinking back returns every
// control to its design rectangle, whatever sizes it passed through.
TEST(SkinLayout, GrowingAndShrinkingBackReturnsToTheDesign)
{
    // One control before the resize point, one right of it, one straddling it across and lying
    // below, one past it both ways, and one straddling it both ways.
    const RECT designs[] = {
        {10, 20, 110, 44}, {250, 20, 300, 44}, {100, 200, 300, 240}, {300, 250, 390, 290}, {190, 140, 207, 162}};
    // COMBOBOX is left out because its bottom edge comes from the current height, an argument the
    // calls below leave at its default.
    const char16_t* keywords[] = {u"PUSHBUTTON", u"EDIT", u"SPIN", u"IPADDRESS", u"LISTCTRL"};
    for (const RECT& design : designs) {
        for (const char16_t* keyword : keywords) {
            const LayoutKind kind = LayoutKindOf(keyword);
            // Both directions grow by 50 here, so as a push button {250, 20, 300, 44} goes to
            // {300, 20, 350, 44}.
            const RECT grown = LayoutControlRect(design, kind, kFrame, 450, 350);
            const RECT back = LayoutControlRect(design, kind, kFrame, 400, 300);
            EXPECT_TRUE(Same(back, design)) << Show(design) << " grown to " << Show(grown) << ", back " << Show(back);
            // The same size is asked for again after another one. A layout that added up offsets
            // between calls would give a different rectangle here.
            const RECT again = LayoutControlRect(design, kind, kFrame, 450, 350);
            EXPECT_TRUE(Same(again, grown)) << Show(design);
        }
    }
}

}  // namespace
