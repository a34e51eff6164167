// The send-control thread, driven by a manual clock: gathering, the gap after an incomplete send,
// the idle sleep, and the queue bounds. Sends go to a fake WSASend that records every call.
#include "foundation/socket/nk_sendcontrol.h"
#include "platform/base/clock.h"
#include "platform/base/sync.h"
#include "socket_test_util.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <thread>

using namespace sockettest;

namespace {

// AcceptAll and AcceptSome make SendGather return 0 with a byte count, while the other three set a
// socket error and return SOCKET_ERROR. The tests expect WouldBlock and NoBuffers to be retried
// after the gap like a partial send, and HardError to put the handler in state 3.
enum class Reply { AcceptAll, AcceptSome, WouldBlock, NoBuffers, HardError };

// One record per SendGather call, failed ones included. `lengths` is what was offered and `bytes`
// only what the fake accepted, so joining `bytes` over successive calls gives the stream a peer
// would have seen. With 3000 bytes offered and a limit of 1000, `lengths` adds up to 3000 and
// `bytes` holds 1000.
struct SendCall {
    std::vector<std::size_t> lengths;
    Bytes bytes;
    // The shared g_clockMs64 at the time of the call. Equal values in two calls show that the
    // worker went from one to the other without waiting for the manual clock.
    std::uint64_t clock;
};

// Replaces the socket write with a scripted answer and a record of the call. The worker thread
// runs SendGather while the test thread reads the results, so `calls` is guarded by `mu` and the
// settings and counters are atomics.
class FakeSendHandler : public NK_SendControlHandler {
public:
    explicit FakeSendHandler(NK_Socket_SendControl_HandlerManager* m) : manager(m) { }
    // Detaching has to happen in this class's destructor. Once its body ends, `mu` and `calls` are
    // destroyed and SendGather no longer resolves to this override, so the worker must have let go
    // by then.
    ~FakeSendHandler() override { DetachFromRuntime(); }
    // Without a manager this reports success but registers nowhere, so no worker ever empties the
    // queue. The queue-bound and closing tests rely on that.
    int OnRegister() override { return manager ? RegisterWithManager(manager) : 0; }

