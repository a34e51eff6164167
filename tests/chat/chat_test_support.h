// Shared by the chat's window tests: the recording main window (the frame's stand-in, behind the
// frame hosts the tests give the chat's windows: it records what they send the frame and answers
// 0x7447 and 0x7477 from a table), a loopback listener that counts every connection made to it, and helpers around a
// chat view (awaits by bounded pumping, DOM reads in the isolated world, points of elements, real
// clicks and keys on the view's input widget).
#pragma once

#include "recording_hosts.h"
#include "web_test_util.h"

#include "app/frame_messages.h"
#include "chat/html_wnd.h"
#include "platform/ui/web/chat_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/web/chat_view_internal.h"
#include "session/room_records.h"

#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace chattest {

using webtest::Narrow;
using webtest::Wide;

// Generous: other programs build and test on the same machine.
constexpr int kWaitMs = 30000;

// ---- the recording main window ----------------------------------------------------------------
struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    VideoCallRecord call{};  // WM_VIDEO_CALL_ACCEPT: the record as it was during the call
    std::u16string text;     // WM_UI_AUTO_BAN: the nickname wParam pointed to
};

class RecordingMainWnd {
public:
    RecordingMainWnd()
    {
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASSW wc{};
            wc.lpfnWndProc = &Proc;
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = u"ChatTestMainFrame";
            RegisterClassW(&wc);
        }
        Current() = this;
        hwnd = CreateWindowExW(0, u"ChatTestMainFrame", u"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
        plat::ui::SetMainWindow(hwnd);
        hosts.SetWindow(hwnd);
    }
    ~RecordingMainWnd()
    {
        plat::ui::SetMainWindow(nullptr);
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        if (Current() == this) Current() = nullptr;
    }
    RecordingMainWnd(const RecordingMainWnd&) = delete;
    RecordingMainWnd& operator=(const RecordingMainWnd&) = delete;

    HWND hwnd = nullptr;
    // What the chat's windows are given as the frame's hosts.
    testsupport::RecordingHosts hosts;
    std::vector<Sent> sent;
    // Answers written through wParam for 0x7447 and 0x7477 (absent: the preset 0 stays).
    std::map<UINT, DWORD> answers;

    // The messages of the 0x74xx family received so far.
    std::vector<std::pair<UINT, LPARAM>> Messages() const
    {
        std::vector<std::pair<UINT, LPARAM>> out;
        for (const Sent& s : sent) out.emplace_back(s.message, s.lParam);
        return out;
    }

private:
    static RecordingMainWnd*& Current()
    {
        static RecordingMainWnd* current = nullptr;
        return current;
    }
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        RecordingMainWnd* self = Current();
        if (self && h == self->hwnd && m >= 0x7400 && m <= 0x74FF) {
            Sent s{m, w, l, {}, {}};
            if (m == WM_VIDEO_CALL_ACCEPT && l) std::memcpy(&s.call, reinterpret_cast<const void*>(l), sizeof s.call);
            if (m == WM_UI_AUTO_BAN && w) s.text = *reinterpret_cast<const std::u16string*>(w);
            if ((m == WM_PUBLIC_CHAT_FORBIDDEN || m == WM_UI_RIGHTS_7477) && w) {
                auto it = self->answers.find(m);
                if (it != self->answers.end()) *reinterpret_cast<DWORD*>(w) = it->second;
            }
            self->sent.push_back(s);
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    }
};

// ---- the loopback listener ------------------------------------------------------------------
// Accepts on 127.0.0.1 and counts every connection (HTTP or not); answers 404 to what it reads.
class LoopbackListener {
public:
    LoopbackListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 16) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~LoopbackListener()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return m_port; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int Connections() const { return m_connections.load(); }
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests;
    }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            ++m_connections;
            char buf[2048];
            pollfd q{c, POLLIN, 0};
            std::string first;
            if (::poll(&q, 1, 500) > 0) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n > 0) first.assign(buf, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_requests.push_back(first.substr(0, first.find('\r')));
            }
            const char reply[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
            ::close(c);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// ---- chat views ------------------------------------------------------------------------------
inline bool WaitIdle(const CHTMLWnd& view, int ms = kWaitMs)
{
    return plat::ui::PumpUntil([&] { return view.IsIdle() != FALSE; }, ms);
}

inline std::string Dom(HWND browser, const std::string& script)
{
    std::u16string out;
    EXPECT_TRUE(plat::ui::web::detail::ChatViewRunScriptSync(browser, Wide(script).c_str(), &out, kWaitMs)) << script;
    return Narrow(out);
}

inline int DivCount(HWND browser)
{
    return std::atoi(Dom(browser, "document.body.getElementsByTagName('div').length").c_str());
}

// The point a little inside the first box of the element the expression `element` gives
// (scrolled into view), in the view's input widget; (-1, -1) when there is none.
inline QPoint PointOf(HWND browser, const std::string& element)
{
    const std::string s =
        Dom(browser, "(function(){var e=" + element +
                         "; if(!e) return ''; e.scrollIntoView({block:'center'}); var "
                         "r=e.getClientRects()[0]; return "
                         "Math.round(r.left+Math.min(4,r.width/2))+','+Math.round(r.top+r.height/2);})()");
    const auto comma = s.find(',');
    if (comma == std::string::npos) return QPoint(-1, -1);
    return QPoint(std::atoi(s.c_str()), std::atoi(s.c_str() + comma + 1));
}

inline QWidget* Input(HWND browser) { return plat::ui::web::detail::ChatViewInputWidget(browser); }

inline void Click(HWND browser, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* w = Input(browser);
    ASSERT_NE(w, nullptr);
    QTest::mouseMove(w, p);
    QTest::mouseClick(w, button, {}, p);
}

// Lets what the page still has to report arrive: two round trips to the page, then a short
// bounded pump.
inline void Settle(HWND browser, int ms = 300)
{
    if (IsWindow(browser)) {
        std::u16string ignored;
        plat::ui::web::detail::ChatViewRunScriptSync(browser, u"1", &ignored, kWaitMs);
        plat::ui::web::detail::ChatViewRunScriptSync(browser, u"2", &ignored, kWaitMs);
    }
    plat::ui::PumpUntil([] { return false; }, ms);
}

// Runs `act` once a menu is up (the menu's modal loop runs meanwhile), polling from a Qt timer.
class WhenMenuOpens {
public:
    explicit WhenMenuOpens(std::function<void()> act) : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (plat::ui::OpenMenuWindows().empty()) return;
            m_timer.stop();
            m_ran = true;
            m_act();
        });
        m_timer.start();
    }
    bool Ran() const { return m_ran; }

private:
    std::function<void()> m_act;
    QTimer m_timer;
    bool m_ran = false;
};

inline void Key(Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); }

// Clears what the desktop stub recorded.
inline void ClearDesktopCalls() { std::ofstream(webtest::DesktopLog(), std::ios::trunc); }

// A visible top-level window that chat views go in.
struct Host {
    HWND hwnd = nullptr;
    explicit Host(int width = 640, int height = 480) { hwnd = LogParent(0, 0, width, height); }
    ~Host()
    {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
    }
    CWnd* Wnd() const { return CWnd::FromHandle(hwnd); }
};

}  // namespace chattest
