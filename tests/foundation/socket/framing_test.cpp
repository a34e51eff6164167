// The TCP client and the length framing through the real runner thread, the window-task worker
// and SendMessageW to a window of this thread.
#include "foundation/socket/net_msg_wnd_handler.h"
#include "foundation/socket/nk_socket.h"
#include "socket_test_util.h"

#include <gtest/gtest.h>

using namespace sockettest;

namespace {

// Googletest runs TearDown once, after the last test, so the tests share one runtime that
// EnsureSocketRuntime brings up on demand, and a test must not count on a freshly started runner.
class RuntimeEnv : public testing::Environment {
public:
    void TearDown() override { ShutdownSocketRuntime(); }
};
// The initialiser registers the environment before main runs, and googletest then owns the object,
// so it must not be deleted here.
const auto* g_env = testing::AddGlobalTestEnvironment(new RuntimeEnv);

// Counts the runner's reads so the test can feed one piece per read.
class CountingHandler : public Net_Message_Wnd_Handler {
public:
    // Detaching belongs in this destructor: by the time a base destructor runs, the override and
    // the counter are already gone, while the runner thread may still have input to report.
    ~CountingHandler() override { DetachFromRuntime(); }
    // Runs when the runner has read from the socket, before the tests see the frames. It only
    // counts; with 0 returned, the frames still go on to the window.
    int OnRawInput(const std::uint8_t*, int, int) override
    {
        ++reads;
        return 0;
    }
    // Raised on the runner thread and polled on the test thread, hence atomic.
    std::atomic<int> reads{0};
};

// One client joined to one loopback server. A constructor cannot use ASSERT, so the connect code
// is kept in result, and each test checks result and peer before it goes on.
struct Connection {
    NK_Socket_TcpClient client;
    CountingHandler handler;
    int peer = -1;
    explicit Connection(WindowSink& sink, LoopbackServer& server, std::uint32_t maxMessage = 16384)
    {
        // The order matters: the runtime must be up before the runner pointer is loaded, and
        // handler, runner, size limit and window must be set before Connect, since events may flow
        // as soon as the socket is open.
        EnsureSocketRuntime();
        client.m_handler = &handler;
        client.m_runner = g_pSelectRunner.load();
        client.m_maxMessage = maxMessage;
        handler.SetWindow(sink.hwnd());
        result = client.Connect("127.0.0.1", server.port());
        // Connect and Accept can share one thread because the kernel completes the handshake from
        // the listen queue; Accept then only collects the finished connection.
        if (result == 0) peer = server.Accept();
    }
    ~Connection()
    {
        if (peer >= 0) ::close(peer);
    }
    int result = -99;
};

Bytes Concat(const std::vector<Bytes>& frames)
{
    Bytes all;
    for (auto& f : frames) all.insert(all.end(), f.begin(), f.end());
    return all;
}

}  // namespace

TEST(Framing, EverySplitOfTheStreamDeliversFramesInOrder)
{
    // Each size counts the two length bytes, so Frame(2, 1) is a bare header without a body and
    // 16384 is exactly the default limit. The frames start at offsets 0, 2, 5, 22, 322, 5322 and
    // 21706, and the stream is 21715 bytes long.
    const std::vector<Bytes> frames = {Frame(2, 1),    Frame(3, 2),     Frame(17, 3), Frame(300, 4),
                                       Frame(5000, 5), Frame(16384, 6), Frame(9, 7)};
    const Bytes stream = Concat(frames);
    struct Case {
        const char* name;
        std::vector<std::size_t> cuts;  // offsets where a new piece starts
    };
    // The cuts follow from the frame offsets. For example 2 + 3 + 1 = 6 falls between the two
    // length bytes of the third frame, 23 does the same in the 300-byte frame, and size - 4 leaves
    // five bytes of the last frame's nine in the first piece.
    std::vector<Case> cases = {
        {"all in one read", {}},
        {"inside the first length field", {1}},
        {"inside a later length field", {2 + 3 + 1}},
        {"inside a body", {2 + 3 + 10}},
        {"inside the big body several times", {400, 3000, 9000, 20000}},
        {"trailing partial frame", {stream.size() - 4}},
        {"length field split after a whole frame in the same read", {2 + 3 + 17 + 1}},
    };
    // Byte by byte over the small frames at the front.
    Case bytewise{"byte by byte", {}};
    // Cuts at 1 to 331 send the first four frames (322 bytes) and nine bytes of the 5000-byte
    // frame singly; the remaining 21384 bytes follow as one piece.
    for (std::size_t i = 1; i < 2 + 3 + 17 + 300 + 10; ++i) bytewise.cuts.push_back(i);
    cases.push_back(bytewise);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSink sink;
        LoopbackServer server;
        Connection conn(sink, server);
        ASSERT_EQ(0, conn.result);
        ASSERT_GE(conn.peer, 0);
        std::size_t start = 0;
        std::vector<std::size_t> ends = c.cuts;
        ends.push_back(stream.size());
        for (std::size_t end : ends) {
            // Sampled before the send: the runner may read the piece before SendAll returns, and a
            // count taken afterwards would then wait for a read that never comes.
            const int before = conn.handler.reads.load();
            ASSERT_TRUE(SendAll(conn.peer, stream.data() + start, end - start));
            start = end;
            // One piece per read: wait until the runner has read this one.
            ASSERT_TRUE(WaitFor([&] { return conn.handler.reads.load() > before; }));
        }
        // Delivery needs this thread to pump, because the worker's SendMessageW blocks until the
        // window's thread handles the message. Waiting for at least the expected count lets the
        // exact comparison below report a surplus frame instead of timing out.
        ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_DATA) >= frames.size(); }));
        auto data = sink.Of(WM_NET_DATA);
        ASSERT_EQ(frames.size(), data.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i], data[i].payload) << "frame " << i;
            EXPECT_EQ(static_cast<LPARAM>(frames[i].size()), data[i].length);
        }
        EXPECT_EQ(0u, sink.Count(WM_NET_CLOSE));
        EXPECT_TRUE(conn.client.IsConnected());
        conn.client.CloseConnection();
    }
}