    // Returns a copy, so a test can look through it while the worker goes on appending.
    std::vector<SendCall> Calls()
    {
        std::lock_guard<std::mutex> hold(mu);
        return calls;
    }
    std::size_t CallCount()
    {
        std::lock_guard<std::mutex> hold(mu);
        return calls.size();
    }
    // The runner is not involved here: requests to unregister are counted instead.
    void RequestUnregister() override { ++unregisterRequests; }
    std::atomic<Reply> reply{Reply::AcceptAll};
    // Used by AcceptSome only. It limits the whole call, not each buffer, and is set before
    // anything is queued.
    std::atomic<std::uint32_t> acceptLimit{0};
    std::atomic<int> unregisterRequests{0};

protected:
    int SendGather(const iovec* d, int count, std::uint32_t* sent) override
    {
        SendCall c;
        std::uint32_t total = 0;
        // Flattens the gather list into one run of bytes, keeping the length of each buffer so
        // that tests can check how messages were grouped.
        for (int i = 0; i < count; ++i) {
            c.lengths.push_back(d[i].iov_len);
            auto* p = static_cast<const std::uint8_t*>(d[i].iov_base);
            c.bytes.insert(c.bytes.end(), p, p + d[i].iov_len);
            total += static_cast<std::uint32_t>(d[i].iov_len);
        }
        c.clock = g_clockMs64.load();
        // Read once, so the recorded bytes and the returned result follow the same reply even if
        // the test changes it meanwhile.
        Reply r = reply.load();
        {
            std::lock_guard<std::mutex> hold(mu);
            // Cuts the record to the same count that is reported through `sent` below. With 300
            // bytes offered and a limit of 150 both say 150; a limit above the total changes
            // nothing, because of the min.
            if (r == Reply::AcceptSome) c.bytes.resize(std::min<std::size_t>(c.bytes.size(), acceptLimit));
            // A failed call took no bytes, but it is still recorded, so CallCount counts attempts
            // and not successes.
            if (r != Reply::AcceptAll && r != Reply::AcceptSome) c.bytes.clear();
            calls.push_back(c);
        }
        switch (r) {
        case Reply::AcceptAll: *sent = total; return 0;
        case Reply::AcceptSome: *sent = std::min(total, acceptLimit.load()); return 0;
        case Reply::WouldBlock: WSASetLastError(WSAEWOULDBLOCK); return SOCKET_ERROR;
        case Reply::NoBuffers: WSASetLastError(WSAENOBUFS); return SOCKET_ERROR;
        case Reply::HardError: WSASetLastError(WSAECONNRESET); return SOCKET_ERROR;
        }
        return SOCKET_ERROR;
    }

private:
    NK_Socket_SendControl_HandlerManager* manager;
    std::mutex mu;
    std::vector<SendCall> calls;
};

// `n` is the size of the whole frame, length field included, which is why tests pass the same
// number to SendData.
Bytes Msg(std::size_t n, std::uint8_t seed) { return Frame(n, seed); }

// A manager whose one worker is parked in its idle sleep on the manual clock.
struct ClockedSetup {
    // The order of these members matters. The manual clock is in place before the manager's worker
    // exists, and since members are destroyed in reverse, the handler goes before the source and
    // manager it points to, and the clock goes last.
    plat::ManualClock clock;
    plat::ScopedClock scoped{clock};
    NK_Socket_SendControl_HandlerManager manager;
    NK_Socket_Source source;
    int sv[2] = {-1, -1};
    FakeSendHandler handler{&manager};

    explicit ClockedSetup(std::uint32_t openIdleLimitMs = 0)
    {
        source.m_maxMessage = 16384;
        socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
        // One worker, at most 8 buffers and 4096 bytes per send, a 150 ms gap after an incomplete
        // send and a 50 ms idle rest. An open idle limit of 0 means none.
        manager.Init(8, 1, 4096, openIdleLimitMs, 150, 50, 0);
        WaitFor([&] { return manager.PassCount() >= 1; });
        // The handler takes sv[0]; the destructor below closes only the peer end, sv[1]. No runner
        // is given, as RequestUnregister is overridden to count.
        handler.Open(sv[0], &source, nullptr);
    }
    ~ClockedSetup()
    {
        handler.DetachFromRuntime();
        // Wake the worker so Stop does not wait on the manual clock.
        manager.Stop();
        if (sv[1] >= 0) ::close(sv[1]);
    }
    // Advances the clock and waits for the worker to finish a pass after it.
    bool Step(std::uint64_t ms)
    {
        // Must be read before the clock moves. Read afterwards, it could already include the pass
        // that the move caused, and the wait below would then need another one.
        const std::uint64_t before = manager.PassCount();
        // The worker must be in its timed rest before the clock moves, or it would start its
        // rest after the move and wait a whole period more.
        if (!WaitFor([] { return plat::TimedWaitCount() > 0; })) return false;
        clock.Advance(ms);
        // True means that a pass was counted after the move. Tests that need a certain effect,
        // such as a recorded call, wait for that separately.
        return WaitFor([&] { return manager.PassCount() > before; });
    }
};

}  // namespace

// The worker is parked while the three messages are queued, so its next pass finds them together
// and sends 60 bytes as three buffers in a single call.
TEST(SendControl, QueuedMessagesLeaveInOneGatherInOrder)
{
    ClockedSetup s;
    Bytes a = Msg(10, 1), b = Msg(20, 2), c = Msg(30, 3);
    ASSERT_EQ(0, s.handler.SendData(a.data(), 10));
    ASSERT_EQ(0, s.handler.SendData(b.data(), 20));
    ASSERT_EQ(0, s.handler.SendData(c.data(), 30));
    EXPECT_EQ(0u, s.handler.CallCount()) << "nothing leaves before the thread's next pass";
    ASSERT_TRUE(s.Step(50));
    ASSERT_TRUE(WaitFor([&] { return s.handler.CallCount() >= 1; }));
    auto calls = s.handler.Calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ((std::vector<std::size_t>{10, 20, 30}), calls[0].lengths);
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    EXPECT_EQ(all, calls[0].bytes);
}

