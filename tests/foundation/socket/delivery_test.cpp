// Delivery of network events to a window, and the enciphered connection against a peer that
// uses OpenSSL AES-128-ECB.
#include "foundation/socket/net_msg_wnd_handler.h"
#include "foundation/socket/nk_socket.h"
#include "socket_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

using namespace sockettest;

namespace {

class RuntimeEnv : public testing::Environment {
public:
    void TearDown() override { ShutdownSocketRuntime(); }
};
const auto* g_env = testing::AddGlobalTestEnvironment(new RuntimeEnv);

const std::uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                               0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const std::uint8_t kChain[16] = {};

// Records how many records each wake-up of the worker took.
class ObservedTask : public CNetMsgWndTask {
public:
    ~ObservedTask() override { Stop(); }
    void OnBatchTaken(std::uint32_t n) override
    {
        std::lock_guard<std::mutex> hold(mu);
        batches.push_back(n);
    }
    std::vector<std::uint32_t> Batches()
    {
        std::lock_guard<std::mutex> hold(mu);
        return batches;
    }
    std::mutex mu;
    std::vector<std::uint32_t> batches;
};

struct Connection {
    NK_Socket_TcpClient client;
    Net_Message_Wnd_Handler handler;
    LoopbackServer& server;
    int peer = -1;
    Connection(WindowSink& sink, LoopbackServer& s) : server(s)
    {
        client.m_handler = &handler;
        client.m_runner = g_pSelectRunner.load();
        client.m_maxMessage = 16384;
        handler.SetWindow(sink.hwnd());
    }
    int Connect()
    {
        int r = client.Connect("127.0.0.1", server.port());
        if (r == 0) peer = server.Accept();
        return r;
    }
    ~Connection()
    {
        if (peer >= 0) ::close(peer);
    }
};

Bytes Message(std::size_t n, std::uint8_t seed)
{
    return Frame(n, seed);  // an application message starts with its own length too
}

}  // namespace

TEST(Delivery, ThreeFramesInOneReadArriveAsThreeMessagesInOrder)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    LoopbackServer server;
    Connection conn(sink, server);
    ASSERT_EQ(0, conn.Connect());
    ASSERT_GE(conn.peer, 0);
    // Each payload pointer is valid only during its call: the sink copies it, and a later
    // message must not have changed an earlier copy.
    std::vector<Bytes> frames = {Frame(12, 1), Frame(40, 2), Frame(7, 3)};
    Bytes all;
    for (auto& f : frames) all.insert(all.end(), f.begin(), f.end());
    ASSERT_TRUE(SendAll(conn.peer, all));
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_DATA) == 3 && sink.Count(WM_NET_OPEN) == 1; }));
    auto data = sink.Of(WM_NET_DATA);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frames[static_cast<std::size_t>(i)], data[static_cast<std::size_t>(i)].payload);
    auto open = sink.Of(WM_NET_OPEN);
    EXPECT_EQ(0, open[0].length) << "no payload on connected";
    EXPECT_TRUE(open[0].payload.empty());
    conn.client.CloseConnection();
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_CLOSE) == 1; }));
}

TEST(Delivery, ReconnectionDropsRecordsOfTheOldConnection)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    ObservedTask task;
    ASSERT_EQ(0, task.Open(10, 10000, 10000, 1));
    LoopbackServer server;
    Connection conn(sink, server);
    conn.handler.UseRuntime(&task, nullptr);
    // Asked in the window's handler, as an owner asks: is this record the old connection's?
    std::vector<bool> stale;
    sink.onEvent = [&](const WindowSink::Event&) { stale.push_back(conn.handler.IsStaleDelivery()); };

    // This thread does not pump yet: the worker blocks in SendMessageW on the first record, so
    // everything after it stays queued.
    ASSERT_EQ(0, conn.Connect());
    ASSERT_GE(conn.peer, 0);
    const std::uint32_t oldSerial = conn.handler.GetSerial();
    ASSERT_TRUE(WaitFor([&] { return task.Batches().size() == 1; })) << "the worker holds the connected record";
    ASSERT_TRUE(SendAll(conn.peer, Frame(10, 5)));
    ASSERT_TRUE(WaitFor([&] { return task.QueuedCount() >= 1; })) << "the data record waits behind the blocked one";
    conn.client.CloseConnection();  // queues closed for the old serial
    ::close(conn.peer);
    ASSERT_EQ(0, conn.Connect());  // a new serial; connected queued for it
    EXPECT_NE(oldSerial, conn.handler.GetSerial());

    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_OPEN) == 2; }));
    sink.PumpFor(200);
    auto events = sink.Events();
    ASSERT_EQ(2u, events.size()) << "the old connection's data and closed records are dropped";
    EXPECT_EQ(WM_NET_OPEN, events[0].message);
    EXPECT_EQ(WM_NET_OPEN, events[1].message);
    // The first arrived after the new connect, held past its check: the owner can tell.
    EXPECT_EQ((std::vector<bool>{true, false}), stale);
    EXPECT_FALSE(conn.handler.IsStaleDelivery()) << "outside a delivery";
    EXPECT_EQ(2u, task.Dropped());
    // The closing record can still be delivered while the task goes, after the connection and
    // the vector the hook writes to are gone.
    sink.onEvent = nullptr;
    conn.client.CloseConnection();
}

