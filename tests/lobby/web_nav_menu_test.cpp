// The web navigation menu from files enciphered by the web fixture's encoder (nav_menu_files.py
// over links.py): ids, captions and sub-menus read back from the menu, the limits, trimming, the
// caption map; and the download of "webnavigate.xml" from the web fixture into the run folder:
// the first success wins, 404, a cut body and a stall leave the old file, and the menu stops its
// download thread, a stalled one too, before it is gone.
#include "lobby/web_nav_menu.h"

#include "platform/base/files.h"
#include "platform/base/sync.h"
#include "platform/base/text.h"
#include "platform/ui/ui_loop.h"

#include "community_web_client.h"
#include "qt_start.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

std::optional<std::string> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class NavMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::StartQt("web-nav-menu-test");
        s_folder = fs::temp_directory_path() / ("nav-menu-" + std::to_string(::getpid()));
        const std::string command = std::string(ORMA_PYTHON) + " " + ORMA_NAV_MENU_FILES + " " + s_folder.string();
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(s_folder); }

    static std::u16string File(const char* name) { return plat::Utf8ToUtf16((s_folder / name).string()); }

    static fs::path s_folder;
};

fs::path NavMenuTest::s_folder;

std::u16string Text(CMenuEx& menu, UINT id)
{
    tagMENUITEM info;
    info.text = u"<none>";
    menu.GetItemInfo(id, info);
    return info.text;
}

TEST_F(NavMenuTest, FiftyOneEntriesAtMostAndTheirIds)
{
    CWebNavMenu menu;
    ASSERT_EQ(menu.LoadFromXml(File("limits.xml")), 1);
    EXPECT_EQ(menu.EntryCount(), 51);
    EXPECT_EQ(menu.TopMenu().GetMenuItemCount(), 51);
    EXPECT_EQ(Text(menu.TopMenu(), 8000), u"条目0");
    EXPECT_EQ(Text(menu.TopMenu(), 8050), u"条目50");
    EXPECT_EQ(Text(menu.TopMenu(), 8051), u"<none>");  // the 52nd entry is not shown
    EXPECT_EQ(menu.Links().count(u"条目51"), 0u);
    EXPECT_EQ(menu.Links().at(u"条目7"), u"http://web.test/7");
    EXPECT_EQ(menu.SubMenusInUse(), 0);
}

TEST_F(NavMenuTest, ItemsSubMenusTrimmingAndTheCaptionMap)
{
    CWebNavMenu menu;
    ASSERT_EQ(menu.LoadFromXml(File("mixed.xml")), 1);
    // " 首页 ", "", "游戏" (sub-menu), "首页" again, "空菜单" (empty sub-menu); the blanks-only
    // and the empty elements use no number.
    EXPECT_EQ(menu.EntryCount(), 5);
    EXPECT_EQ(menu.TopMenu().GetMenuItemCount(), 5);
    EXPECT_EQ(menu.SubMenusInUse(), 2);
    EXPECT_EQ(Text(menu.TopMenu(), 8000), u"首页");
    EXPECT_EQ(Text(menu.TopMenu(), 8001), u"");
    EXPECT_EQ(Text(menu.TopMenu(), 8003), u"首页");
    // The link is not trimmed; the caption keeps its first link.
    EXPECT_EQ(menu.Links().at(u""), u" http://web.test/empty ");
    EXPECT_EQ(menu.Links().at(u"首页"), u"http://web.test/home");

    CMenuEx& games = menu.SubMenu(0);
    EXPECT_EQ(games.GetMenuItemCount(), 21);  // the 22nd usable item is not shown
    EXPECT_EQ(Text(games, 9200), u"游戏0");
    EXPECT_EQ(Text(games, 9220), u"游戏20");
    EXPECT_EQ(Text(games, 9221), u"<none>");
    EXPECT_EQ(menu.Links().count(u"游戏21"), 0u);
    EXPECT_EQ(menu.Links().count(u"无链接"), 0u);
    EXPECT_EQ(menu.Links().at(u"游戏3"), u"http://web.test/game/3");
    const auto& captions = menu.EntryCaptions();
    ASSERT_EQ(captions.at(2).size(), 21u);
    EXPECT_EQ(captions.at(2).front(), u"游戏0");
    EXPECT_EQ(captions.at(0), std::vector<std::u16string>{u"首页"});
    EXPECT_TRUE(captions.at(4).empty());
    EXPECT_EQ(menu.SubMenu(1).GetMenuItemCount(), 0);
    // The sub-menus hang in the top menu under their captions.
    EXPECT_EQ(Text(menu.TopMenu(), static_cast<UINT>(reinterpret_cast<UINT_PTR>(games.GetSafeHmenu()))), u"游戏");
}

TEST_F(NavMenuTest, MissingUnparsableOrRootlessFilesGiveNoMenu)
{
    for (const char* name : {"absent.xml", "noroot.xml", "broken.xml"}) {
        CWebNavMenu menu;
        EXPECT_EQ(menu.LoadFromXml(File(name)), 0) << name;
        EXPECT_EQ(menu.EntryCount(), 0) << name;
        EXPECT_TRUE(menu.Links().empty()) << name;
    }
}