TEST(SendControl, AtMostEightBuffersPerStep)
{
    ClockedSetup s;
    // Ten messages of 4 bytes are only 40 bytes, far below the 4096 limit, so the buffer count
    // alone splits them into 8 and 2.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(0, s.handler.SendData(Msg(4, static_cast<std::uint8_t>(i)).data(), 4));
    ASSERT_TRUE(s.Step(50));
    ASSERT_TRUE(WaitFor([&] { return s.handler.CallCount() >= 2; }));
    auto calls = s.handler.Calls();
    EXPECT_EQ(8u, calls[0].lengths.size());
    EXPECT_EQ(2u, calls[1].lengths.size());
    EXPECT_EQ(calls[0].clock, calls[1].clock) << "a completed step goes on without sleeping";
}

TEST(SendControl, LargeMessageLeavesIn4096ByteStepsWithoutWaiting)
{
    ClockedSetup s;
    // 5000 bytes exceed one step, so a single message is split into 4096 and 904. The split must
    // not count as an incomplete send, or the rest would wait for the gap.
    Bytes big = Msg(5000, 9);
    ASSERT_EQ(0, s.handler.SendData(big.data(), 5000));
    ASSERT_TRUE(s.Step(50));
    // No further clock movement: the second step must follow the first without the 50 ms sleep.
    ASSERT_TRUE(WaitFor([&] { return s.handler.CallCount() >= 2; }));
    auto calls = s.handler.Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ((std::vector<std::size_t>{4096}), calls[0].lengths);
    EXPECT_EQ((std::vector<std::size_t>{904}), calls[1].lengths);
    EXPECT_EQ(calls[0].clock, calls[1].clock);
    Bytes joined = calls[0].bytes;
    joined.insert(joined.end(), calls[1].bytes.begin(), calls[1].bytes.end());
    EXPECT_EQ(big, joined);
    // Idle afterwards: passes happen only as the clock moves. The worker spins a bounded number
    // of passes after work first, which a slow (sanitized, loaded) run can still be inside.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::uint64_t passes = s.manager.PassCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The one extra pass allows for a pass that was under way when the count was read.
    EXPECT_LE(s.manager.PassCount(), passes + 1) << "an idle worker sleeps";
}

// The worker passes every 50 ms and retries only when more than 150 ms have gone by since the
// incomplete send. Passes at 50, 100 and 150 ms must therefore leave the handler alone, and the
// one at 200 ms sends.
TEST(SendControl, IncompleteSendWaitsAtLeastTheGap)
{
    struct Case {
        const char* name;
        Reply reply;
    } cases[] = {
        {"partial send", Reply::AcceptSome}, {"would block", Reply::WouldBlock}, {"no buffers", Reply::NoBuffers}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedSetup s;
        s.handler.reply = c.reply;
        s.handler.acceptLimit = 1000;
        Bytes m = Msg(3000, 4);
        ASSERT_EQ(0, s.handler.SendData(m.data(), 3000));
        ASSERT_TRUE(s.Step(50));
        ASSERT_TRUE(WaitFor([&] { return s.handler.CallCount() == 1; }));
        const std::uint64_t t0 = s.handler.Calls()[0].clock;
        EXPECT_EQ(t0, s.handler.PartialSendTime());
        // The socket would take everything from here on, so only the gap can hold the retry back.
        s.handler.reply = Reply::AcceptAll;
        // 50, 100, 150 ms after: still inside the gap.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(s.Step(50));
            EXPECT_EQ(1u, s.handler.CallCount()) << "retried " << (i + 1) * 50 << " ms later";
        }
        ASSERT_TRUE(s.Step(50));
        ASSERT_TRUE(WaitFor([&] { return s.handler.CallCount() == 2; }));
        auto calls = s.handler.Calls();
        EXPECT_GT(calls[1].clock - t0, 150u);
        // In the partial case the calls carry 1000 and then 2000 bytes. In the two error cases the
        // first record is empty, so the second must carry all 3000.
        Bytes joined = calls[0].bytes;
        joined.insert(joined.end(), calls[1].bytes.begin(), calls[1].bytes.end());
        EXPECT_EQ(m, joined) << "nothing lost or repeated";
        // A completed send resets the time to 0, which stands for no gap pending.
        EXPECT_EQ(0u, s.handler.PartialSendTime());
    }
}