TEST(Delivery, WindowHandleZeroSendsNothing)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    ObservedTask task;
    ASSERT_EQ(0, task.Open(10, 10000, 10000, 1));
    LoopbackServer server;
    Connection conn(sink, server);
    conn.handler.UseRuntime(&task, nullptr);
    conn.handler.SetWindow(nullptr);
    ASSERT_EQ(0, conn.Connect());
    ASSERT_TRUE(SendAll(conn.peer, Frame(10, 5)));
    ::close(conn.peer);
    conn.peer = -1;
    ASSERT_TRUE(WaitFor([&] { return task.Dropped() == 3; })) << "connected, data, closed";
    sink.PumpFor(100);
    EXPECT_TRUE(sink.Events().empty());
    EXPECT_EQ(0u, task.Delivered());
}

TEST(Delivery, TwentyQueuedRecordsArriveInOrderOverTwoWakeUps)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    ObservedTask task;
    ASSERT_EQ(0, task.Open(10, 10000, 10000, 1));
    Net_Message_Wnd_Handler handler;
    handler.UseRuntime(&task, nullptr);
    handler.SetWindow(sink.hwnd());
    NK_Socket_Source source;
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    ASSERT_EQ(0, handler.Open(sv[0], &source, nullptr));  // a live serial, no runner

    auto payload = [](int i) { return Bytes{static_cast<std::uint8_t>(i), 0xEE}; };
    ASSERT_EQ(0, handler.Deliver(payload(0).data(), 2));
    // The worker takes the first record and blocks in SendMessageW until this thread pumps.
    ASSERT_TRUE(WaitFor([&] { return task.Batches().size() == 1; }));
    for (int i = 1; i <= 20; ++i) ASSERT_EQ(0, handler.Deliver(payload(i).data(), 2));
    EXPECT_EQ(-1, handler.Deliver(nullptr, 2));
    EXPECT_EQ(-1, handler.Deliver(payload(0).data(), 0));

    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_DATA) == 21; }));
    auto data = sink.Of(WM_NET_DATA);
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(payload(i), data[static_cast<std::size_t>(i)].payload);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 10, 10}), task.Batches());
    handler.DetachFromRuntime();
    ::close(sv[1]);
}

TEST(Delivery, RecordsBeyondTheSemaphoreMaximumStillArrive)
{
    // A release at the semaphore's maximum fails; those records must not wait for later traffic.
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    ObservedTask task;
    ASSERT_EQ(0, task.Open(2, 10000, 5, 1));  // batch 2, semaphore maximum 5
    Net_Message_Wnd_Handler handler;
    handler.UseRuntime(&task, nullptr);
    handler.SetWindow(sink.hwnd());
    NK_Socket_Source source;
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    ASSERT_EQ(0, handler.Open(sv[0], &source, nullptr));
    ASSERT_EQ(0, handler.Deliver(Bytes{0, 0}.data(), 2));
    ASSERT_TRUE(WaitFor([&] { return task.Batches().size() == 1; }));
    for (int i = 1; i <= 30; ++i) ASSERT_EQ(0, handler.Deliver(Bytes{static_cast<std::uint8_t>(i), 0}.data(), 2));
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_DATA) == 31; }, 5000)) << sink.Count(WM_NET_DATA);
    auto data = sink.Of(WM_NET_DATA);
    for (int i = 0; i <= 30; ++i) EXPECT_EQ(i, data[static_cast<std::size_t>(i)].payload[0]);
    handler.DetachFromRuntime();
    ::close(sv[1]);
}

