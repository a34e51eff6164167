// The room entry's goal:
//   room_entry_ms   from CMainFrame::EnterRoom to the room window shown and the microphone state
//                   0x102B handed to the room connection, over loopback against the fake room
//                   server (offscreen, the generated skin and resource pack); the median of the
//                   runs. Each run leaves the room with the leave request before the next.
//   room_entry_min_ms   the fastest of the runs
// Runs from the build's run folder, beside the fake server and the skin.
#include "../../tests/shell/frame_test_access.h"
#include "app/config_values.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/web_engine.h"
#include "room/wnd_main_room.h"
#include "session/user_object.h"
#include "session_test_support.h"
#include "shell/frame/main_frame.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD kLoopbackHostOrder = 0x7F000001;
constexpr int kRuns = 7;

int Fail(const std::string& what)
{
    std::fprintf(stderr, "room_entry_bench: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // Boxes are answered at once and logged nowhere.
    setenv("ORMA_MSGBOX_SCRIPT", "", 1);
    plat::ui::web::PrepareWebEngine();
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();
    if (SkinKit::SetSkinPath() != 0) return Fail("no skin beside the program (run it from the run folder)");
    CClientApplication* session = CClientApplication::GetInstance();
    session->Init();
    LoadConfigDb();
    CUserObject* own = session->OwnUser();
    own->userid = 1001;
    own->nickname = u"爱丽丝";

    sessiontest::FakeServer server;
    if (!server.ok() || !sessiontest::LogIn(session, server, u"alice", "secret", [](const std::function<bool()>& done) {
            return plat::ui::PumpUntil(done, 10000);
        }))
        return Fail("the fake server did not start or log alice in within 10 s");
    // No navigation download, no media servers: the entry itself is measured.
    own->nettype = 2;
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->Create(128, 0x860B0000, nullptr)) return Fail("the main frame was not made");
    frame->ShowWindow(SW_SHOW);
    session->SetReceiverWindow(frame->GetSafeHwnd());
    plat::ui::PumpMessages();

    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        Inside(*frame).EnterRoom(3001, 0, kLoopbackHostOrder, static_cast<WORD>(server.roomPort()), u"");
        // The microphone state goes out at the end of the room's set-up, just before the stage
        // becomes "entered".
        const bool entered = plat::ui::PumpUntil(
            [&] {
                return Inside(*frame).RoomWindow() && Inside(*frame).RoomWindow()->IsWindowVisible() &&
                       session->RoomSession().roomStage == 2;
            },
            10000);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!entered) return Fail("entry " + std::to_string(i + 1) + ": the room window and stage 2 within 10 s");
        runs.push_back(ms);
        Inside(*frame).LeaveRoom(1);
        const std::string left = "room#" + std::to_string(i + 1) + " note leave-request";
        if (!server.WaitLog(left, 10000))
            return Fail("entry " + std::to_string(i + 1) + ": the server's leave request within 10 s");
        plat::ui::PumpMessages();
    }
    // The server got each run's 0x102B.
    if (server.LogLines(" recv type=0x102b ").size() < static_cast<std::size_t>(kRuns))
        return Fail("the server did not get every entry's microphone state 0x102B");
    frame->DestroyWindow();
    frame.reset();
    session->Shutdown();
    std::sort(runs.begin(), runs.end());
    std::printf("room_entry_ms %.1f\n", runs[runs.size() / 2]);
    // The fastest run: on a busy machine the median says as much about the load as the entry.
    std::printf("room_entry_min_ms %.1f\n", runs.front());
    return 0;
}