TEST(SendControl, IdleThreadRestsFiftyMillisecondsAndRefreshesTheClocks)
{
    ClockedSetup s;
    // Compares the cached clocks with what the clock functions return now. They differ as soon as
    // the manual clock moves and agree again after the next pass.
    auto clocksAreCurrent = [] {
        return g_clockMs64.load() == static_cast<std::uint32_t>(timeGetTime()) &&
               g_timeNow.load() == static_cast<std::uint32_t>(plat_time(nullptr));
    };
    EXPECT_TRUE(clocksAreCurrent());
    const std::uint64_t passes = s.manager.PassCount();
    // The rest must have begun before the clock moves. Otherwise the 49 ms would not count towards
    // it and the last millisecond would not end it.
    ASSERT_TRUE(WaitFor([] { return plat::TimedWaitCount() > 0; }));
    s.clock.Advance(49);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(passes, s.manager.PassCount()) << "woke before 50 ms";
    EXPECT_FALSE(clocksAreCurrent());
    s.clock.Advance(1);
    ASSERT_TRUE(WaitFor([&] { return s.manager.PassCount() > passes; }));
    EXPECT_TRUE(clocksAreCurrent()) << "every pass reads the clocks once for all handlers";
}

TEST(SendControl, IdleLimitsAndFailedSendsAskTheRunnerToUnregister)
{
    {
        SCOPED_TRACE("the system's settings: no idle limit");
        ClockedSetup s;
        ASSERT_TRUE(s.Step(50));
        // Far longer than any limit used in this test, and still no request: the handler stays in
        // state 1, open.
        ASSERT_TRUE(s.Step(100000));
        EXPECT_EQ(0, s.handler.unregisterRequests.load());
        EXPECT_EQ(1, s.handler.ControlState());
    }
    {
        SCOPED_TRACE("open idle limit 100 ms");
        ClockedSetup s(100);
        ASSERT_TRUE(s.Step(50));
        ASSERT_TRUE(s.Step(50));
        EXPECT_EQ(0, s.handler.unregisterRequests.load()) << "100 ms idle does not exceed the limit";
        // Idle time is now 150 ms, the first pass at which it is above 100. The check allows for
        // more than one request.
        ASSERT_TRUE(s.Step(50));
        EXPECT_GE(s.handler.unregisterRequests.load(), 1);
    }
    {
        SCOPED_TRACE("closing, with no closing limit");
        ClockedSetup s;
        // State 2 is closing. With nothing queued, the next pass moves it to 255 and asks exactly
        // once.
        s.handler.SetControlState(2);
        ASSERT_TRUE(s.Step(50));
        EXPECT_EQ(255, s.handler.ControlState());
        EXPECT_EQ(1, s.handler.unregisterRequests.load());
    }
    {
        SCOPED_TRACE("a failed send");
        ClockedSetup s;
        // Queued first, so that the check for no calls below means something: there is data to
        // send, and state 3 alone keeps it back.
        ASSERT_EQ(0, s.handler.SendData(Msg(10, 1).data(), 10));
        s.handler.SetControlState(3);
        ASSERT_TRUE(s.Step(50));
        EXPECT_GE(s.handler.unregisterRequests.load(), 1);
        EXPECT_EQ(0u, s.handler.CallCount()) << "a failed handler is not written to";
    }
}