TEST_F(NavMenuTest, ALayerOverTheBufferDecodesAsEmpty)
{
    CWebNavMenu menu;
    ASSERT_EQ(menu.LoadFromXml(File("long.xml")), 1);
    EXPECT_EQ(Text(menu.TopMenu(), 8000), u"");
    EXPECT_EQ(Text(menu.TopMenu(), 8001), u"短");
}

TEST(DecodeMenuTextTest, EmptyAndMalformedTexts)
{
    EXPECT_EQ(DecodeMenuText(u""), u"");
    EXPECT_EQ(DecodeMenuText(u"!!!!"), u"");
    // 684 Base64 characters are 513 bytes: over the buffer, so nothing rather than a cut text.
    EXPECT_EQ(DecodeMenuText(std::u16string(684, u'Q')), u"");
}

// ---- the download -------------------------------------------------------------------------------

class NavDownloadTest : public NavMenuTest {
protected:
    void SetUp() override
    {
        // A run folder of the test's own: the download writes beside the executable.
        m_run = s_folder / ("run-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(m_run);
        plat::SetModuleFolder(m_run.string());
        m_file = m_run / "webnavigate.xml";
        std::ofstream(m_file, std::ios::binary) << kOld;
        const std::string config = R"({"routes": {)"
                                   R"("/ok/webnavigate.xml": {"file": "fresh.xml", "type": "text/xml"},)"
                                   R"("/cut/webnavigate.xml": {"file": "fresh.xml", "cut": 20},)"
                                   R"("/stall/webnavigate.xml": {"stall": true}}})";
        m_web = std::make_unique<CommunityWeb>(QByteArray::fromStdString(config),
                                               QString::fromStdString(s_folder.string()));
        ASSERT_TRUE(m_web->Ready());
    }
    void TearDown() override
    {
        m_web.reset();
        plat::SetModuleFolder("");
    }
    std::u16string Base(const char* name) const { return m_web->Url(std::string("/") + name); }

    static constexpr const char* kOld = "<config></config>\n";
    fs::path m_run;
    fs::path m_file;
    std::unique_ptr<CommunityWeb> m_web;
};

TEST_F(NavDownloadTest, FailuresKeepTheOldFileAndTheFirstSuccessEndsTheList)
{
    EXPECT_EQ(DownloadWebNavigation({Base("missing"), Base("cut")}), 0u);
    EXPECT_EQ(ReadFile(m_file), std::string(kOld));

    EXPECT_EQ(DownloadWebNavigation({Base("missing"), Base("ok"), Base("cut")}), 1u);
    EXPECT_EQ(ReadFile(m_file), ReadFile(s_folder / "fresh.xml"));
    EXPECT_EQ(m_web->Count("/missing/webnavigate.xml"), 2);
    EXPECT_EQ(m_web->Count("/ok/webnavigate.xml"), 1);
    EXPECT_EQ(m_web->Count("/cut/webnavigate.xml"), 1);  // the first round only

    // The next start shows the downloaded entries, from the file as the frame names it: the
    // module folder and "\\webnavigate.xml", the name the download wrote.
    CWebNavMenu menu;
    ASSERT_EQ(menu.LoadFromXml(plat::Utf8ToUtf16(m_run.string()) + u"\\webnavigate.xml"), 1);
    EXPECT_EQ(menu.Links().at(u"新条目"), u"http://web.test/fresh");
}

// The ends of the menu's download threads, as the thread layer reports them.
std::atomic<int> g_navThreadEnds{0};
void CountNavThreadEnd()
{
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    if (std::string(name) == "nav-download") ++g_navThreadEnds;
}

TEST_F(NavDownloadTest, TheMenuStopsAStalledDownloadBeforeItGoes)
{
    g_navThreadEnds = 0;
    plat::SetThreadHooks(nullptr, &CountNavThreadEnd);
    auto menu = std::make_unique<CWebNavMenu>();
    // A good address waits behind the stalled one: a thread that went on would fetch it.
    ASSERT_TRUE(menu->StartDownload({Base("stall"), Base("ok")}));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return m_web->Count("/stall/webnavigate.xml") == 1; }, 10000));
    // The frame's menu goes at shut-down while its thread waits for the stalled answer: the
    // thread has ended when the menu is gone, long before the request's own time-out, and
    // fetched nothing more.
    menu.reset();
    EXPECT_EQ(g_navThreadEnds.load(), 1);
    plat::SetThreadHooks(nullptr, nullptr);
    EXPECT_EQ(m_web->Count("/ok/webnavigate.xml"), 0);
    EXPECT_EQ(ReadFile(m_file), std::string(kOld));

    // A stall that ends (the server goes away) is a failure like the others.
    std::thread direct([&] { EXPECT_EQ(DownloadWebNavigation({Base("stall")}), 0u); });
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return m_web->Count("/stall/webnavigate.xml") == 2; }, 10000));
    m_web.reset();
    direct.join();
    EXPECT_EQ(ReadFile(m_file), std::string(kOld));
}

}  // namespace
