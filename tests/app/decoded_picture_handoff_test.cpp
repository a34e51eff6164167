// The hand-off of decoded pictures from the video thread to the windows that show them: what is
// dropped, what arrives, that a window gone before dispatch loses nothing, and a video thread
// delivering while the UI thread makes and destroys the target windows (run under
// ThreadSanitizer too). No Qt: message windows of the message layer, pumped by hand.
#include "app/decoded_picture_handoff.h"
#include "app/room_connected.h"
#include "platform/base/sync.h"
#include "platform/msg/msg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr UINT kPictureMessage = WM_USER + 0x77;

struct Seen {
    DWORD userId;
    DWORD timestamp;
    std::vector<BYTE> data;
};

// A message window that keeps what it is handed, and frees each record as a video window does.
class Target {
public:
    Target()
    {
        m_hwnd = plat::CreateMessageWindow([this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == kPictureMessage) {
                std::unique_ptr<DecodedPictureRecord> r(reinterpret_cast<DecodedPictureRecord*>(l));
                seen.push_back({static_cast<DWORD>(w), r->timestamp, r->data});
            }
            return 0;
        });
    }
    ~Target()
    {
        if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
    }
    HWND hwnd() const { return m_hwnd; }
    std::vector<Seen> seen;

private:
    HWND m_hwnd = nullptr;
};

void Pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

std::unique_ptr<DecodedPicture> Picture(BYTE fill, DWORD length, DWORD timestamp)
{
    auto p = std::make_unique<DecodedPicture>();
    for (DWORD i = 0; i < length; ++i) p->data[i] = static_cast<BYTE>(fill + i);
    p->length = length;
    p->timestamp = timestamp;
    return p;
}

class HandoffTest : public ::testing::Test {
protected:
    void SetUp() override { g_bRoomConnected = 1; }
    void TearDown() override { g_bRoomConnected = 0; }
    CDecodedPictureHandoff handoff;
};

TEST_F(HandoffTest, PicturesAreDroppedUnlessTheRoomIsConnectedAndTheWindowReady)
{
    Target t;
    const auto pic = Picture(7, 100, 42);
    const void* key = &t;
    struct Case {
        const char* name;
        BOOL connected;
        bool registered;
        bool ready;
        bool posted;
    };
    const Case cases[] = {
        {"unknown window", 1, false, false, false},
        {"registered, not ready", 1, true, false, false},
        {"ready but the room not connected", 0, true, true, false},
        {"ready and connected", 1, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_bRoomConnected = c.connected;
        if (c.registered) handoff.Register(key, t.hwnd(), kPictureMessage);
        handoff.SetReady(key, c.ready);
        EXPECT_EQ(handoff.Deliver(9, pic.get(), key), c.posted);
        Pump();
        handoff.Unregister(key);
    }
    ASSERT_EQ(t.seen.size(), 1u);
    EXPECT_EQ(t.seen[0].userId, 9u);
    EXPECT_EQ(t.seen[0].timestamp, 42u);
    EXPECT_EQ(t.seen[0].data, std::vector<BYTE>(pic->data, pic->data + 100));
    // Neither an empty picture nor one longer than its buffer goes anywhere.
    g_bRoomConnected = 1;
    handoff.Register(key, t.hwnd(), kPictureMessage);
    handoff.SetReady(key, true);
    EXPECT_FALSE(handoff.Deliver(9, Picture(0, 0, 1).get(), key));
    auto bad = Picture(0, 10, 1);
    bad->length = bad->capacity + 1;
    EXPECT_FALSE(handoff.Deliver(9, bad.get(), key));
    EXPECT_FALSE(handoff.Deliver(9, nullptr, key));
}

TEST_F(HandoffTest, AtMostTwoCopiesWaitForOneWindow)
{
    Target t;
    handoff.Register(&t, t.hwnd(), kPictureMessage);
    handoff.SetReady(&t, true);
    const auto pic = Picture(1, 64, 5);
    EXPECT_TRUE(handoff.Deliver(1, pic.get(), &t));
    EXPECT_TRUE(handoff.Deliver(1, pic.get(), &t));
    EXPECT_FALSE(handoff.Deliver(1, pic.get(), &t));  // the UI thread is behind: dropped
    Pump();
    EXPECT_EQ(t.seen.size(), 2u);
    EXPECT_TRUE(handoff.Deliver(1, pic.get(), &t));  // handled ones free their places
}

TEST_F(HandoffTest, AWindowGoneBeforeDispatchLeavesItsCopiesToTheMessageLayer)
{
    auto t = std::make_unique<Target>();
    handoff.Register(t.get(), t->hwnd(), kPictureMessage);
    handoff.SetReady(t.get(), true);
    const auto pic = Picture(3, 32, 8);
    ASSERT_TRUE(handoff.Deliver(2, pic.get(), t.get()));
    ASSERT_TRUE(handoff.Deliver(2, pic.get(), t.get()));
    const std::size_t freedBefore = plat::FreedOwnedRecords();
    // The window goes without leaving the table first: the posts already made are freed.
    DestroyWindow(t->hwnd());
    EXPECT_EQ(plat::FreedOwnedRecords() - freedBefore, 2u);
    // A post to the gone window is refused (and its copy freed: LeakSanitizer watches).
    EXPECT_FALSE(handoff.Deliver(2, pic.get(), t.get()));
    handoff.Unregister(t.get());
}

TEST_F(HandoffTest, TheVideoThreadDeliversWhileTheUiThreadDestroysTheTargets)
{
    std::atomic<const void*> current{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<int> tries{0};
    const auto pic = Picture(5, 4096, 1);
    // The video thread: delivers to whatever window the stream is attached to, never waiting.
    std::thread video([&] {
        while (!stop.load()) {
            handoff.Deliver(4, pic.get(), current.load());
            tries.fetch_add(1);
        }
    });
    int handled = 0;
    for (int round = 0; round < 300; ++round) {
        auto t = std::make_unique<Target>();
        handoff.Register(t.get(), t->hwnd(), kPictureMessage);
        handoff.SetReady(t.get(), true);
        current = t.get();
        const int start = tries.load();
        while (tries.load() < start + 3) std::this_thread::yield();
        if (round % 2) Pump();  // some windows see their pictures, the others go with them queued
        handled += static_cast<int>(t->seen.size());
        // The window leaves the table before it goes, as a video window does.
        handoff.Unregister(t.get());
        current = nullptr;
        t.reset();
    }
    stop = true;
    video.join();
    Pump();
    EXPECT_GT(handoff.Posted(), 0u);
    EXPECT_GT(handled, 0);
}

}  // namespace
