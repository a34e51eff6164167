// The client's tray icon without a tray host (offscreen): it is created all the same, its tip is
// cut to 127 characters without splitting a character, a failed creation leaves nothing to
// remove, and a click on the icon reaches the owner as the WM_TRAY_NOTIFY pair.
#include "shell/tray_icon.h"
#include "tray_owner.h"

#include "qt_start.h"

#include "platform/ui/cursor.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// fontconfig and D-Bus keep one-time caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libdbus\n"; }

namespace {

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::StartQt("orma-tray-test");
        ASSERT_TRUE(owner_.Make());
    }
    void TearDown() override
    {
        owner_.DestroyWindow();
        plat::ui::PumpMessages();
        EXPECT_EQ(plat::ui::TrayIconCount(), 0);
    }
    static HICON Icon() { return LoadIconW(nullptr, MAKEINTRESOURCEW(128)); }
    TrayOwnerWnd owner_;
};

TEST_F(TrayIconTest, CreateAddsTheIconEvenWithoutATrayAndTheRecordSaysWhatItIs)
{
    CTrayIcon tray;
    EXPECT_EQ(tray.IconData().cbSize, 952u);
    EXPECT_FALSE(tray.IsAdded());
    ASSERT_TRUE(tray.Create(&owner_, u"Orma", Icon()));
    EXPECT_TRUE(tray.IsAdded());
    const NOTIFYICONDATAW& d = tray.IconData();
    EXPECT_EQ(d.cbSize, 952u);
    EXPECT_EQ(d.hWnd, owner_.m_hWnd);
    EXPECT_EQ(d.uID, 101115u);
    EXPECT_EQ(d.uFlags, 7u);
    EXPECT_EQ(d.uCallbackMessage, 0x7EBu);
    EXPECT_EQ(d.hIcon, Icon());
    EXPECT_EQ(plat::ui::TrayIconTip(owner_.m_hWnd, kTrayIconId), u"Orma");
    EXPECT_FALSE(plat::ui::TrayIconGeometry(owner_.m_hWnd, kTrayIconId, nullptr));  // no tray to show in
    EXPECT_EQ(plat::ui::TrayIconCount(), 1);
}

