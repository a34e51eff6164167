// Shared pieces of the session tests: a receiving window that records what the session posts
// (freeing heap records the way the login window and the main frame do), a bounded message pump,
// reference crypto over OpenSSL, and a runner for the fake server process.
#pragma once

#include "platform/msg/msg.h"
#include "session/client_application.h"
#include "session/room_records.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sessiontest {

// One message as the receiver saw it, with copies of the texts and records it carried.
struct Received {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::u16string text;               // the text the message carried (either parameter)
    std::u16string text2;              // WM_LOGIN_REPLY: the fixed lParam text
    std::vector<std::uint8_t> record;  // byte records (either parameter), video call records
    RoomChatRecord chat;               // WM_ROOM_CHAT_MESSAGE
    HornRecord horn;                   // WM_HORN_MESSAGE
    // WM_ROOM_DISCONNECTED_005: the departed member's id, and from his record (when it came)
    // his nickname and hidden flag.
    std::int32_t departedId = 0;
    bool departedKnown = false;
    std::u16string departedNickname;
    std::int32_t departedHidden = 0;
};

// A plain message window on the calling thread standing in for the login window / main frame.
class Receiver {
public:
    Receiver();
    ~Receiver();
    HWND hwnd() const { return m_hwnd; }
    std::vector<Received> messages;
    std::vector<Received> Of(UINT message) const;
    // Called for every message after it has been recorded (e.g. to send the login on 0x07E9).
    std::function<void(const Received&)> onMessage;

private:
    LRESULT Proc(HWND, UINT, WPARAM, LPARAM);
    HWND m_hwnd = nullptr;
};

// Pumps the calling thread until `done` or a real-time bound (a failure, not a timing).
bool PumpUntil(const std::function<bool()>& done, int boundMs = 10000);
void PumpFor(int ms);

// Reference crypto (OpenSSL).
std::string Md5(const std::string& bytes);
std::string HexUpper(const std::string& bytes);
std::string Base64(const std::string& bytes);
std::string Unbase64(const std::string& text);
// AES-128-ECB in the pad-count framing.
std::string EncipherFramed(const std::string& key16, const std::string& plain);
std::string DecipherFramed(const std::string& key16, const std::string& framed, bool* ok = nullptr);
std::string FromHex(const std::string& hex);

// An application message: header (length, type, client id) and body.
std::vector<std::uint8_t> Message(std::uint16_t type, const std::vector<std::uint8_t>& body,
                                  std::uint32_t clientId = 0);
std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words, std::size_t size = 0);

// The fake servers as a child process with their own temp folder and frame log.
class FakeServer {
public:
    explicit FakeServer(const std::vector<std::string>& overrides = {});
    ~FakeServer();
    bool ok() const { return m_loginPort > 0 && m_roomPort > 0; }
    int loginPort() const { return m_loginPort; }
    int roomPort() const { return m_roomPort; }
    // The log: one line per event, "t=<seconds.micro> <service>#<n> recv|send|note ...".
    std::string Log() const;
    // Of one log line: the connection it names ("room#2"), and its time stamp in seconds on the
    // server's monotonic clock (-1 when the line has none).
    static std::string LineWho(const std::string& line);
    static double LineTime(const std::string& line);
    // Lines of the log that contain `needle`.
    std::vector<std::string> LogLines(const std::string& needle) const;
    // Waits (pumping) until the log holds `needle`.
    bool WaitLog(const std::string& needle, int boundMs = 10000) const;
    bool Control(const std::string& line);
    // The whole message bytes of each received frame of `type` on a service ("room", "login").
    std::vector<std::string> Received(const std::string& service, std::uint16_t type) const;

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    int m_loginPort = 0, m_roomPort = 0;
    std::string m_dir;
};

// 127.0.0.1 in network byte order.
std::uint32_t Loopback();

// Logs `account` (password `password`) in through the session's login connection against the
// fake login server as the login window does, waiting with `pumpUntil` (a bounded pump of the
// caller's loop), then closes the connection and leaves the session without a receiver. False
// when the connect failed or no login reply came.
bool LogIn(CClientApplication* session, const FakeServer& server, const std::u16string& account,
           const std::string& password, const std::function<bool(const std::function<bool()>&)>& pumpUntil);
// The same against the login server listening on `loginPort` of the loopback address (a process
// that was handed the port, not the server).
bool LogIn(CClientApplication* session, int loginPort, const std::u16string& account, const std::string& password,
           const std::function<bool(const std::function<bool()>&)>& pumpUntil);

}  // namespace sessiontest
