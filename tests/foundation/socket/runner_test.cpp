// The select runner, thread records and the reconnector, with real sockets and threads.
#include "foundation/socket/net_msg_wnd_handler.h"
#include "foundation/socket/nk_reconnector.h"
#include "foundation/socket/nk_select_runner.h"
#include "foundation/socket/nk_socket.h"
#include "foundation/socket/nk_thread.h"
#include "platform/base/clock.h"
#include "platform/base/sync.h"
#include "socket_test_util.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <mutex>
#include <string>
#include <thread>

using namespace sockettest;

namespace {

struct Log {
    std::mutex mu;
    std::vector<std::string> entries;
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> hold(mu);
        entries.push_back(s);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> hold(mu);
        return entries;
    }
};

class ProbeSource : public NK_Socket_Source {
public:
    explicit ProbeSource(Log& log) : log_(log) { }
    int OnHandlerClosed() override
    {
        // By now the handler's socket must be closed.
        NK_Socket_Handler* handler = m_handler.load();
        log_.Add(handler && handler->GetSocket() == INVALID_SOCKET ? "OnHandlerClosed(socket closed)"
                                                                   : "OnHandlerClosed(socket open)");
        return 0;
    }

private:
    Log& log_;
};

class ProbeHandler : public NK_Socket_Message_Handler {
public:
    explicit ProbeHandler(Log& log) : log_(log) { }
    int Close() override
    {
        log_.Add(GetSocket() != INVALID_SOCKET ? "Close(socket open)" : "Close(socket closed)");
        return 0;
    }
    int HandleInput() override
    {
        log_.Add("HandleInput");
        char buf[64];
        ssize_t n = ::recv(GetSocket(), buf, sizeof buf, 0);
        return n > 0 && buf[0] != 'x' ? 0 : -1;
    }

private:
    Log& log_;
};

struct Pair {
    int a = -1, b = -1;
    Pair() { socketpair(AF_UNIX, SOCK_STREAM, 0, &a); }
    ~Pair()
    {
        if (b >= 0) ::close(b);
    }
};

}  // namespace

TEST(SelectRunner, RegistrationResultTable)
{
    NK_SelectRunner runner;
    ASSERT_EQ(0, runner.Open(1, 1, 50, 0));
    Log log;
    ProbeSource source(log);
    ProbeHandler noSocket(log), first(log), second(log);
    Pair p1, p2;
    first.Open(p1.a, &source, &runner);
    second.Open(p2.a, &source, &runner);

    EXPECT_EQ(-1, runner.RegisterHandler(&noSocket, 1)) << "no socket";
    EXPECT_EQ(-1, runner.UnregisterHandler(&noSocket));
    EXPECT_EQ(-1, runner.DetachHandler(&noSocket));
    EXPECT_EQ(-2, runner.UnregisterHandler(&first)) << "not registered";
    EXPECT_EQ(-2, runner.DetachHandler(&first)) << "not registered";
    EXPECT_EQ(0, runner.RegisterHandler(&first, 1));
    EXPECT_EQ(-2, runner.RegisterHandler(&first, 1)) << "twice";
    EXPECT_EQ(-3, runner.RegisterHandler(&second, 1)) << "max 1 with one pending";
    runner.RunOnce();
    EXPECT_EQ(1, runner.HandlerCount());
    EXPECT_EQ(-3, runner.RegisterHandler(&second, 1)) << "max 1 with one active";
    EXPECT_EQ(0, runner.DetachHandler(&first));
    runner.RunOnce();
    EXPECT_EQ(0, runner.HandlerCount());
    EXPECT_NE(INVALID_SOCKET, first.GetSocket()) << "detach leaves the socket open";
    EXPECT_TRUE(log.Get().empty()) << "detach runs no Close";
}

TEST(SelectRunner, LastQueuedRequestWins)
{
    NK_SelectRunner runner;
    ASSERT_EQ(0, runner.Open(1, 8, 50, 0));
    Log log;
    ProbeSource source(log);
    ProbeHandler h(log);
    Pair p;
    h.Open(p.a, &source, &runner);
    source.m_handler = &h;
    EXPECT_EQ(0, runner.RegisterHandler(&h, 1));
    EXPECT_EQ(0, runner.UnregisterHandler(&h));
    EXPECT_EQ(0, runner.RegisterHandler(&h, 1));
    runner.RunOnce();
    EXPECT_EQ(1, runner.HandlerCount()) << "registered again";
    EXPECT_NE(INVALID_SOCKET, h.GetSocket());
    EXPECT_TRUE(log.Get().empty()) << "the remove request was replaced, nothing closed";

    EXPECT_EQ(0, runner.UnregisterHandler(&h));
    runner.RunOnce();
    EXPECT_EQ(0, runner.HandlerCount());
    EXPECT_EQ(INVALID_SOCKET, h.GetSocket());
}