TEST(Framing, LengthBoundsTable)
{
    // An empty head means a well-formed frame of total bytes; otherwise the two bytes are sent as
    // given and total only labels the trace. The length is little-endian: {0x34, 0x92} is 0x9234 =
    // 37428, above 16384, and {0x01, 0x00} is 1, less than the length field itself.
    struct Case {
        std::uint32_t maxMessage;
        Bytes head;  // the frame's first two bytes (and body when accepted)
        std::size_t total;
        bool accepted;
    } cases[] = {
        {16384, {}, 16384, true},
        {16384, {}, 16385, false},
        {4096, {}, 4096, true},
        {4096, {}, 4097, false},
        {16384, {}, 2, true},
        {16384, {0x00, 0x00}, 0, false},
        {16384, {0x01, 0x00}, 1, false},
        {16384, {0x00, 0x80}, 0, false},
        {16384, {0xFF, 0xFF}, 0, false},
        {16384, {0x34, 0x92}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.maxMessage << " total " << c.total << " head "
                                        << (c.head.empty() ? -1 : c.head[0] | (c.head[1] << 8)));
        WindowSink sink;
        LoopbackServer server;
        Connection conn(sink, server, c.maxMessage);
        ASSERT_EQ(0, conn.result);
        ASSERT_GE(conn.peer, 0);
        Bytes wire;
        if (c.head.empty()) {
            wire = Frame(c.total, 9);
        } else {
            wire = c.head;
            // Filler follows the bad length so that body bytes are at hand; the refusal must come
            // from the length and not from a lack of data.
            wire.resize(40, 0xAB);
        }
        ASSERT_TRUE(SendAll(conn.peer, wire));
        if (c.accepted) {
            ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_DATA) == 1; }));
            EXPECT_EQ(wire, sink.Of(WM_NET_DATA)[0].payload);
            EXPECT_EQ(0u, sink.Count(WM_NET_CLOSE));
            conn.client.CloseConnection();
        } else {
            // Handler Close, socket close, OnHandlerClosed: the window hears 0x40F, the server
            // sees the close and the client is no longer connected.
            ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_CLOSE) == 1; }));
            EXPECT_TRUE(PeerClosed(conn.peer));
            // Polled because the window message comes through the worker thread and can be handled
            // before the runner thread has finished closing the client.
            EXPECT_TRUE(WaitFor([&] { return !conn.client.IsConnected(); }));
            EXPECT_EQ(0u, sink.Count(WM_NET_DATA));
        }
    }
}

TEST(Framing, SplitLengthOfOneIsRefused)
{
    // A length of 1 arriving split would need a negative body; it ends the connection instead.
    WindowSink sink;
    LoopbackServer server;
    Connection conn(sink, server);
    ASSERT_EQ(0, conn.result);
    const std::uint8_t first = 0x01, second = 0x00;
    int before = conn.handler.reads.load();
    ASSERT_TRUE(SendAll(conn.peer, &first, 1));
    // Makes sure the first byte was read alone. Sent back to back, both bytes could arrive in one
    // read and the split-length path would not be exercised.
    ASSERT_TRUE(WaitFor([&] { return conn.handler.reads.load() > before; }));
    ASSERT_TRUE(SendAll(conn.peer, &second, 1));
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_CLOSE) == 1; }));
    EXPECT_EQ(0u, sink.Count(WM_NET_DATA));
}