TEST(Delivery, RecordsOfADestroyedHandlerAreDropped)
{
    // The worker compares serials without touching the handler, which may already be gone.
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    ObservedTask task;
    ASSERT_EQ(0, task.Open(10, 10000, 10000, 1));
    NK_Socket_Source source;
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    {
        Net_Message_Wnd_Handler first;
        first.UseRuntime(&task, nullptr);
        first.SetWindow(sink.hwnd());
        ASSERT_EQ(0, first.Open(sv[0], &source, nullptr));
        ASSERT_EQ(0, first.Deliver(Bytes{1, 2}.data(), 2));
        ASSERT_TRUE(WaitFor([&] { return task.Batches().size() == 1; }));  // blocked in SendMessageW
        for (int i = 0; i < 5; ++i) first.Deliver(Bytes{9, 9}.data(), 2);
    }  // destroyed while five of its records wait
    ASSERT_TRUE(sink.PumpUntil([&] { return task.Dropped() == 5; }));
    EXPECT_EQ(1u, sink.Count(WM_NET_DATA));
    ::close(sv[1]);
}

TEST(Delivery, CloseEventIsSetBeforeTheWindowHearsTheClose)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    LoopbackServer server;
    Connection conn(sink, server);
    ASSERT_EQ(0, conn.Connect());
    ResetEvent(g_hSocketCloseEvent.load());
    bool setWhenDelivered = false;
    sink.onEvent = [&](const WindowSink::Event& e) {
        if (e.message == WM_NET_CLOSE)
            setWhenDelivered = WaitForSingleObject(g_hSocketCloseEvent.load(), 0) == WAIT_OBJECT_0;
    };
    ::close(conn.peer);
    conn.peer = -1;
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_CLOSE) == 1; }));
    EXPECT_TRUE(setWhenDelivered);
    EXPECT_FALSE(conn.client.IsConnected());
}

// A peer that closes straight after accepting: the window hears the open first and the close
// after it, however soon the runner sees the close. This handler reports its open only once the
// runner has reported the close (or a second has gone by): were the socket watched before the
// open was reported, the close would come first and the connection would seem open for good.
TEST(Delivery, APeerThatClosesAtOnceIsHeardOpenThenClosed)
{
    class LateOpen : public Net_Message_Wnd_Handler {
    public:
        ~LateOpen() override { DetachFromRuntime(); }
        int OnOpen() override
        {
            WaitFor([&] { return closed.load(); }, 1000);
            return Net_Message_Wnd_Handler::OnOpen();
        }
        int OnClose() override
        {
            closed = true;
            return Net_Message_Wnd_Handler::OnClose();
        }
        std::atomic<bool> closed{false};
    };
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    LoopbackServer server;
    std::thread peer([&] {
        const int fd = server.Accept();
        if (fd >= 0) ::close(fd);
    });
    NK_Socket_TcpClient client;
    LateOpen handler;
    client.m_handler = &handler;
    client.m_runner = g_pSelectRunner.load();
    client.m_maxMessage = 16384;
    handler.SetWindow(sink.hwnd());
    const int connected = client.Connect("127.0.0.1", server.port());
    peer.join();
    ASSERT_EQ(0, connected);
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_CLOSE) == 1; }));
    const auto events = sink.Events();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(WM_NET_OPEN, events[0].message);
    EXPECT_EQ(WM_NET_CLOSE, events[1].message);
    EXPECT_FALSE(client.IsConnected());
}

