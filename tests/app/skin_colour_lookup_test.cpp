// The skin library's panes read the application's colour table through the lookup the
// application installs when it loads the table.
#include "app/skin_colors.h"
#include "app_test_support.h"
#include "platform/base/files.h"
#include "skinui/skin_colour_lookup.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(SkinColourLookup, LoadingTheTableInstallsItForTheSkinLibrary)
{
    app_test::TempDir dir;
    const std::string folder = app_test::MakeProgramFolder(dir);
    plat::SetModuleFolder(folder);
    SetSkinColourLookup(nullptr);
    const COLORREF fallback = RGB(1, 2, 3);
    EXPECT_EQ(GetSkinColour(u"SCROLLBAR_BACKGRROUND", fallback), fallback);  // nothing loaded

    std::ofstream(folder + "/color.ini") << "[WNDCOLOR]\r\nSCROLLBAR_BACKGRROUND=1193046\r\nMENU_TEXT=74565\r\n";
    ASSERT_TRUE(LoadSkinColorsFromIni(u"\\color.ini"));
    EXPECT_EQ(GetSkinColour(u"SCROLLBAR_BACKGRROUND", fallback), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(GetSkinColour(u"MENU_TEXT", fallback), RGB(0x01, 0x23, 0x45));
    // Keys are the table's own, exactly as written.
    EXPECT_EQ(GetSkinColour(u"SCROLLBAR_BACKGROUND", fallback), fallback);
    EXPECT_EQ(GetSkinColour(u"", fallback), fallback);
    EXPECT_EQ(GetSkinColour(nullptr, fallback), fallback);
    // Read at each call: a colour the application changes later is the one answered.
    g_skinColors[SCROLLBAR_BACKGRROUND] = RGB(9, 8, 7);
    EXPECT_EQ(GetSkinColour(u"SCROLLBAR_BACKGRROUND", fallback), RGB(9, 8, 7));

    // A table that fails to load installs nothing.
    SetSkinColourLookup(nullptr);
    EXPECT_FALSE(LoadSkinColorsFromIni(u"\\no-such.ini"));
    EXPECT_EQ(GetSkinColour(u"SCROLLBAR_BACKGRROUND", fallback), fallback);
    plat::SetModuleFolder({});
}

}  // namespace