TEST(TcpClient, AddressRotation)
{
    EnsureSocketRuntime();
    LoopbackServer a, b;
    NK_Socket_TcpClient client;
    Net_Message_Wnd_Handler handler;
    client.m_handler = &handler;
    client.m_runner = g_pSelectRunner.load();
    client.AddAddress("127.0.0.1", a.port());
    client.AddAddress("127.0.0.1", b.port());
    client.m_nextAddress = 1;  // the last entry
    // Starting at index 1, Open uses b, wraps to a at index 0, then returns to b.
    const std::uint16_t expect[] = {b.port(), a.port(), b.port()};
    for (std::uint16_t port : expect) {
        ASSERT_EQ(0, client.Open());
        EXPECT_EQ(port, client.LastOpenedPort());
        LoopbackServer& s = port == a.port() ? a : b;
        int peer = s.Accept();
        EXPECT_GE(peer, 0);
        // This call must not advance the rotation either: with two entries one extra step would
        // make the next round open the same port again.
        EXPECT_EQ(0, client.Open()) << "already connected";
        client.CloseConnection();
        if (peer >= 0) ::close(peer);
    }
    // With one address Open always uses it.
    ASSERT_EQ(0, client.Connect("127.0.0.1", a.port()));
    // Two addresses were listed before, so Connect without auto-reconnect replaces the list
    // instead of adding to it.
    EXPECT_EQ(1u, client.AddressCount());
    EXPECT_EQ(a.port(), client.LastOpenedPort());
    client.CloseConnection();
}

TEST(TcpClient, ConnectCodes)
{
    EnsureSocketRuntime();
    NK_Socket_TcpClient client;
    Net_Message_Wnd_Handler handler;
    client.m_handler = &handler;
    client.m_runner = g_pSelectRunner.load();
    EXPECT_EQ(-1, client.Open()) << "no address";

    // A port with no listener: refused at once.
    std::uint16_t closedPort;
    {
        // The server lives just long enough to obtain a port number; once it is destroyed nothing
        // listens there.
        LoopbackServer gone;
        closedPort = gone.port();
    }
    // Set well above the 10-second bound checked below, so a client that waited out its time-out
    // would fail that check.
    client.m_connectTimeoutMs = 15000;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(-4, client.Connect("127.0.0.1", closedPort));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10))
        << "a refusal does not wait out the time-out";
    EXPECT_FALSE(client.IsConnected());

    // An unresolvable host is still added; its connect fails.
    EXPECT_EQ(-4, client.Connect("no-such-host.invalid", 80));

    // Auto-reconnect set: Connect only records the address.
    LoopbackServer s;
    client.SetAutoReconnect(true);
    EXPECT_EQ(0, client.Connect("127.0.0.1", s.port()));
    EXPECT_FALSE(client.IsConnected());
    client.SetAutoReconnect(false);
}

TEST(TcpClient, RefusedSocketAndFailedConnectMoveTheRotationOn)
{
    // A handler whose open fails: the connected socket is closed again and -5 is reported.
    class RefusingHandler : public NK_Socket_Message_Handler {
    public:
        // The base Open runs first, so the handler already holds the socket when the failure is
        // reported. The INVALID_SOCKET check below thus shows that the client undoes a
        // half-finished open.
        int Open(SOCKET s, NK_Socket_Source* source, NK_Socket_Runner* runner) override
        {
            NK_Socket_Message_Handler::Open(s, source, runner);
            return -1;
        }
    };
    EnsureSocketRuntime();
    LoopbackServer server;
    std::uint16_t closedPort;
    {
        LoopbackServer gone;
        closedPort = gone.port();
    }
    {
        NK_Socket_TcpClient client;
        RefusingHandler handler;
        client.m_handler = &handler;
        client.m_runner = g_pSelectRunner.load();
        EXPECT_EQ(-5, client.Connect("127.0.0.1", server.port()));
        EXPECT_FALSE(client.IsConnected());
        EXPECT_EQ(INVALID_SOCKET, handler.GetSocket());
        // The TCP handshake did succeed, so the server still has a connection to accept, and
        // through it the test can see the client's close.
        int peer = server.Accept();
        ASSERT_GE(peer, 0);
        EXPECT_TRUE(PeerClosed(peer)) << "the refused socket is closed";
        ::close(peer);
    }
    {
        // The index has moved on by the time a connect fails: the next Open tries the next entry.
        NK_Socket_TcpClient client;
        Net_Message_Wnd_Handler handler;
        client.m_handler = &handler;
        client.m_runner = g_pSelectRunner.load();
        client.AddAddress("127.0.0.1", closedPort);
        client.AddAddress("127.0.0.1", server.port());
        client.m_nextAddress = 0;
        EXPECT_EQ(-4, client.Open());
        // LastOpenedPort names the entry that was tried, even though its connect failed.
        EXPECT_EQ(closedPort, client.LastOpenedPort());
        EXPECT_EQ(0, client.Open());
        EXPECT_EQ(server.port(), client.LastOpenedPort());
        int peer = server.Accept();
        EXPECT_GE(peer, 0);
        client.CloseConnection();
        if (peer >= 0) ::close(peer);
    }
}

