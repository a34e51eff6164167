// The chat window's layout as pure functions: the table of client heights, and where drops of
// the two split bars leave them.
#include "chat/chat_window_layout.h"
#include "chat_layout_rows.h"

#include <gtest/gtest.h>

namespace {

using chattest::kLayout;
using chattest::LayoutRow;
using chattest::SameRect;
using chattest::Str;

TEST(ChatLayout, TableOfHeights)
{
    for (const LayoutRow& row : kLayout) {
        const chatlayout::BarPositions bars = chatlayout::Proportions(row.height);
        EXPECT_EQ(bars.first, row.first) << row.height;
        EXPECT_EQ(bars.second, row.second) << row.height;
        const chatlayout::Placement p = chatlayout::Place(640, row.height, bars);
        EXPECT_TRUE(SameRect(p.publicPane, row.publicPane)) << row.height << ": " << Str(p.publicPane);
        EXPECT_TRUE(SameRect(p.firstBar, row.firstBar)) << row.height << ": " << Str(p.firstBar);
        EXPECT_TRUE(SameRect(p.privatePane, row.privatePane)) << row.height << ": " << Str(p.privatePane);
        EXPECT_TRUE(SameRect(p.secondBar, row.secondBar)) << row.height << ": " << Str(p.secondBar);
        EXPECT_TRUE(SameRect(p.inputBar, row.inputBar)) << row.height << ": " << Str(p.inputBar);
    }
}

TEST(ChatLayout, DropsKeepTheBarsInTheirLimitsAndInOrder)
{
    const chatlayout::BarPositions start{254, 401};
    // The first bar: its range is 10 .. 375 for 480; past the second bar it stops two bar
    // widths above it.
    EXPECT_EQ(chatlayout::Drop(start, 480, 1, 100).first, 100);
    EXPECT_EQ(chatlayout::Drop(start, 480, 1, 2).first, 10);
    EXPECT_EQ(chatlayout::Drop(start, 480, 1, 470).first, 375);
    EXPECT_EQ(chatlayout::Drop({254, 300}, 480, 1, 350).first, 292);
    // The second: 25 .. 382; above the first bar it goes two bar widths below it.
    EXPECT_EQ(chatlayout::Drop(start, 480, 2, 300).second, 300);
    EXPECT_EQ(chatlayout::Drop(start, 480, 2, 470).second, 382);
    EXPECT_EQ(chatlayout::Drop(start, 480, 2, 100).second, 262);
    EXPECT_EQ(chatlayout::Drop(start, 480, 3, 100).second, 401);
}

TEST(ChatLayout, ViewsSitOnePixelInsideTheirPane)
{
    EXPECT_TRUE(SameRect(chatlayout::ViewInPane(640, 254), RECT{1, 1, 639, 253}));
    EXPECT_TRUE(SameRect(chatlayout::ViewInPane(640, 3), RECT{1, 1, 639, 2}));
    EXPECT_TRUE(SameRect(chatlayout::ViewInPane(640, 2), RECT{0, 0, 0, 0}));
    EXPECT_TRUE(SameRect(chatlayout::ViewInPane(2, 100), RECT{0, 0, 0, 0}));
}

}  // namespace