TEST(Cipher, EveryFrameIsEncipheredBothWays)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    LoopbackServer server;
    Connection conn(sink, server);
    ASSERT_EQ(0, conn.Connect());
    ASSERT_GE(conn.peer, 0);

    // The first message leaves in the clear (the room login), then the key is set.
    Bytes login = Message(30, 1);
    ASSERT_EQ(0, conn.handler.SendData(login.data(), static_cast<std::uint32_t>(login.size())));
    ASSERT_EQ(0, conn.handler.SetCipherKey(kKey, kChain));
    EXPECT_EQ(3, conn.handler.GetOption());
    Bytes msg = Message(100, 2);
    ASSERT_EQ(0, conn.handler.SendData(msg.data(), 100));
    ASSERT_EQ(0, conn.handler.SendData(msg.data(), 100));

    Bytes f;
    ASSERT_TRUE(ReadFrame(conn.peer, f));
    EXPECT_EQ(login, f) << "plain before the key";
    Bytes c1, c2, plain;
    ASSERT_TRUE(ReadFrame(conn.peer, c1));
    ASSERT_TRUE(ReadFrame(conn.peer, c2));
    EXPECT_EQ(2u + 113u, c1.size()) << "2 + 1 + 112";
    EXPECT_EQ(12, c1[2]) << "pad count";
    EXPECT_EQ(c1, c2) << "ECB: equal messages, equal frames";
    ASSERT_TRUE(DecipherFrame(kKey, c1, plain));
    EXPECT_EQ(msg, plain);

    // The server's enciphered frames reach the window deciphered.
    std::vector<Bytes> replies = {Message(8, 3), Message(16, 4), Message(5000, 5)};
    Bytes wire;
    for (auto& r : replies) {
        Bytes e = EncipheredFrame(kKey, r);
        wire.insert(wire.end(), e.begin(), e.end());
    }
    ASSERT_TRUE(SendAll(conn.peer, wire));
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_DATA) == replies.size(); }));
    auto data = sink.Of(WM_NET_DATA);
    for (std::size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i], data[i].payload);

    // A frame that does not decipher ends the connection.
    Bytes bad = EncipheredFrame(kKey, Message(20, 6));
    bad[2] = 0x7F;  // a pad count no sender writes
    ASSERT_TRUE(SendAll(conn.peer, bad));
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_CLOSE) == 1; }));
    EXPECT_EQ(replies.size(), sink.Count(WM_NET_DATA));
}

TEST(Cipher, ANewConnectionStartsPlainAndNothingQueuedWhileClosedLeaksIntoIt)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    LoopbackServer server;
    Connection conn(sink, server);
    ASSERT_EQ(0, conn.Connect());
    ASSERT_EQ(0, conn.handler.SetCipherKey(kKey, kChain));
    Bytes msg = Message(50, 7);
    ASSERT_EQ(0, conn.handler.SendData(msg.data(), 50));
    Bytes f, plain;
    ASSERT_TRUE(ReadFrame(conn.peer, f));
    ASSERT_TRUE(DecipherFrame(kKey, f, plain));
    EXPECT_EQ(msg, plain);

    // The server drops the connection.
    ::close(conn.peer);
    conn.peer = -1;
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_CLOSE) == 1; }));
    EXPECT_EQ(0, conn.handler.GetOption()) << "the cipher is off once closed";
    // Sent while down: refused, not kept for the next connection under the old key.
    EXPECT_EQ(NK_SEND_REFUSED, conn.handler.SendData(msg.data(), 50));

    ASSERT_EQ(0, conn.Connect());
    ASSERT_GE(conn.peer, 0);
    Bytes hello = Message(20, 8);
    ASSERT_EQ(0, conn.handler.SendData(hello.data(), 20));
    ASSERT_TRUE(ReadFrame(conn.peer, f));
    EXPECT_EQ(hello, f) << "the first frame of the new connection is the plain new message";
    conn.client.CloseConnection();
}

TEST(Cipher, SendDataRefusesWhatCannotBeFramed)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    LoopbackServer server;
    Connection conn(sink, server);
    ASSERT_EQ(0, conn.Connect());
    Bytes plainMax = Frame(16384, 1);
    Bytes tooLong(16385, 0x22);
    EXPECT_EQ(NK_SEND_BAD_SIZE, conn.handler.SendData(plainMax.data(), 0));
    EXPECT_EQ(0, conn.handler.SendData(plainMax.data(), 16384)) << "plain: the frame is the message";
    EXPECT_EQ(NK_SEND_BAD_SIZE, conn.handler.SendData(tooLong.data(), 16385));
    ASSERT_EQ(0, conn.handler.SetCipherKey(kKey, kChain));
    // 2 + 1 + padded must fit 16384: 16368 is the largest message.
    Bytes body(16400, 0x11);
    EXPECT_EQ(0, conn.handler.SendData(body.data(), 16368));
    EXPECT_EQ(NK_SEND_BAD_SIZE, conn.handler.SendData(body.data(), 16369));
    EXPECT_EQ(NK_SEND_BAD_SIZE, conn.handler.SendData(body.data(), 16384));
    Bytes f;
    ASSERT_TRUE(ReadFrame(conn.peer, f));
    EXPECT_EQ(plainMax, f);
    ASSERT_TRUE(ReadFrame(conn.peer, f));
    EXPECT_EQ(2u + 1u + 16368u, f.size());
    Bytes plain;
    ASSERT_TRUE(DecipherFrame(kKey, f, plain));
    EXPECT_EQ(Bytes(16368, 0x11), plain);
    conn.client.CloseConnection();
}