TEST(SendControl, ReceivePathDeciphersOrRefuses)
{
    // Records what gets through OnMessage. The test calls OnMessage directly on its own thread, so
    // no runner, manager or lock is needed.
    class Receiver : public NK_SendControlHandler {
    public:
        int Deliver(const std::uint8_t* m, int n) override
        {
            delivered.emplace_back(m, m + n);
            return 0;
        }
        std::vector<Bytes> delivered;
    };
    const std::uint8_t key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                  0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    NK_Socket_Source source;
    source.m_maxMessage = 16384;
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    Receiver r;
    ASSERT_EQ(0, r.Open(sv[0], &source, nullptr));
    const Bytes msg = Msg(40, 3);
    const Bytes enciphered = EncipheredFrame(key, msg);  // by OpenSSL

    EXPECT_EQ(0, r.OnMessage(msg.data(), static_cast<int>(msg.size())));
    ASSERT_EQ(1u, r.delivered.size());
    EXPECT_EQ(msg, r.delivered[0]) << "plain: the frame unchanged";

    r.SetOption(2);  // deciphering on, but no key
    // With deciphering on and no key the frame is refused, not passed on as it came.
    EXPECT_EQ(-1, r.OnMessage(enciphered.data(), static_cast<int>(enciphered.size())));

    ASSERT_EQ(0, r.SetCipherKey(key, key));
    EXPECT_EQ(0, r.OnMessage(enciphered.data(), static_cast<int>(enciphered.size())));
    ASSERT_EQ(2u, r.delivered.size());
    EXPECT_EQ(msg, r.delivered[1]) << "the message without the frame's length field or padding";

    const Bytes emptyMessage = EncipheredFrame(key, Bytes{});  // deciphers to 0 bytes
    EXPECT_EQ(3u, emptyMessage.size());
    EXPECT_EQ(-1, r.OnMessage(emptyMessage.data(), 3));
    // Only the two-byte length field, whose value 2 counts itself, so there is nothing to
    // decipher.
    const Bytes noBody{2, 0};
    EXPECT_EQ(-1, r.OnMessage(noBody.data(), 2));
    // Still the two earlier messages: none of the refused frames reached Deliver.
    EXPECT_EQ(2u, r.delivered.size());
    ::close(sv[1]);
}

TEST(SendControl, HardErrorMarksTheHandlerFailed)
{
    ClockedSetup s;
    s.handler.reply = Reply::HardError;
    ASSERT_EQ(0, s.handler.SendData(Msg(10, 1).data(), 10));
    ASSERT_TRUE(s.Step(50));
    ASSERT_TRUE(WaitFor([&] { return s.handler.ControlState() == 3; }));
    // Closed (as the runner would): the worker drops it and empties its queues.
    s.handler.Close();
    ASSERT_TRUE(s.Step(50));
    ASSERT_TRUE(WaitFor([&] { return s.manager.HandlerCount() == 0; }));
    EXPECT_EQ(0u, s.handler.QueuedCount());
}

