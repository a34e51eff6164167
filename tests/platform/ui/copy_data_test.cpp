// The copy-data endpoint: what another process sends reaches the window as WM_COPYDATA on the
// window's thread, its data valid during the call; the name is one per run folder and user; a
// socket file left behind is replaced; an oversized or stalled message never reaches the window.
// The sender here is a thread (the second-process case runs in the frame's tests).
#include "ui_test_util.h"

#include "platform/base/sync.h"
#include "platform/ui/copy_data.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Received {
    ULONG_PTR type;
    std::string data;
    DWORD thread;
};
std::vector<Received> g_received;

LRESULT ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        g_received.push_back(
            {cds->dwData, std::string(static_cast<const char*>(cds->lpData), cds->cbData), GetCurrentThreadId()});
        return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class CopyData : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        char tmpl[] = "/tmp/orma_copydata_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        WNDCLASSW wc{};
        wc.lpfnWndProc = ReceiverProc;
        wc.lpszClassName = u"CopyDataReceiver";
        RegisterClassW(&wc);
        m_window =
            CreateWindowExW(0, u"CopyDataReceiver", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_window);
        g_received.clear();
    }
    void TearDown() override
    {
        DestroyWindow(m_window);
        ::unsetenv("XDG_RUNTIME_DIR");
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    // Sends from another thread while this one serves the window.
    bool Send(const std::string& folder, std::uint32_t user, ULONG_PTR type, const std::string& data)
    {
        std::atomic<bool> done{false};
        bool sent = false;
        std::thread sender([&] {
            sent = plat::ui::SendCopyData(folder, user, type, data.data(), static_cast<std::uint32_t>(data.size()));
            done = true;
        });
        plat::ui::PumpUntil([&] { return done.load(); }, 10000);
        sender.join();
        return sent;
    }

    std::string m_dir;
    HWND m_window = nullptr;
};

TEST_F(CopyData, AMessageReachesTheWindowOnItsThreadAndTheNameIsPerFolderAndUser)
{
    plat::ui::CopyDataEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(m_window, "/opt/client", 1001));
    EXPECT_EQ(endpoint.Path().rfind(m_dir + "/orma/", 0), 0u) << endpoint.Path();

    const std::string data("\xe9\x03\x00\x00link\0", 9);
    EXPECT_TRUE(Send("/opt/client", 1001, 0, data));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].type, 0u);
    EXPECT_EQ(g_received[0].data, data);
    EXPECT_EQ(g_received[0].thread, GetCurrentThreadId());
    EXPECT_TRUE(Send("/opt/client", 1001, 7, ""));
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[1].type, 7u);
    EXPECT_EQ(g_received[1].data, "");

    // Another member or another folder has no endpoint here.
    EXPECT_FALSE(Send("/opt/client", 1002, 0, data));
    EXPECT_FALSE(Send("/opt/other", 1001, 0, data));
    // The name is taken while the endpoint lives.
    plat::ui::CopyDataEndpoint second;
    EXPECT_FALSE(second.Open(m_window, "/opt/client", 1001));
    EXPECT_EQ(g_received.size(), 2u);

    // Closed: nothing listens, and the socket file is gone.
    const std::string path = endpoint.Path();
    endpoint.Close();
    struct stat st;
    EXPECT_NE(::stat(path.c_str(), &st), 0);
    EXPECT_FALSE(Send("/opt/client", 1001, 0, data));
}

TEST_F(CopyData, ASocketFileLeftBehindIsReplaced)
{
    const std::string path = plat::ui::CopyDataSocketPath("/opt/client", 1001);
    ASSERT_FALSE(path.empty());
    // A bound socket that nobody listens on, as an ended process leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    plat::ui::CopyDataEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(m_window, "/opt/client", 1001));
    EXPECT_TRUE(Send("/opt/client", 1001, 0, "x"));
    EXPECT_EQ(g_received.size(), 1u);
}

TEST_F(CopyData, OversizedAndStalledMessagesNeverReachTheWindow)
{
    plat::ui::CopyDataEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(m_window, "/opt/client", 1001));
    // The sender refuses too large a message itself; a raw one is dropped unread.
    const std::string big(plat::ui::kMaxCopyDataBytes + 1, 'a');
    EXPECT_FALSE(Send("/opt/client", 1001, 0, big));
    auto raw = [&](const std::string& bytes) {
        std::atomic<bool> done{false};
        std::thread writer([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, endpoint.Path().c_str(), endpoint.Path().size());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                ::shutdown(fd, SHUT_WR);
                char c;
                while (::recv(fd, &c, 1, 0) > 0) {
                }
            }
            ::close(fd);
            done = true;
        });
        plat::ui::PumpUntil([&] { return done.load(); }, 10000);
        writer.join();
    };
    raw(std::string("\0\0\0\0\xff\xff\xff\x7f", 8) + "data");  // a size far over the limit
    raw(std::string("\0\0\0\0\x10\0\0\0", 8) + "short");       // fewer bytes than its size
    raw(std::string("\0\0\0", 3));                             // not even a header
    EXPECT_TRUE(g_received.empty());
    // The endpoint still serves a good message afterwards.
    EXPECT_TRUE(Send("/opt/client", 1001, 0, "ok"));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].data, "ok");
}

}  // namespace