TEST(TcpClient, ConnectTimeoutOnAFullBacklog)
{
    // A listener that never accepts, with its backlog filled: further SYNs are dropped.
    LoopbackServer s(0, 0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        // Non-blocking, so that a connect the full queue leaves hanging does not stall the loop.
        // Connect results are ignored, and the sockets stay open to the end to keep the queue
        // occupied.
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(s.port());
        ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    // Gives the loopback handshakes time to settle, so the probe meets a full queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    NK_Socket_INET_Addr addr;
    ASSERT_EQ(0, addr.Set("127.0.0.1", s.port()));
    EXPECT_EQ(-1, NK_Socket_TcpClient::ConnectWithTimeout(probe, addr.Address(), addr.Length(), 300));
    // Read before the probe is closed, since a later socket call may change the last error. The
    // client below turns the same time-out into -4.
    EXPECT_EQ(WSAETIMEDOUT, WSAGetLastError());
    ::close(probe);

    EnsureSocketRuntime();
    NK_Socket_TcpClient client;
    Net_Message_Wnd_Handler handler;
    client.m_handler = &handler;
    client.m_runner = g_pSelectRunner.load();
    client.m_connectTimeoutMs = 300;
    EXPECT_EQ(-4, client.Connect("127.0.0.1", s.port()));
    for (int f : fillers) ::close(f);
}

TEST(TcpClient, AddressAndLocalName)
{
    NK_Socket_INET_Addr v4(0), v6(1);
    // 16 and 28 are the sizes of sockaddr_in and sockaddr_in6: argument 0 gives an IPv4 address, 1
    // an IPv6 one.
    EXPECT_EQ(16u, v4.Length());
    EXPECT_EQ(28u, v6.Length());
    EXPECT_EQ(AF_INET6, v6.Address()->sa_family);
    EXPECT_EQ(0, v4.Set("127.0.0.1", 4321));
    EXPECT_EQ(4321, v4.Port());
    EXPECT_EQ(-1, v4.Set("no-such-host.invalid", 99));
    EXPECT_EQ(99, v4.Port()) << "a failed entry keeps its port";

    LoopbackServer s;
    NK_Socket_INET_Addr target;
    ASSERT_EQ(0, target.Set("127.0.0.1", s.port()));
    int c = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(0, NK_Socket_TcpClient::ConnectWithTimeout(c, target.Address(), target.Length(), 2000));
    char host[32];
    std::uint16_t port = 0;
    EXPECT_EQ(0, NK_Socket_INET_Addr::GetLocalAddr(c, host, &port));
    EXPECT_STREQ("127.0.0.1", host);
    // The system picks the local port of an outgoing connection, so only a non-zero value can be
    // expected.
    EXPECT_NE(0, port);
    ::close(c);
}

TEST(TcpClient, RawSendAndRecv)
{
    EnsureSocketRuntime();
    LoopbackServer s;
    NK_Socket_TcpClient client;
    NK_Socket_Message_Handler handler;  // not registered with the runner
    client.m_handler = &handler;
    // Keeps the runner off this socket; otherwise it would compete with the direct Recv calls for
    // the same bytes.
    client.m_registerWithRunner = 0;
    char buf[16];
    EXPECT_EQ(0, client.Send("x", 1, 0)) << "not connected";
    EXPECT_EQ(0, client.Recv(buf, sizeof buf, 0)) << "not connected";
    ASSERT_EQ(0, client.Connect("127.0.0.1", s.port()));
    int peer = s.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(5, client.Send("hello", 5, 0));
    std::uint8_t got[5];
    ASSERT_TRUE(RecvExact(peer, got, 5));
    EXPECT_EQ(0, std::memcmp(got, "hello", 5));
    // Recv gives 0 when unconnected, when no data is waiting and when the peer has closed, so a
    // caller needs IsConnected to tell these apart.
    EXPECT_EQ(0, client.Recv(buf, sizeof buf, 0)) << "would block";
    EXPECT_TRUE(client.IsConnected());
    ::close(peer);
    // The close takes a moment to arrive, so Recv is repeated. It must be called before
    // IsConnected: with no runner watching, Recv itself has to notice the end of the stream.
    ASSERT_TRUE(WaitFor([&] { return client.Recv(buf, sizeof buf, 0) == 0 && !client.IsConnected(); }));
    client.CloseConnection();
}