TEST(SelectRunner, FailedInputClosesInOrderOnTheNextCycle)
{
    NK_SelectRunner runner;
    ASSERT_EQ(0, runner.Open(1, 8, 50, 0));
    runner.SetBufferSize(4096, 4096);
    Log log;
    ProbeSource source(log);
    ProbeHandler h(log);
    Pair p;
    h.Open(p.a, &source, &runner);
    source.m_handler = &h;
    ASSERT_EQ(0, runner.RegisterHandler(&h, 1));
    runner.SelectCycle(0);  // applies the registration
    ASSERT_EQ(1, runner.HandlerCount());

    ASSERT_EQ(1, ::send(p.b, "x", 1, 0));  // 'x' makes HandleInput fail
    ASSERT_GT(runner.SelectCycle(2000), 0);
    EXPECT_EQ((std::vector<std::string>{"HandleInput"}), log.Get()) << "closing waits for the next cycle";
    EXPECT_EQ(1, runner.HandlerCount());

    runner.SelectCycle(0);
    EXPECT_EQ((std::vector<std::string>{"HandleInput", "Close(socket open)", "OnHandlerClosed(socket closed)"}),
              log.Get());
    EXPECT_EQ(0, runner.HandlerCount());
    EXPECT_EQ(INVALID_SOCKET, h.GetSocket());
    char c;
    EXPECT_EQ(0, ::recv(p.b, &c, 1, 0)) << "the peer sees the close";
}

TEST(SelectRunner, RunOnceWaitsWithoutATimeOut)
{
    NK_SelectRunner runner;
    ASSERT_EQ(0, runner.Open(1, 8, 50, 0));
    runner.SetBufferSize(4096, 4096);
    // Nothing watched: the cycle rests briefly and reports it, rather than blocking for good.
    EXPECT_EQ(-1, runner.RunOnce());

    Log log;
    ProbeSource source(log);
    ProbeHandler h(log);
    Pair p;
    h.Open(p.a, &source, &runner);
    source.m_handler = &h;
    ASSERT_EQ(0, runner.RegisterHandler(&h, 1));
    runner.RunOnce();  // applies the registration (the queued request ends the wait)
    ASSERT_EQ(1, runner.HandlerCount());

    // With a socket watched, one cycle waits until it is readable and serves it.
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::send(p.b, "a", 1, 0);
    });
    EXPECT_EQ(1, runner.RunOnce());
    peer.join();
    EXPECT_EQ((std::vector<std::string>{"HandleInput"}), log.Get());
    runner.DetachHandlerAndWait(&h);
}

TEST(SelectRunner, IdleRunnerDoesNotSpin)
{
    NK_SelectRunner runner;
    ASSERT_EQ(0, runner.Open(1, 1024, 100, 0));
    ASSERT_EQ(0, runner.Start(50));
    const std::uint64_t before = runner.CycleCount();
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const std::uint64_t cycles = runner.CycleCount() - before;
    // One cycle per 50 ms at most (a slow machine gives fewer, never more).
    EXPECT_LE(static_cast<double>(cycles), elapsed / 50.0 + 2.0);
    EXPECT_GE(cycles, 1u);
    runner.Close();
}

TEST(SelectRunner, RemovalIsAcknowledgedBeforeTheCallerGoesOn)
{
    // The owner may close or reuse a socket, or free its handler, as soon as these return.
    NK_SelectRunner runner;
    ASSERT_EQ(0, runner.Open(1, 1024, 100, 0));
    ASSERT_EQ(0, runner.Start(50));
    Log log;
    ProbeSource source(log);
    for (int round = 0; round < 20; ++round) {
        auto* h = new ProbeHandler(log);
        Pair p;
        h->Open(p.a, &source, &runner);
        source.m_handler = h;
        ASSERT_EQ(0, runner.RegisterHandler(h, 1));
        ASSERT_TRUE(WaitFor([&] { return runner.HandlerCount() == 1; }));
        if (round % 2) {
            EXPECT_EQ(0, runner.DetachHandlerAndWait(h));
            EXPECT_EQ(0, runner.HandlerCount());
            h->CloseSocket();
        } else {
            EXPECT_EQ(0, runner.UnregisterHandlerAndWait(h));
            EXPECT_EQ(0, runner.HandlerCount());
            EXPECT_EQ(INVALID_SOCKET, h->GetSocket()) << "closed by the runner before the call returned";
        }
        source.m_handler = nullptr;
        delete h;  // freed at once: the sanitizers catch any later use by the runner
    }
    runner.Close();
}