TEST_F(TrayIconTest, TheTipKeepsItsFirst127CharactersWithoutSplittingOne)
{
    const char16_t high = 0xD83D;  // the two halves of one character outside the first plane
    const char16_t low = 0xDE00;
    struct Case {
        const char* name;
        std::u16string tip;
        std::u16string shown;
    };
    std::u16string pairAt126 = std::u16string(126, u'a') + high + low + u"tail";
    std::u16string pairAt125 = std::u16string(125, u'b') + high + low + u"tail";
    const Case cases[] = {
        {"300 characters", std::u16string(300, u'x'), std::u16string(127, u'x')},
        {"127 exactly", std::u16string(127, u'y'), std::u16string(127, u'y')},
        {"128", std::u16string(128, u'z'), std::u16string(127, u'z')},
        {"a pair across the cut loses its first half too", pairAt126, std::u16string(126, u'a')},
        {"a pair just before the cut stays", pairAt125, pairAt125.substr(0, 127)},
        {"short", u"Orma 奥玛", u"Orma 奥玛"},
        {"empty", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTrayIcon tray;
        ASSERT_TRUE(tray.Create(&owner_, c.tip.c_str(), Icon()));
        EXPECT_EQ(std::u16string(tray.IconData().szTip), c.shown);
        EXPECT_EQ(plat::ui::TrayIconTip(owner_.m_hWnd, kTrayIconId), c.shown);
    }
    CTrayIcon none;
    ASSERT_TRUE(none.Create(&owner_, nullptr, Icon()));
    EXPECT_EQ(none.IconData().szTip[0], 0);
}

TEST_F(TrayIconTest, DestroyingAfterAFailedCreateMakesNoCall)
{
    auto first = std::make_unique<CTrayIcon>();
    ASSERT_TRUE(first->Create(&owner_, u"first", Icon()));
    const long before = plat::ui::ShellNotifyIconCalls();
    {
        CTrayIcon second;  // the same window and id: refused
        EXPECT_FALSE(second.Create(&owner_, u"second", Icon()));
        EXPECT_FALSE(second.IsAdded());
    }
    EXPECT_EQ(plat::ui::ShellNotifyIconCalls(), before + 1);  // the refused add, nothing on destruction
    EXPECT_EQ(plat::ui::TrayIconTip(owner_.m_hWnd, kTrayIconId), u"first");
    // The same object asked twice keeps its icon, and still removes it at the end.
    EXPECT_FALSE(first->Create(&owner_, u"again", Icon()));
    EXPECT_TRUE(first->IsAdded());
    EXPECT_EQ(plat::ui::ShellNotifyIconCalls(), before + 1);
    first.reset();
    EXPECT_EQ(plat::ui::ShellNotifyIconCalls(), before + 2);
    EXPECT_EQ(plat::ui::TrayIconCount(), 0);
    // Remove takes the icon out once.
    CTrayIcon third;
    ASSERT_TRUE(third.Create(&owner_, u"third", Icon()));
    third.Remove();
    EXPECT_FALSE(third.IsAdded());
    const long afterRemove = plat::ui::ShellNotifyIconCalls();
    third.Remove();
    EXPECT_EQ(plat::ui::ShellNotifyIconCalls(), afterRemove);
}

TEST_F(TrayIconTest, ClicksComeToTheOwnerAsTheNotificationPair)
{
    CTrayIcon tray;
    ASSERT_TRUE(tray.Create(&owner_, u"Orma", Icon()));
    struct Case {
        plat::ui::TrayClick click;
        LPARAM first;
        LPARAM second;
    };
    const Case cases[] = {
        {plat::ui::TrayClick::Left, WM_LBUTTONDOWN, WM_LBUTTONUP},
        {plat::ui::TrayClick::Right, WM_RBUTTONDOWN, WM_RBUTTONUP},
    };
    for (const Case& c : cases) {
        owner_.notes.clear();
        ASSERT_TRUE(plat::ui::InjectTrayClick(owner_.m_hWnd, kTrayIconId, c.click));
        plat::ui::PumpMessages();
        const std::vector<std::pair<WPARAM, LPARAM>> want{{101115, c.first}, {101115, c.second}};
        EXPECT_EQ(owner_.notes, want);
    }
    // Another icon id is no icon of the owner's: nothing answers for it and nothing comes.
    owner_.notes.clear();
    EXPECT_FALSE(plat::ui::InjectTrayClick(owner_.m_hWnd, kTrayIconId + 1, plat::ui::TrayClick::Left));
    NOTIFYICONDATAW other = tray.IconData();
    other.uID = kTrayIconId + 1;
    EXPECT_EQ(Shell_NotifyIconW(NIM_MODIFY, &other), 0);
    EXPECT_EQ(Shell_NotifyIconW(NIM_DELETE, &other), 0);
    plat::ui::PumpMessages();
    EXPECT_TRUE(owner_.notes.empty());
}

TEST_F(TrayIconTest, WithoutAnOwnerTheIconIsAddedAndRemovedButTellsNoOne)
{
    {
        CTrayIcon tray;
        ASSERT_TRUE(tray.Create(nullptr, u"nobody's", Icon()));
        EXPECT_EQ(tray.IconData().hWnd, nullptr);
        EXPECT_TRUE(plat::ui::InjectTrayClick(nullptr, kTrayIconId, plat::ui::TrayClick::Left));
        plat::ui::PumpMessages();
    }
    EXPECT_EQ(plat::ui::TrayIconCount(), 0);
    EXPECT_TRUE(owner_.notes.empty());
}

}  // namespace
