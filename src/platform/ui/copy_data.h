// Data handed to a window by another process (WM_COPYDATA). A process opens an endpoint for one of
// its windows: a local socket in the user's private runtime folder, named by a run folder and a
// user id, so that every program started from that folder for that user finds it. What another
// process sends there reaches the window as WM_COPYDATA, sent on the window's thread with wParam 0
// and lParam a COPYDATASTRUCT that is valid only during the call (the receiver copies what it
// keeps).
//
// On the socket one connection carries one message: u32 type, u32 size (little-endian), then the
// size bytes. A size above kMaxCopyDataBytes is refused unread; a connection that stops sending
// before its bytes are in is dropped.
//
// Which thread calls: the window's thread opens and closes; a reader thread of the endpoint sends.
#pragma once

#include "platform/base/wintypes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

constexpr UINT WM_COPYDATA = 0x004A;

struct COPYDATASTRUCT {
    ULONG_PTR dwData;  // the type the sender gave
    DWORD cbData;      // bytes at lpData
    void* lpData;
};

namespace plat::ui {

constexpr std::uint32_t kMaxCopyDataBytes = 64 * 1024;

// The socket's path for a run folder and a user id; empty without a private runtime folder.
std::string CopyDataSocketPath(std::string_view runFolder, std::uint32_t userId);

// Sends one message to the endpoint of (runFolder, userId) and waits until the receiving window
// has handled it. False when no endpoint listens there or the size is too large.
bool SendCopyData(std::string_view runFolder, std::uint32_t userId, ULONG_PTR type, const void* data,
                  std::uint32_t size);

class CopyDataEndpoint {
public:
    CopyDataEndpoint() = default;
    ~CopyDataEndpoint();
    CopyDataEndpoint(const CopyDataEndpoint&) = delete;
    CopyDataEndpoint& operator=(const CopyDataEndpoint&) = delete;

    // Opens the endpoint for `window` (an open one is closed first). False when the name is taken
    // by a live endpoint of another window or the socket cannot be made. A socket file left by an
    // ended process is replaced.
    bool Open(HWND window, std::string_view runFolder, std::uint32_t userId);
    // Stops the reader (serving what it sends meanwhile) and removes the socket.
    void Close();
    bool IsOpen() const { return m_listen >= 0; }
    const std::string& Path() const { return m_path; }

private:
    void ReadLoop();

    HWND m_window = nullptr;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::string m_path;
    std::thread m_reader;
    std::atomic<bool> m_done{false};
};

}  // namespace plat::ui