TEST(SelectRunner, HandlesManySocketsBeyondSixtyFour)
{
    NK_SelectRunner runner;
    ASSERT_EQ(0, runner.Open(1, 1024, 100, 0));
    runner.SetBufferSize(4096, 4096);
    Log log;
    ProbeSource source(log);
    std::vector<std::unique_ptr<ProbeHandler>> handlers;
    std::vector<std::unique_ptr<Pair>> pairs;
    for (int i = 0; i < 100; ++i) {
        pairs.push_back(std::make_unique<Pair>());
        handlers.push_back(std::make_unique<ProbeHandler>(log));
        handlers.back()->Open(pairs.back()->a, &source, &runner);
        ASSERT_EQ(0, runner.RegisterHandler(handlers.back().get(), 1));
    }
    runner.RunOnce();
    EXPECT_EQ(100, runner.HandlerCount());
    ASSERT_EQ(1, ::send(pairs[99]->b, "a", 1, 0));
    EXPECT_EQ(1, runner.SelectCycle(2000)) << "the 100th socket is watched";
    EXPECT_EQ(1u, log.Get().size());
    for (auto& h : handlers) runner.DetachHandlerAndWait(h.get());
}

TEST(NKThread, StartTwiceReturnsOne)
{
    NK_Thread t;
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
    ASSERT_EQ(0, t.Start([&] {
        ++runs;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    EXPECT_EQ(1, t.Start([&] { ++runs; }));
    release = true;
    t.Join();
    EXPECT_EQ(1, runs.load());
    EXPECT_FALSE(t.IsStarted());
    EXPECT_EQ(0, t.Start([&] { ++runs; }));
    t.Join();
    EXPECT_EQ(2, runs.load());
}

TEST(NKThreadGroup, RunsAndStops)
{
    NK_ThreadGroup g;
    static std::atomic<int> count{0};
    count = 0;
    ASSERT_EQ(0, g.Start(
                     nullptr, [](void*) { ++count; }, 3));
    EXPECT_EQ(3u, g.Count());
    g.Stop();
    EXPECT_EQ(3, count.load());
    EXPECT_EQ(0u, g.Count());
}

namespace {
// Asks whether it may reconnect, and always says no.
class RefusingReconnect : public NK_Socket_Message_Handler {
public:
    int MayReconnect() override
    {
        ++asks;
        return -1;
    }
    std::atomic<int> asks{0};
};
}  // namespace

// Runs before any test of this program creates the socket runtime, so the reconnector is the only
// thread in a timed wait on the manual clock.
TEST(Reconnector, AsksEveryFiveHundredMillisecondsAndHonoursARefusal)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    std::uint16_t closedPort;
    {
        LoopbackServer gone;
        closedPort = gone.port();
    }
    NK_Socket_TcpClient client;
    RefusingReconnect handler;
    client.m_handler = &handler;
    NK_Socket_Reconnector reconnector;
    reconnector.m_interval = 500;
    reconnector.Add(&client);
    EXPECT_TRUE(client.AutoReconnect());
    EXPECT_EQ(0, client.Connect("127.0.0.1", closedPort)) << "auto-reconnect: Connect only records the address";

    const int waitsBefore = plat::TimedWaitCount();
    ASSERT_EQ(0, reconnector.Start());
    ASSERT_TRUE(WaitFor([&] { return handler.asks.load() == 1 && plat::TimedWaitCount() > waitsBefore; }));
    clock.Advance(499);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(1, handler.asks.load()) << "asked again before the interval passed";
    clock.Advance(1);
    ASSERT_TRUE(WaitFor([&] { return handler.asks.load() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return plat::TimedWaitCount() > waitsBefore; }));
    clock.Advance(500);
    ASSERT_TRUE(WaitFor([&] { return handler.asks.load() == 3; }));
    EXPECT_EQ(0, client.LastOpenedPort()) << "a refusal means no open";
    EXPECT_FALSE(client.IsConnected());

    // A cleared flag stops the asking even while the client stays in the set.
    client.SetAutoReconnect(false);
    ASSERT_TRUE(WaitFor([&] { return plat::TimedWaitCount() > waitsBefore; }));
    clock.Advance(500);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(3, handler.asks.load());
    reconnector.Stop();
}

namespace {
class RuntimeEnv : public testing::Environment {
public:
    void TearDown() override { ShutdownSocketRuntime(); }
};
const auto* g_env = testing::AddGlobalTestEnvironment(new RuntimeEnv);
}  // namespace

TEST(Reconnector, ReopensWhenTheServerComesBack)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    auto server = std::make_unique<LoopbackServer>();
    ASSERT_TRUE(server->ok());
    const std::uint16_t port = server->port();

    NK_Socket_TcpClient client;
    Net_Message_Wnd_Handler handler;
    client.m_handler = &handler;
    client.m_runner = g_pSelectRunner.load();
    client.m_maxMessage = 16384;
    client.m_connectTimeoutMs = 2000;
    handler.SetWindow(sink.hwnd());
    ASSERT_EQ(0, client.Connect("127.0.0.1", port));
    int peer = server->Accept();
    ASSERT_GE(peer, 0);

    NK_Socket_Reconnector reconnector;
    reconnector.m_interval = 500;
    reconnector.Add(&client);
    ASSERT_EQ(0, reconnector.Start());
    EXPECT_EQ(1, reconnector.Start()) << "already started";

    // The server goes away: the connection drops and reconnects fail.
    ::close(peer);
    server.reset();
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_CLOSE) >= 1; }));
    EXPECT_FALSE(client.IsConnected());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // at least one failed attempt
    EXPECT_FALSE(client.IsConnected());

    // It comes back on the same port.
    LoopbackServer back(port);
    ASSERT_TRUE(back.ok());
    auto t0 = std::chrono::steady_clock::now();
    int again = back.Accept(10000);
    ASSERT_GE(again, 0) << "no reconnect";
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    RecordProperty("reconnect_ms", static_cast<int>(ms));
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_OPEN) >= 2; }));
    EXPECT_TRUE(client.IsConnected());

    // A frame on the new connection arrives.
    Bytes f = Frame(10, 3);
    ASSERT_TRUE(SendAll(again, f));
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_DATA) >= 1; }));
    EXPECT_EQ(f, sink.Of(WM_NET_DATA)[0].payload);

    reconnector.Remove(&client);
    client.CloseConnection();
    ::close(again);
}

