// The room window's tests' fixture: the client started once per program, the room window made
// inside a real main frame (offscreen, with the generated skin and resource pack, on a manual
// clock) over a room record the test fills, a frame that writes down the balance changes it is
// told about, a recording sound graph, a recording browser opener and a stub fireworks player.
#pragma once

#include "client_start.h"
#include "modal_runs.h"
#include "upload_folder_lock.h"

#include "app/config_values.h"
#include "app/crash_report.h"
#include "shell/frame/main_frame.h"
#include "../shell/frame_test_access.h"
#include "app/frame_messages.h"
#include "chat/chat_window.h"
#include "../shell/main_frame_fixture.h"
#include "chat_view_probe.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/media/media_graph.h"
#include "platform/sys/process.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/web_engine.h"
#include "platform/ui/window_internal.h"
#include "room/room_effects.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "session/client_application.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "md5_hex.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace roomwindowtest {

namespace fs = std::filesystem;

// The frame with what it receives written down (its balance changes among them).
using mainframetest::RecordingFrame;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> out;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

using testsupport::Md5Hex;

// The sound graph of the effect window, writing down what it renders and how often it runs.
struct GraphLog {
    std::vector<std::u16string> renders;
    int runs = 0;
};

class RecordingGraph : public plat::IMediaGraph {
public:
    explicit RecordingGraph(GraphLog& log) : log_(log) { }
    HRESULT RenderFile(const std::u16string& path) override
    {
        log_.renders.push_back(path);
        return S_OK;
    }
    HRESULT Run() override
    {
        ++log_.runs;
        return S_OK;
    }
    HRESULT Stop() override { return S_OK; }
    HRESULT put_CurrentPosition(double) override { return S_OK; }
    HRESULT get_Duration(double* s) override
    {
        *s = 1.0;
        return S_OK;
    }
    HRESULT GetEvent(long*, LONG_PTR*, LONG_PTR*) override { return E_ABORT; }
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyWindow(HWND, UINT, LONG_PTR) override { return S_OK; }

private:
    GraphLog& log_;
};

class RoomWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(testsupport::StartClient("main-frame-test"));
        // The manager as the login leaves it: rights, sounds, shows and the settings answered.
        const std::u16string folder = plat::ModuleFolderW();
        ASSERT_TRUE(Res_InitializeConfigfile((folder + u"/config.db").c_str(), (folder + u"/resource").c_str()))
            << Res_LastError();
        g_pResourceMrg.store(Res_GetResMrgInstance());
        ASSERT_NE(g_pResourceMrg.load(), nullptr);
        g_pResourceMrg.load()->GetClientSettings(g_clientSettings);
    }
    static void TearDownTestSuite() { testsupport::ShutdownHoldingUploadLock(*CClientApplication::GetInstance()); }

    void SetUp() override
    {
        CUserObject* own = Own();
        own->userid = 1001;
        own->nickname = u"爱丽丝";
        own->password = "secret";
        own->nettype = 2;  // no navigation download
        own->level = 2;
        own->userlevel = 2;
        own->decocolorendtime.clear();
        g_clientSettings.levelNoticePeriod = 0;
        g_clientSettings.levelNoticeTotal = 0;
        g_blockFireworks = 0;
        g_blockGifts = 0;
        m_dir = fs::temp_directory_path() / ("orma_room_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        plat::SetMediaGraphFactory([this] { return std::make_unique<RecordingGraph>(m_graphs); });
    }
    void TearDown() override
    {
        m_frame.reset();
        m_room.reset();
        plat::SetMediaGraphFactory({});
        ::setenv("PATH", m_path.c_str(), 1);
        ::unsetenv("ORMA_FIREWORKS_PLAYER");
        fs::remove_all(m_dir);
    }

    static CUserObject* Own() { return CClientApplication::GetInstance()->OwnUser(); }

    // The frame as the login makes it, and the room 3001 "大厅" entered in it.
    CWndMainRoom* Enter()
    {
        m_frame = std::make_unique<RecordingFrame>();
        EXPECT_TRUE(m_frame->Create(128, 0x860B0000, nullptr));
        m_frame->ShowWindow(SW_SHOW);
        plat::ui::PumpMessages();
        m_room = std::make_unique<CClientRoomObject>(3001, nullptr);
        m_room->name = u"大厅";
        m_room->flags = kRoomFlagFreeMic;
        if (Inside(*m_frame).CreateRoomWindow(m_room.get()) != 0) return nullptr;
        plat::ui::PumpMessages();
        return Inside(*m_frame).RoomWindow();
    }

    void Advance(std::uint64_t ms)
    {
        m_clock.Advance(ms);
        plat::ui::PumpMessages();
    }

    static void Click(HWND parent, int id)
    {
        QWidget* w = plat::ui::WidgetForWindow(GetDlgItem(parent, id));
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        plat::ui::PumpMessages();
    }

    // Presses `id` of `parent`, which runs `dialog` modally; `inside` acts on it once it shows.
    static void ClickIntoModal(HWND parent, int id, CWnd& dialog, const std::function<void(HWND)>& inside)
    {
        EXPECT_TRUE(testsupport::PressIntoDialog(
            [&] { Click(parent, id); }, [&dialog](HWND h) { return h == dialog.GetSafeHwnd(); }, inside))
            << "button " << id << " ran no dialog";
    }

    static RECT InClient(HWND parent, HWND child)
    {
        RECT r{};
        GetWindowRect(child, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(parent, &a);
        ScreenToClient(parent, &b);
        return RECT{a.x, a.y, b.x, b.y};
    }

    static std::string PrivateText(CWndMainRoom* room)
    {
        return chattest::PaneBody(*room->ChatWindow()->GetPrivatePane()).text;
    }

    // A browser opener that only writes down what it was asked to open, first on PATH.
    fs::path InstallOpener()
    {
        const fs::path opened = m_dir / "opened.txt";
        const fs::path opener = m_dir / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << opened.string() << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        ::setenv("PATH", (m_dir.string() + ":" + m_path).c_str(), 1);
        return opened;
    }

    // A stub player that writes each argument on a line of `log` and then stops itself, so that
    // it runs (stopped) until the test ends it.
    fs::path InstallStubPlayer()
    {
        const fs::path log = m_dir / "player.log";
        const fs::path stub = m_dir / "player";
        std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log.string() << "'\nkill -STOP $$\n";
        fs::permissions(stub, fs::perms::owner_all);
        ::setenv("ORMA_FIREWORKS_PLAYER", stub.c_str(), 1);
        return log;
    }

    plat::ManualClock m_clock;
    plat::ScopedClock m_scoped{m_clock};
    std::unique_ptr<RecordingFrame> m_frame;
    std::unique_ptr<CClientRoomObject> m_room;
    fs::path m_dir;
    std::string m_path;
    GraphLog m_graphs;
};

}  // namespace roomwindowtest
