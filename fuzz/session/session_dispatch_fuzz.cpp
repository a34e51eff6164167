// Feeds arbitrary messages to CClientApplication::OnNetMessage. The first input byte picks the
// delivering connection (login, room, neither) and the room session's state (bits 0-4); the rest
// is the message as the window task would deliver it. With bit 5 set the input is a table pick
// instead: the next byte chooses a received type of the dispatcher's table and the bytes after it
// are the body, made at least as long as that type's minimum, so every handler is reached from
// the first seconds on rather than only once random bytes happen to spell a long enough message
// of its type. A receiving window takes every posted message and frees the records as the login
// window and the main frame do, so nothing may leak. A room is entered before the first input, so
// the room handlers run against a live room record.
#include "platform/msg/msg.h"
#include "session/client_application.h"
#include "session/dispatch.h"
#include "session/session_messages.h"
#include "session/user_manager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

LRESULT Receive(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NET_CONNECT_RESULT:
        if (wParam != 0) delete[] reinterpret_cast<char16_t*>(lParam);
        break;
    case WM_LOGIN_REPLY: delete[] reinterpret_cast<char16_t*>(wParam); break;
    default: FreeSessionRecord(message, wParam, lParam); break;
    }
    return 0;
}

struct Harness;
Harness* g_harness = nullptr;

// libFuzzer ends a clean run with exit(0). The socket runtime's threads never stop (as in the
// program), and static destruction would pull the process clock and the thread queues from under
// them; by then this thread's own queue is gone too, so nothing can be waited for any more. The
// run is over, so the process ends here without static destruction (crashes and leaks of inputs
// are reported by libFuzzer before it gets here).
void StopHarness();

struct Harness {
    CClientApplication app;
    HWND receiver = nullptr;
    Harness()
    {
        app.Init();
        receiver = plat::CreateMessageWindow(Receive);
        app.SetReceiverWindow(receiver);
        if (CUserObject* own = app.OwnUser()) {
            own->password = "pw";
            own->userid = 1001;
        }
        // A room in place, with the own member and two others, so every room handler has a
        // record to work on.
        app.RoomSession().state = 4;
        Feed(0x1011, EnterBody());
        Feed(0x1019, PageBody());
        Drain();
    }
    void Feed(std::uint16_t type, const std::vector<std::uint8_t>& body)
    {
        std::vector<std::uint8_t> m(8 + body.size(), 0);
        m[0] = static_cast<std::uint8_t>(m.size());
        m[1] = static_cast<std::uint8_t>(m.size() >> 8);
        m[2] = static_cast<std::uint8_t>(type);
        m[3] = static_cast<std::uint8_t>(type >> 8);
        std::copy(body.begin(), body.end(), m.begin() + 8);
        app.OnNetMessage(nullptr, m.data(), static_cast<int>(m.size()));
    }
    static void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    static std::vector<std::uint8_t> EnterBody()
    {
        std::vector<std::uint8_t> b(3896, 0);
        Put(b, 8, 3001);
        return b;
    }
    static std::vector<std::uint8_t> PageBody()
    {
        std::vector<std::uint8_t> b(3372, 0);
        Put(b, 8, 3);
        Put(b, 12, 1001);
        Put(b, 12 + 80, 2001);
        Put(b, 12 + 80 + 8, 1);
        Put(b, 12 + 160, 2002);
        return b;
    }
    static void Drain()
    {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
};

void StopHarness()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Harness* h = [] {
        g_harness = new Harness;
        std::atexit(StopHarness);
        return g_harness;
    }();
    if (size < 1) return 0;
    static const std::uint32_t kStates[] = {0, 1, 2, 4, 5, 4, 4, 4};
    const std::uint8_t selector = data[0];
    const COrmaTcpClient* from = (selector & 3) == 0   ? h->app.LoginConnection()
                                 : (selector & 3) == 1 ? h->app.RoomConnection()
                                                       : nullptr;
    h->app.RoomSession().state = kStates[(selector >> 2) & 7];
    // A copy of exactly the given size, so a read past the message is caught.
    std::vector<std::uint8_t> message(data + 1, data + size);
    if ((selector & 0x20) && size >= 2) {
        int count = 0;
        const DispatchEntry* entries = DispatchEntries(&count);
        const DispatchEntry& entry = entries[data[1] % count];
        std::vector<std::uint8_t> body(data + 2, data + size);
        if (body.size() < entry.minBody) body.resize(entry.minBody, 0);
        // Built at its final size, so its capacity ends where the message does.
        std::vector<std::uint8_t> framed(8 + body.size(), 0);
        framed[0] = static_cast<std::uint8_t>(framed.size() & 0xFF);
        framed[1] = static_cast<std::uint8_t>((framed.size() >> 8) & 0xFF);
        framed[2] = static_cast<std::uint8_t>(entry.type);
        framed[3] = static_cast<std::uint8_t>(entry.type >> 8);
        std::copy(body.begin(), body.end(), framed.begin() + 8);
        message.swap(framed);
    }
    h->app.OnNetMessage(from, message.empty() ? nullptr : message.data(), static_cast<int>(message.size()));
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    return 0;
}
