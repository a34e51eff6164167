// The room window's video tests' fixture: a real room window (offscreen, the generated skin and
// resource pack, a manual clock) made as the frame makes it but with recording hosts, so that the
// video calls and signals it sends are written down; members put into the room's record; a real
// media manager whose two media servers are one UDP socket of the test, which reads the 12-byte
// commands the manager sends (big-endian: type 2, code, a, b) byte for byte.
#pragma once

#include "room_window_fixture.h"

#include "../support/recording_hosts.h"
#include "media/manager/client_media_manager.h"
#include "platform/ui/msgbox.h"
#include "room/video_wnd_manager.h"
#include "room/wnd_video.h"
#include "session/room_records.h"
#include "skinui/skin_wnd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <functional>

namespace roomvideotest {

using namespace roomwindowtest;

// The codes of the media commands the tests look for.
constexpr std::uint16_t kCommandSubscribe = 2;
constexpr std::uint16_t kCommandUnsubscribe = 4;

// A media server that only listens: every command datagram that reached the socket so far.
class CommandListener {
public:
    struct Command {
        std::uint16_t code;
        std::uint32_t a, b;
    };
    CommandListener()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~CommandListener()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    CommandListener(const CommandListener&) = delete;
    CommandListener& operator=(const CommandListener&) = delete;
    std::uint16_t Port() const { return m_port; }

    // Reads what is waiting (never blocks) and answers every command read so far.
    const std::vector<Command>& Drain()
    {
        std::uint8_t b[2048];
        for (;;) {
            const ssize_t n = ::recv(m_fd, b, sizeof b, 0);
            if (n < 0) break;
            if (n != 12 || Be16(b) != 2) continue;
            m_commands.push_back(Command{Be16(b + 2), Be32(b + 4), Be32(b + 8)});
        }
        return m_commands;
    }
    // How many commands of `code` with `b` arrived so far.
    int Count(std::uint16_t code, std::uint32_t b)
    {
        int n = 0;
        for (const Command& c : Drain()) n += c.code == code && c.b == b;
        return n;
    }

private:
    static std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
    static std::uint32_t Be32(const std::uint8_t* p)
    {
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    }
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::vector<Command> m_commands;
};

// Recording hosts that can look at the world at the moment a signal is sent.
class SignalWatchingHosts : public testsupport::RecordingHosts {
public:
    void SendVideoCallSignal(DWORD targetId, DWORD extra, int actionCode) override
    {
        if (onSignal) onSignal(targetId, actionCode);
        RecordingHosts::SendVideoCallSignal(targetId, extra, actionCode);
    }
    std::function<void(DWORD, int)> onSignal;
};

class RoomVideoTest : public RoomWindowTest {
protected:
    static constexpr std::uint32_t kRoomId = 3001;
    static constexpr std::int32_t kOwnId = 1001;

    void SetUp() override
    {
        RoomWindowTest::SetUp();
        m_boxLog = m_dir / "boxes.log";
        ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
        ::setenv("ORMA_MSGBOX_LOG", m_boxLog.c_str(), 1);
    }
    void TearDown() override
    {
        m_window.reset();
        FreeMedia();
        ::unsetenv("ORMA_MSGBOX_SCRIPT");
        ::unsetenv("ORMA_MSGBOX_LOG");
        RoomWindowTest::TearDown();
    }

    // The frame (only the parent and the boxes' owner here) and the room window in it, as the
    // frame places it. `presetCount`, when not 0, is the manager's count before the window is made.
    CWndMainRoom* MakeRoom(int presetCount = 0)
    {
        m_frame = std::make_unique<RecordingFrame>();
        EXPECT_TRUE(m_frame->Create(128, 0x860B0000, nullptr));
        m_frame->ShowWindow(SW_SHOW);
        plat::ui::PumpMessages();
        m_room = std::make_unique<CClientRoomObject>(kRoomId, nullptr);
        m_room->name = u"大厅";
        m_room->flags = kRoomFlagFreeMic;
        CRefPtr<CUserObject> own(new CUserObject(kOwnId));
        own->nickname = Own()->nickname;
        own->level = Own()->level;
        m_room->AddUser(0, own);
        m_hosts.SetWindow(m_frame->GetSafeHwnd());
        m_window = std::make_unique<CWndMainRoom>(m_room.get(), kRoomId, &m_hosts, &m_hosts);
        if (presetCount) m_window->VideoManager().SetAllowedCount(presetCount);
        RECT client{};
        m_frame->GetClientRect(&client);
        const RECT place{client.left + 1, client.top + 3, client.right - 2, client.bottom - 1};
        if (!m_window->Create(nullptr, nullptr, kChildWindowStyle, place, m_frame.get(), CWndMainRoom::kControlId)) {
            ADD_FAILURE() << "room window not made";
            return nullptr;
        }
        plat::ui::PumpMessages();
        return m_window.get();
    }