TEST(SendControl, TicketsTellWhichMessagesLeftWhole)
{
    // Three messages of 100 bytes in one step; `written` is the index of the last that left whole
    // (-1: none), and a close drops the rest for good.
    struct Case {
        const char* name;
        Reply reply;
        std::uint32_t accepted;
        int written;
    } cases[] = {
        {"all accepted", Reply::AcceptAll, 0, 2},
        {"the first and part of the second", Reply::AcceptSome, 150, 0},
        {"all but the last byte", Reply::AcceptSome, 299, 1},
        {"part of the first", Reply::AcceptSome, 50, -1},
        {"would block", Reply::WouldBlock, 0, -1},
        {"hard error", Reply::HardError, 0, -1},
    };
    // The accepted count is set against message ends at 100, 200 and 300 bytes. 150 covers only
    // the first message, so `written` is 0; 299 covers two, so it is 1; 50 covers none, so it is
    // -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedSetup s;
        s.handler.reply = c.reply;
        s.handler.acceptLimit = c.accepted;
        std::uint64_t tickets[3] = {};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(0, s.handler.SendData(Msg(100, static_cast<std::uint8_t>(i)).data(), 100, &tickets[i]));
            if (i > 0) {
                EXPECT_GT(tickets[i], tickets[i - 1]);
            }
        }
        // An arbitrary start value, there to show that a refused SendData leaves the caller's
        // variable untouched.
        std::uint64_t refused = 99;
        Bytes m = Msg(100, 9);
        ASSERT_EQ(NK_SEND_BAD_SIZE, s.handler.SendData(m.data(), 0, &refused));
        EXPECT_EQ(99u, refused) << "a refused message gets no ticket";
        ASSERT_TRUE(s.Step(50));
        ASSERT_TRUE(WaitFor([&] { return s.handler.CallCount() == 1; }));
        // WrittenThrough stays 0 when no message has left whole, so 0 cannot be a ticket of a
        // written message.
        const std::uint64_t written = c.written < 0 ? 0 : tickets[c.written];
        EXPECT_EQ(written, s.handler.WrittenThrough());

        // The connection closes before the rest is written (as the runner closes it): it never
        // leaves, whatever the socket would take now.
        s.handler.Close();
        s.handler.reply = Reply::AcceptAll;
        // Each step is longer than the 150 ms gap, so a remainder that had survived the close
        // would be sent here and raise the call count.
        ASSERT_TRUE(s.Step(200));
        ASSERT_TRUE(s.Step(200));
        EXPECT_EQ(1u, s.handler.CallCount());
        EXPECT_EQ(written, s.handler.WrittenThrough());

        // The next connection's messages take later tickets and count once written.
        int sv[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
        ASSERT_EQ(0, s.handler.Open(sv[0], &s.source, nullptr));
        std::uint64_t next = 0;
        ASSERT_EQ(0, s.handler.SendData(m.data(), 100, &next));
        // Tickets go on rising across connections. If they started over, the old WrittenThrough
        // value could pass for the delivery of a message on the new connection.
        EXPECT_GT(next, tickets[2]);
        ASSERT_TRUE(s.Step(50));
        EXPECT_TRUE(WaitFor([&] { return s.handler.WrittenThrough() == next; }));
        EXPECT_EQ(m, s.handler.Calls().back().bytes);
        s.handler.DetachFromRuntime();
        ::close(sv[1]);
    }
}

TEST(SendControl, QueueIsBounded)
{
    NK_Socket_Source source;
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    FakeSendHandler h(nullptr);  // never served: the queue only fills
    ASSERT_EQ(0, h.Open(sv[0], &source, nullptr));
    Bytes m = Msg(4, 1);
    // Small messages fill the list by count. Exactly kListLimit are taken, the next one is
    // refused, and the count afterwards shows that the refused one was not queued.
    for (std::uint32_t i = 0; i < NK_SendControlHandler::kListLimit; ++i) ASSERT_EQ(0, h.SendData(m.data(), 4)) << i;
    EXPECT_EQ(NK_SEND_QUEUE_FULL, h.SendData(m.data(), 4));
    EXPECT_EQ(NK_SendControlHandler::kListLimit, h.QueuedCount());
    ::close(sv[1]);
}

