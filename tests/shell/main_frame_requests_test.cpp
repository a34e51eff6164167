// The main frame's two delayed-request timers against the fake room server (a separate process):
// the room connection is opened through the session, the timers run on the manual process clock,
// and what they send is read back from the server's log of received frames, byte for byte.
#include "main_frame_fixture.h"
#include "session_test_support.h"

#include "session/orma_tcp_client.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using mainframetest::MainFrameTest;
using mainframetest::RecordingFrame;

constexpr std::uint32_t kOwnId = 1001;
constexpr std::uint32_t kClientId = 0x0A0B0C0D;
constexpr std::uint64_t kDelayMs = 3000;

// Points the session global the frame reads elsewhere while it lives.
class SessionSwap {
public:
    explicit SessionSwap(CClientApplication* session) : m_saved(g_pClientApp) { g_pClientApp = session; }
    ~SessionSwap() { g_pClientApp = m_saved; }
    SessionSwap(const SessionSwap&) = delete;
    SessionSwap& operator=(const SessionSwap&) = delete;

private:
    CClientApplication* m_saved;
};

class MainFrameRequestTimers : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        ASSERT_TRUE(m_server.ok());
        CClientApplication* session = CClientApplication::GetInstance();
        session->OwnUser()->clientspid = kClientId;
        m_frame = MakeFrame();
        m_frame->ignoreGreetings = true;
        // As the shell does once the frame exists.
        session->SetReceiverWindow(m_frame->GetSafeHwnd());
        COrmaTcpClient* room = session->RoomConnection();
        ASSERT_NE(room, nullptr);
        ASSERT_TRUE(room->Connect(static_cast<std::uint16_t>(m_server.roomPort()), sessiontest::Loopback()));
        ASSERT_TRUE(Wait([&] { return room->GetState() == COrmaTcpClient::kConnected; })) << m_server.Log();
    }
    void TearDown() override
    {
        CClientApplication* session = CClientApplication::GetInstance();
        session->RoomConnection()->Close();
        session->SetReceiverWindow(nullptr);
        if (m_frame) m_frame->DestroyWindow();
        session->OwnUser()->clientspid = 0;
    }
    // Pumps the frame's loop until `done`, moving the manual clock 10 ms a round so the socket
    // threads' timed rests pass; bounded by 10 s of real time.
    bool Wait(const std::function<bool()>& done)
    {
        return plat::ui::PumpUntil(
            [&] {
                if (done()) return true;
                m_clock.Advance(10);
                return false;
            },
            10000);
    }
    std::vector<std::string> Requests() const { return m_server.Received("room", 0x1078); }
    bool WaitRequests(std::size_t count)
    {
        return Wait([&] { return Requests().size() >= count; });
    }
    long Expiries(UINT_PTR id) const { return std::count(m_frame->timers.begin(), m_frame->timers.end(), id); }
    // Arms the timer as the server-event handlers do and runs the clock past its delay: it
    // expires at the delay, not before, and never again.
    void RunTimerOnce(UINT_PTR id)
    {
        m_frame->SetTimer(id, kDelayMs, nullptr);
        Advance(kDelayMs - 10);
        EXPECT_EQ(Expiries(id), 0) << id << " early";
        Advance(10);
        EXPECT_EQ(Expiries(id), 1) << id;
        Advance(3 * kDelayMs);
        EXPECT_EQ(Expiries(id), 1) << id << " did not kill itself";
        m_frame->timers.clear();
    }
    static std::string Expected(std::uint32_t code)
    {
        const auto m = sessiontest::Message(0x1078, sessiontest::Words({code, kOwnId}), kClientId);
        return std::string(m.begin(), m.end());
    }

    sessiontest::FakeServer m_server;
    std::unique_ptr<RecordingFrame> m_frame;
};

TEST_F(MainFrameRequestTimers, EachTimerEndsItselfAndSendsItsKindWithTheOwnId)
{
    struct Row {
        UINT_PTR id;
        std::uint32_t code;
    };
    const Row rows[] = {{kTimerRequest5, 5}, {kTimerRequest6, 6}};
    std::size_t sent = 0;
    for (const Row& row : rows) {
        RunTimerOnce(row.id);
        ASSERT_TRUE(WaitRequests(++sent)) << row.id << "\n" << m_server.Log();
        const auto got = Requests();
        ASSERT_EQ(got.size(), sent);
        EXPECT_EQ(got.back(), Expected(row.code)) << row.id;
    }
}

TEST_F(MainFrameRequestTimers, NothingIsSentWithoutAnOwnUser)
{
    // The session the frame reads has no own user before its Init (and after its Shutdown).
    CClientApplication uninitialised;
    struct Row {
        const char* name;
        CClientApplication* session;
    };
    const Row rows[] = {{"no session", nullptr}, {"a session without its own user", &uninitialised}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SessionSwap swap(row.session);
        RunTimerOnce(kTimerRequest5);
        RunTimerOnce(kTimerRequest6);
    }
    // The connection delivers in order: a request sent above would arrive before this one.
    RunTimerOnce(kTimerRequest6);
    ASSERT_TRUE(WaitRequests(1)) << m_server.Log();
    const auto got = Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], Expected(6));
}

}  // namespace
