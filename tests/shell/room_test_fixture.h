// The room tests' fixture: the fake servers in a separate process, alice logged in through the
// real session, and a frame that enters room 3001 as the lobby will; what reaches the room
// server is read back from its log of deciphered frames, and boxes are answered by the script
// and logged to a file.
#pragma once

#include "main_frame_fixture.h"
#include "closed_port.h"
#include "logged_in_client.h"
#include "session_test_support.h"
#include "upload_folder_lock.h"

#include "app/room_connected.h"
#include "platform/base/text.h"
#include "platform/ui/window_internal.h"
#include "session/client_input_msg.h"
#include "session/orma_tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace roomtest {

// 127.0.0.1 as the lobby's room links carry it.
constexpr DWORD kLoopbackHostOrder = 0x7F000001;

using mainframetest::MainFrameTest;
using mainframetest::RecordingFrame;
using sessiontest::FakeServer;

constexpr std::uint32_t kRoom = 3001;
constexpr std::uint32_t kOwnId = 1001;

inline std::string Words(std::initializer_list<std::uint32_t> words)
{
    std::string out;
    for (std::uint32_t w : words) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((w >> (8 * i)) & 0xFF);
    }
    return out;
}

using sessiontest::ClosedPort;

// Bytes as lower-case hex, for comparing request bodies in failure messages.
inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using testsupport::UploadFolderLock;

class RoomEntryTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        char tmpl[] = "/tmp/orma_room_entry_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_boxLog = m_dir + "/boxes.log";
        ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
        ::setenv("ORMA_MSGBOX_LOG", m_boxLog.c_str(), 1);
    }
    void TearDown() override
    {
        CClientApplication* session = CClientApplication::GetInstance();
        LetSleepsPass();
        if (m_frame) {
            m_frame->DestroyWindow();
            m_frame.reset();
        }
        session->RoomConnection()->Close();
        session->SetReceiverWindow(nullptr);
        session->RoomSession() = ConnectionSession{};
        g_bRoomConnected = 0;
        ::unsetenv("ORMA_MSGBOX_SCRIPT");
        ::unsetenv("ORMA_MSGBOX_LOG");
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    // Starts the fake servers, logs alice in through the session and makes the frame the
    // receiver of the session's events, as start-up does.
    void Start(const std::vector<std::string>& overrides = {})
    {
        m_server = std::make_unique<FakeServer>(overrides);
        Require(m_server->ok(), "the fake servers did not start");
        CClientApplication* session = CClientApplication::GetInstance();
        Require(testsupport::LogInAlice(*m_server, [this](const std::function<bool()>& done) { return Wait(done); }),
                "alice was not logged in:\n" + m_server->Log());
        // The login reply may name another line; no navigation download in these tests.
        session->OwnUser()->nettype = 2;
        session->SetReceiverWindow(nullptr);
        m_frame = MakeFrame();
        session->SetReceiverWindow(m_frame->GetSafeHwnd());
    }

    // A step the rest of the case stands on: when it fails, the case ends here. An assertion in a
    // helper only leaves the helper, and the case would go on without a frame to act on.
    struct CaseEnded : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    static void Require(bool ok, const std::string& what)
    {
        if (ok) return;
        ADD_FAILURE() << what;
        throw CaseEnded("the case cannot go on");
    }

    // Pumps the frame's loop until `done`, moving the manual clock 10 ms a round so the socket
    // threads' timed rests pass; bounded by 10 s of real time.
    bool Wait(const std::function<bool()>& done, int boundMs = 10000)
    {
        return plat::ui::PumpUntil(
            [&] {
                if (done()) return true;
                m_clock.Advance(10);
                return false;
            },
            boundMs);
    }

    // Moves the manual clock to `atMs` of its own time, for a step timed from an earlier moment
    // that a wait (which moves the clock too) came between. False when the clock is past it.
    bool MoveClockTo(std::uint64_t atMs)
    {
        const std::uint64_t now = m_clock.MonotonicMs();
        if (now > atMs) return false;
        m_clock.Advance(atMs - now);
        return true;
    }

    // Stopping the media threads rests on the process clock; from here on a rest moves the
    // manual clock itself (no timer of the frame is watched after this).
    void LetSleepsPass() { m_clock.SetAutoAdvance(true); }

    void Enter(std::uint32_t room = kRoom, int port = 0, const char16_t* password = u"")
    {
        Inside(*m_frame).EnterRoom(room, 0, kLoopbackHostOrder, static_cast<WORD>(port ? port : m_server->roomPort()),
                                   password);
    }
    // The clock moves at most three seconds while entering, so a fast pump cannot run the room
    // window's later timers (or the reconnect time-out) before the check.
    bool Entered()
    {
        int advanced = 0;
        return plat::ui::PumpUntil(
            [&] {
                if (Inside(*m_frame).RoomWindow() && RoomBlock().roomStage == 2) return true;
                if (advanced < 3000) {
                    m_clock.Advance(10);
                    advanced += 10;
                }
                return false;
            },
            10000);
    }
    static ConnectionSession& RoomBlock() { return CClientApplication::GetInstance()->RoomSession(); }

    std::vector<std::string> BoxLines() const
    {
        std::ifstream in(m_boxLog);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }
    // The bodies of the frames of `type` the room server received (after the 8-byte header).
    std::vector<std::string> Bodies(std::uint16_t type) const
    {
        std::vector<std::string> out;
        for (const auto& m : m_server->Received("room", type)) out.push_back(m.substr(8));
        return out;
    }
    // Frame lines of the room server's log for `type`, with their "enc=" flag.
    std::vector<std::string> FrameLines(std::uint16_t type) const
    {
        char needle[48];
        std::snprintf(needle, sizeof needle, " recv type=0x%04x ", type);
        return m_server->LogLines(needle);
    }
    // The server's log holds `needle`; the clock moves meanwhile (the reconnector rests on it).
    bool WaitLog(const std::string& needle)
    {
        return Wait([&] { return m_server->Log().find(needle) != std::string::npos; });
    }
    bool WaitBodies(std::uint16_t type, std::size_t count)
    {
        return Wait([&] { return Bodies(type).size() >= count; });
    }

    std::string m_dir, m_boxLog;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<RecordingFrame> m_frame;
};

}  // namespace roomtest