TEST(SendControl, ClosedHandlerTakesNothingAndForgetsItsCipher)
{
    NK_Socket_Source source;
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    FakeSendHandler h(nullptr);
    Bytes m = Msg(4, 1);
    EXPECT_EQ(NK_SEND_REFUSED, h.SendData(m.data(), 4)) << "never opened";
    ASSERT_EQ(0, h.Open(sv[0], &source, nullptr));
    const std::uint8_t key[16] = {1};
    ASSERT_EQ(0, h.SetCipherKey(key, key));
    ASSERT_EQ(0, h.SendData(m.data(), 4));
    // Close returns -1 the first time as well as the second, so its result does not tell whether
    // the handler was open.
    EXPECT_EQ(-1, h.Close());
    EXPECT_EQ(0, h.GetOption());
    EXPECT_EQ(NK_SEND_REFUSED, h.SendData(m.data(), 4));
    EXPECT_EQ(-1, h.Close()) << "closing twice";
    // Reopening starts with empty queues in the clear.
    int sv2[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv2));
    ASSERT_EQ(0, h.Open(sv2[0], &source, nullptr));
    // The message queued before the close was never sent, and it must not turn up on the new
    // connection.
    EXPECT_EQ(0u, h.QueuedCount());
    EXPECT_EQ(0, h.GetOption());
    ::close(sv[1]);
    ::close(sv2[1]);
}

TEST(SendControl, HandlersDestroyedWhileTheWorkerRunsAreNeverTouchedAgain)
{
    // Real clock: the worker keeps passing while handlers come and go.
    NK_Socket_SendControl_HandlerManager manager;
    // A 1 ms rest keeps the worker passing often, so that deletions fall at many different points
    // of its pass.
    manager.Init(8, 1, 4096, 0, 150, 1, 0);
    NK_Socket_Source source;
    source.m_maxMessage = 16384;
    for (int i = 0; i < 200; ++i) {
        int sv[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
        auto* h = new FakeSendHandler(&manager);
        ASSERT_EQ(0, h->Open(sv[0], &source, nullptr));
        for (int k = 0; k < 5; ++k) h->SendData(Msg(100, 1).data(), 100);
        // The pause in every third round gives the worker time to start on the queue; in the
        // others the handler is usually deleted with messages still waiting.
        if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        delete h;
        ::close(sv[1]);
    }
    // Checked without waiting: a handler must be out of the manager by the time its destructor
    // returns.
    EXPECT_EQ(0, manager.HandlerCount());
    manager.Stop();
}

TEST(SendControl, RealSocketCarriesQueuedBytes)
{
    NK_Socket_SendControl_HandlerManager manager;
    manager.Init(8, 1, 4096, 0, 150, 50, 0);
    NK_Socket_Source source;
    source.m_maxMessage = 16384;
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    // Keeps the base class's SendGather, so here the bytes go through an actual socket.
    class Real : public NK_SendControlHandler {
    public:
        explicit Real(NK_Socket_SendControl_HandlerManager* m) : m_(m) { }
        ~Real() override { DetachFromRuntime(); }
        int OnRegister() override { return RegisterWithManager(m_); }
        NK_Socket_SendControl_HandlerManager* m_;
    } h(&manager);
    ASSERT_EQ(0, h.Open(sv[0], &source, nullptr));
    Bytes all;
    for (int i = 0; i < 20; ++i) {
        Bytes m = Msg(700 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(i));
        // `m` ends with each turn of the loop while its bytes are compared at the end, so SendData
        // must have taken them before it returns.
        ASSERT_EQ(0, h.SendData(m.data(), static_cast<std::uint32_t>(m.size())));
        all.insert(all.end(), m.begin(), m.end());
    }
    Bytes got(all.size());
    // The sizes run from 700 to 719, 14190 bytes in all. At 4096 per step that takes at least four
    // sends, with messages cut across them, and the peer must still read one unbroken stream.
    ASSERT_TRUE(RecvExact(sv[1], got.data(), got.size()));
    EXPECT_EQ(all, got);
    h.DetachFromRuntime();
    manager.Stop();
    ::close(sv[1]);
}