// A long run of enciphered messages of very different sizes, written at once: each is deciphered
// straight into the storage of its record, which is reused from earlier records, and none may
// carry bytes of an earlier, longer message or lose any of its own.
TEST(Cipher, LongStreamOfMixedSizesArrivesExactAndInOrder)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    LoopbackServer server;
    Connection conn(sink, server);
    ASSERT_EQ(0, conn.Connect());
    ASSERT_GE(conn.peer, 0);
    ASSERT_EQ(0, conn.handler.SetCipherKey(kKey, kChain));

    const std::size_t sizes[] = {16368, 2, 700, 16000, 31, 4096, 17, 9000, 16, 33};
    const std::size_t count = 300;
    std::vector<Bytes> sent;
    Bytes wire;
    for (std::size_t i = 0; i < count; ++i) {
        sent.push_back(Message(sizes[i % std::size(sizes)], static_cast<std::uint8_t>(i)));
        Bytes e = EncipheredFrame(kKey, sent.back());
        wire.insert(wire.end(), e.begin(), e.end());
    }
    // More than the socket buffers hold: the peer writes while this thread pumps.
    bool written = false;
    std::thread writer([&] { written = SendAll(conn.peer, wire); });
    const bool all = sink.PumpUntil([&] { return sink.Count(WM_NET_DATA) == count; }, 30000);
    writer.join();
    ASSERT_TRUE(written);
    ASSERT_TRUE(all);
    auto data = sink.Of(WM_NET_DATA);
    ASSERT_EQ(count, data.size());
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(sent[i].size(), static_cast<std::size_t>(data[i].length)) << "message " << i;
        ASSERT_EQ(sent[i], data[i].payload) << "message " << i;
    }
    EXPECT_EQ(0u, sink.Count(WM_NET_CLOSE));
    conn.client.CloseConnection();
}

namespace {

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

// The threads of the library may spin a moment for the next item right after work, but once a
// stream has ended they all sleep: over an idle span the process uses almost no processor time.
TEST(Delivery, AfterAStreamTheRuntimeIdlesWithoutSpinning)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    WindowSink sink;
    LoopbackServer server;
    Connection conn(sink, server);
    ASSERT_EQ(0, conn.Connect());
    ASSERT_GE(conn.peer, 0);
    Bytes wire;
    for (int i = 0; i < 200; ++i) {
        Bytes f = Frame(64, static_cast<std::uint8_t>(i));
        wire.insert(wire.end(), f.begin(), f.end());
    }
    // Measured from the last delivery on, so that any spin after the stream counts. The last
    // frame comes alone, so that the worker's last wake-up found exactly one record.
    int delivered = 0;
    double before = 0;
    sink.onEvent = [&](const WindowSink::Event& e) {
        if (e.message == WM_NET_DATA && ++delivered == 201) before = ProcessCpuMs();
    };
    ASSERT_TRUE(SendAll(conn.peer, wire));
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_DATA) == 200; }));
    ASSERT_TRUE(SendAll(conn.peer, Frame(64, 1)));
    ASSERT_TRUE(sink.PumpUntil([&] { return sink.Count(WM_NET_DATA) == 201; }));

    // The window thread keeps waiting for messages the whole time, as a UI thread does.
    sink.PumpFor(400);
    const double used = ProcessCpuMs() - before;
    // A spinning thread would use about 400 ms; the idle cycles of all threads take a few.
    EXPECT_LT(used, 100.0);
    conn.client.CloseConnection();
}