namespace {
// Holds the reconnector inside MayReconnect until released, then touches its own members, as any
// handler may.
std::atomic<bool> g_gateOpen{false};
class GatedReconnect : public NK_SendControlHandler {
public:
    ~GatedReconnect() override { DetachFromRuntime(); }
    int MayReconnect() override
    {
        entered = true;
        while (!g_gateOpen.load()) std::this_thread::yield();
        ++asks;
        return 0;
    }
    std::atomic<bool> entered{false};
    std::atomic<int> asks{0};
};
}  // namespace

TEST(Reconnector, NeverReachesOrReopensAHandlerBeingDestroyed)
{
    // The reconnector asks the handler and opens the client under the client's lock, and a
    // handler going away first takes itself out of its client under that lock: it is neither
    // freed while the reconnector is inside it nor opened again (and so registered with the
    // runner) half-way through its destruction.
    ASSERT_TRUE(EnsureSocketRuntime());
    NK_SelectRunner* runner = g_pSelectRunner.load();
    const int handlersBefore = runner->HandlerCount();
    LoopbackServer server;
    NK_Socket_TcpClient client;
    auto* handler = new GatedReconnect;
    client.m_handler = handler;
    client.m_runner = runner;
    client.m_connectTimeoutMs = 2000;
    g_gateOpen = false;
    ASSERT_EQ(0, client.Connect("127.0.0.1", server.port()));
    int first = server.Accept();
    ASSERT_GE(first, 0);

    NK_Socket_Reconnector reconnector;
    reconnector.m_interval = 20;
    reconnector.Add(&client);
    ASSERT_EQ(0, reconnector.Start());
    // The server drops the connection; the reconnector's next pass asks the handler.
    ::close(first);
    ASSERT_TRUE(WaitFor([&] { return handler->entered.load(); }));

    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        delete handler;
        destroyed = true;
    });
    EXPECT_FALSE(WaitFor([&] { return destroyed.load(); }, 300)) << "freed while the reconnector was inside it";
    g_gateOpen = true;
    destroyer.join();
    EXPECT_TRUE(destroyed.load());

    // The open that the handler allowed happened before it went; its socket is closed and the
    // runner holds nothing of it.
    int peer = server.Accept(2000);
    if (peer >= 0) {
        EXPECT_TRUE(PeerClosed(peer));
        ::close(peer);
    }
    EXPECT_TRUE(WaitFor([&] { return runner->HandlerCount() == handlersBefore; }));
    EXPECT_FALSE(client.IsConnected());
    // Later passes find no handler and open nothing.
    EXPECT_LT(server.Accept(200), 0);
    reconnector.Remove(&client);
    reconnector.Stop();
}