    // The media manager of the open room, its servers the test's listener.
    CClientMediaManager* MakeMedia()
    {
        m_media = std::make_unique<CClientMediaManager>();
        m_media->SetOwnUserId(kOwnId);
        m_media->SetVideoServer("127.0.0.1", m_listener.Port());
        m_media->SetAudioServer("127.0.0.1", m_listener.Port());
        m_media->Start();
        m_media->StartThreads();
        m_hosts.mediaManager = m_media.get();
        return m_media.get();
    }

    // The media manager goes as the frame lets it go; its threads end on the process clock, which
    // a helper thread moves on meanwhile.
    void FreeMedia()
    {
        m_hosts.mediaManager = nullptr;
        if (!m_media) return;
        std::atomic<bool> done{false};
        std::thread ticker([&] {
            while (!done) {
                m_clock.Advance(5);
                std::this_thread::yield();
            }
        });
        m_media.reset();
        done = true;
        ticker.join();
    }

    // A member in the room's record with his status word.
    CRefPtr<CUserObject> Member(std::int32_t id, const std::u16string& nickname, std::uint32_t status = 0,
                                int level = 2)
    {
        CRefPtr<CUserObject> user(new CUserObject(id));
        user->nickname = nickname;
        user->level = level;
        EXPECT_EQ(m_room->AddUser(status, user), 0);
        return user;
    }
    void SetStatus(std::int32_t id, std::uint32_t status) { m_room->SetUserStatus(id, status); }

    CVideoWndManager& Manager() { return m_window->VideoManager(); }
    HWND SlotWindow(int slot) { return Handle(Manager().SlotAt(slot).window); }
    static HWND Handle(CWnd* window) { return window ? window->GetSafeHwnd() : nullptr; }
    // The window's place in the room window's client area.
    RECT PlaceOf(HWND window) { return InClient(m_window->GetSafeHwnd(), window); }
    static bool Floating(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0; }
    static std::u16string Title(HWND window)
    {
        HWND title = GetDlgItem(window, CWndVideo::kTitle);
        if (!title) return u"(no title control)";
        char16_t text[256] = {};
        GetWindowTextW(title, text, 256);
        return text;
    }

    // With ORMA_SCREENSHOT_DIR set, the frame as the screen shows it, saved there as <name>.png.
    void Screenshot(const char* name)
    {
        const char* dir = std::getenv("ORMA_SCREENSHOT_DIR");
        QWidget* w = m_frame ? plat::ui::WidgetForWindow(m_frame->GetSafeHwnd()) : nullptr;
        if (!dir || !w) return;
        plat::ui::PumpUntil([] { return false; }, 1500);  // the pages and the controls painted
        QPixmap picture = w->screen() ? w->screen()->grabWindow(w->winId()) : QPixmap();
        if (picture.isNull()) picture = w->grab();
        picture.save(QString::fromUtf8(dir) + "/" + name + ".png");
    }

    // The texts of the two panes (what the member reads).
    std::string PublicText() { return chattest::PaneBody(*m_window->ChatWindow()->GetPublicPane()).text; }
    std::string PrivateText() { return chattest::PaneBody(*m_window->ChatWindow()->GetPrivatePane()).text; }
    std::string PublicHtml() { return chattest::PaneBody(*m_window->ChatWindow()->GetPublicPane()).html; }
    std::string PrivateHtml() { return chattest::PaneBody(*m_window->ChatWindow()->GetPrivatePane()).html; }

    // The boxes shown so far: caption TAB text TAB buttons TAB answer.
    std::vector<std::string> Boxes() { return fs::exists(m_boxLog) ? Lines(m_boxLog) : std::vector<std::string>{}; }

    // A video-call answer as the session hands it over: the call's room at 40, the member who
    // answered at 48, the media type text at 52, the answer's action at 568.
    static VideoCallRecord Answer(std::uint32_t roomId, std::uint32_t callee, const char* mediaType,
                                  std::uint32_t action = 1)
    {
        VideoCallRecord r;
        std::memset(&r, 0, sizeof r);
        auto* bytes = reinterpret_cast<std::uint8_t*>(&r);
        std::memcpy(bytes + 40, &roomId, 4);
        const std::uint32_t caller = kOwnId;
        std::memcpy(bytes + 44, &caller, 4);
        std::memcpy(bytes + 48, &callee, 4);
        std::strncpy(reinterpret_cast<char*>(bytes + 52), mediaType, 512);
        std::memcpy(bytes + 568, &action, 4);
        return r;
    }

    // Waits (bounded) until the listener has `count` commands of `code` for `b`.
    bool WaitCommands(std::uint16_t code, std::uint32_t b, int count)
    {
        return plat::ui::PumpUntil([&] { return m_listener.Count(code, b) >= count; }, 5000);
    }

    fs::path m_boxLog;
    SignalWatchingHosts m_hosts;
    CommandListener m_listener;
    std::unique_ptr<CClientMediaManager> m_media;
    std::unique_ptr<CWndMainRoom> m_window;
};

}  // namespace roomvideotest
