// The user menus' copy commands under Xvfb: alice in room 3001 (her real session against the fake
// servers), a member made the target as the menus do, then the id (8-bit text) and the nickname
// (Unicode text) copied through the frame; xclip, another X client, reads the clipboard back.
#include "room_test_fixture.h"

#include "room/wnd_main_room.h"
#include "platform/ui/screenshot.h"

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>

namespace {

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

using namespace roomtest;

class CopyCommands : public RoomEntryTest {
protected:
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        RoomEntryTest::TearDown();
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    // What xclip reads from the clipboard; this process serves the selection meanwhile.
    std::string ReadClipboard()
    {
        std::atomic<bool> done{false};
        std::string out;
        std::thread reader([&] {
            if (FILE* p = ::popen("xclip -o -selection clipboard 2>/dev/null", "r")) {
                char buffer[256];
                std::size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
                ::pclose(p);
            }
            done = true;
        });
        EXPECT_TRUE(Wait([&] { return done.load(); }));
        reader.join();
        return out;
    }
    LRESULT Ask(UINT message, LPARAM lParam) { return Inside(*m_frame).RoomHost().UserCommand(message, 0, lParam); }
};

TEST_F(CopyCommands, TheTargetsIdAndNicknameReachTheXClipboard)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    Start();
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    CWndMainRoom* room = Inside(*m_frame).RoomWindow();

    // The menus name their member first; without a target nothing is copied.
    Ask(WM_UI_FWD_7441, 2001);
    EXPECT_EQ(ReadClipboard(), "");
    Ask(WM_UI_SET_TARGET_USER, 2001);
    ASSERT_EQ(room->TargetUserId(), 2001);
    Ask(WM_UI_FWD_7441, 2001);
    EXPECT_EQ(ReadClipboard(), "2001");
    Ask(WM_UI_FWD_7442, 2001);
    EXPECT_EQ(ReadClipboard(), "管理员");

    Ask(WM_UI_SET_TARGET_USER, 2002);
    Ask(WM_UI_FWD_7442, 2002);
    EXPECT_EQ(ReadClipboard(), "Mike");
    Ask(WM_UI_FWD_7441, 2002);
    EXPECT_EQ(ReadClipboard(), "2002");

    // With ORMA_SCREENSHOT_DIR set, the room with a locate line and a system line, as the screen
    // shows it.
    if (const char* dir = std::getenv("ORMA_SCREENSHOT_DIR")) {
        Ask(WM_UI_LOCATE_USER, 4242);
        const std::u16string line = u"<font color=blue>系统行：房间公告已更新</font>";
        auto* text = new char16_t[line.size() + 1];
        std::copy(line.c_str(), line.c_str() + line.size() + 1, text);
        m_frame->SendMessage(WM_SYSTEM_LINE_7476, reinterpret_cast<WPARAM>(text), 1);
        Wait([] { return false; }, 1500);
        EXPECT_TRUE(plat::ui::SaveClientShot(m_frame->GetSafeHwnd(), std::string(dir) + "/user_events_room.png"));
    }
}

}  // namespace
