// The update check's window with the generated skin and the real web engine (offscreen), its
// worker against the community web fixture, time through a manual clock: the end with 1 within
// one timer period once the worker is done, the refusals while it runs (close button 1063 clicked,
// Alt+F4 typed, the hidden 1066 commanded, the window manager's close), the failure boxes,
// and a close once the worker is done. Boxes are answered and logged through the environment.
#include "check_update_support.h"
#include "client_start.h"
#include "modal_runs.h"

#include "app/skin_colors.h"
#include "lobby/wnd_check_update.h"
#include "platform/base/clock.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <functional>

namespace {

constexpr char kBusy[] = "正在检查资源，请稍后！";
constexpr int kWorkerMs = 30000;  // real time the worker gets on a loaded machine

class CheckWindow : public check_test::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        log = dir / "boxes.log";
        ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
        ::setenv("ORMA_MSGBOX_LOG", log.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("ORMA_MSGBOX_SCRIPT");
        ::unsetenv("ORMA_MSGBOX_LOG");
        ProgramFolderTest::TearDown();
    }
    // Runs the window modally; `inside` runs in its loop once it shows.
    int Run(CWndCheckUpdate& window, const std::function<void(HWND)>& inside)
    {
        return testsupport::DoModalInto(window, inside);
    }
    // The boxes shown, as "caption|text".
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        std::istringstream in(app_test::ReadText(log));
        for (std::string line; std::getline(in, line);) {
            const std::size_t a = line.find('\t');
            const std::size_t b = line.find('\t', a + 1);
            out.push_back(line.substr(0, a) + "|" + line.substr(a + 1, b - a - 1));
        }
        return out;
    }
    static void Click(HWND window, int id)
    {
        QWidget* w = plat::ui::WidgetForWindow(GetDlgItem(window, id));
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    static bool WaitDone()
    {
        return plat::ui::PumpUntil([] { return g_bCheckDone.load() != 0; }, kWorkerMs);
    }
    std::string AppName() const { return plat::Utf16ToUtf8(FieldText(g_szAppName)); }

    plat::ManualClock clock;
    std::string log;
};

TEST_F(CheckWindow, MatchingDigestEndsWithOneWithinOnePeriod)
{
    PutUpdater(check_test::kPayload);
    g_skinColors[CHAT_WND_BG] = 0x12345678;
    plat::ScopedClock scoped(clock);
    CWndCheckUpdate window(u"ok", nullptr);
    bool openWhenDone = false;
    bool cancelHidden = false;
    const int result = Run(window, [&](HWND hwnd) {
        cancelHidden = !::IsWindowVisible(GetDlgItem(hwnd, 1066));
        ASSERT_TRUE(WaitDone());
        plat::ui::PumpMessages();
        openWhenDone = ::IsWindow(hwnd) && ::IsWindowVisible(hwnd);
        clock.Advance(100);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(openWhenDone);  // nothing ends it before the timer's period passes
    EXPECT_TRUE(cancelHidden);
    EXPECT_EQ(g_nCheckStatus.load(), kCheckSucceeded);
    EXPECT_EQ(Asked(check_test::kUpdaterPath), 0);
    EXPECT_TRUE(Boxes().empty());
    // The colours loaded on this thread once the worker was done: from the resource manager, as
    // this program folder has no colour file.
    EXPECT_NE(g_skinColors[CHAT_WND_BG], 0x12345678u);
}

TEST_F(CheckWindow, CloseRequestsRefusedWhileTheWorkerRuns)
{
    PutUpdater(check_test::kPayload);
    SetLogoFlag(1);
    ASSERT_TRUE(web->Route("/logo/loginlogo.gif", R"({"stall": true})"));
    plat::ScopedClock scoped(clock);
    CWndCheckUpdate window(u"ok", nullptr);
    window.SetLimits({3000, 120000});  // the stalled logo holds the worker for this long
    std::vector<std::size_t> boxesAfter;
    bool runningThroughout = true;
    const int result = Run(window, [&](HWND hwnd) {
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return Asked("/logo/loginlogo.gif") == 1; }, kWorkerMs));
        Click(hwnd, 1063);
        boxesAfter.push_back(Boxes().size());
        QTest::keyClick(plat::ui::WidgetForWindow(hwnd), Qt::Key_F4, Qt::AltModifier);
        boxesAfter.push_back(Boxes().size());
        ::SendMessageW(hwnd, WM_COMMAND, 1066, 0);
        boxesAfter.push_back(Boxes().size());
        ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        boxesAfter.push_back(Boxes().size());
        runningThroughout = g_bCheckDone.load() == 0 && ::IsWindowVisible(hwnd);
        ASSERT_TRUE(WaitDone());
        clock.Advance(100);
    });
    EXPECT_TRUE(runningThroughout);
    EXPECT_EQ(boxesAfter, (std::vector<std::size_t>{1, 2, 3, 4}));
    for (const std::string& box : Boxes()) EXPECT_EQ(box, AppName() + "|" + kBusy);
    // The logo failure is silent; the check goes on and succeeds.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(window.ClosedWithCancel());
}

TEST_F(CheckWindow, FailuresShowTheirWarningAndEndWithZero)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        const char* text;
    };
    const Row rows[] = {
        {"updater download", [&] { ASSERT_TRUE(web->Route("/update\\OMupdate.exe", R"({"status": 404})")); },
         "下载更新程序失败,请检查网络."},
        {"resource manager",
         [&] { ASSERT_TRUE(app_test::ExecSql(folder + "/resource/config.db", "DROP TABLE levels")); },
         "下载资源文件失败,请检查网络."},
        // A session that never made the member's record: not the network's fault.
        // The session object stays alive (the process's one instance): only the worker's way to it
        // is cut for the row, and given back after it.
        {"no own record", [&] { g_pClientApp = nullptr; }, "读取登录用户资料失败,请重新登录."},
    };
    plat::ScopedClock scoped(clock);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        std::filesystem::remove(log);
        g_nCheckStatus = 0;
        g_bCheckDone = 0;
        CWndCheckUpdate window(u"ok", nullptr);
        std::size_t boxesBefore = 99;
        const int result = Run(window, [&](HWND) {
            ASSERT_TRUE(WaitDone());
            boxesBefore = Boxes().size();
            clock.Advance(100);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(boxesBefore, 0u);
        EXPECT_EQ(Boxes(), (std::vector<std::string>{AppName() + "|" + row.text}));
        Res_UnInitializeResMrg();
        g_pClientApp = CClientApplication::GetInstance();
    }
}

TEST_F(CheckWindow, ClosedOnceTheWorkerIsDone)
{
    PutUpdater(check_test::kPayload);
    plat::ScopedClock scoped(clock);
    struct Row {
        const char* name;
        int command;  // 0: click the close button
        bool cancel;
    };
    for (const Row row : {Row{"close button", 0, false}, Row{"cancel command", 1066, true}}) {
        SCOPED_TRACE(row.name);
        g_nCheckStatus = 0;
        g_bCheckDone = 0;
        CWndCheckUpdate window(u"ok", nullptr);
        const int result = Run(window, [&](HWND hwnd) {
            ASSERT_TRUE(WaitDone());
            // The timer has not run since: the clock stands still.
            if (row.command)
                ::SendMessageW(hwnd, WM_COMMAND, row.command, 0);
            else
                Click(hwnd, 1063);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(window.ClosedWithCancel(), row.cancel);
        EXPECT_TRUE(Boxes().empty());
        Res_UnInitializeResMrg();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!testsupport::StartSkinnedQt("lobby-check-window-test", true)) return 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
