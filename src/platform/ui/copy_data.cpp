/*
 * Carries WM_COPYDATA between processes over a Unix stream socket whose path both sides compute
 * from the same folder and user id. The sender connects, writes an 8-byte header and the data,
 * then waits for the connection to end. At the other end a reader thread takes one connection at a
 * time, delivers a complete message with SendMessageW and closes the connection afterwards, which
 * releases the sender. Closing the endpoint needs care, because the reader may be blocked in a
 * message to the very thread that closes.
 */
#include "platform/ui/copy_data.h"

#include "platform/base/sync.h"
#include "platform/msg/msg.h"
#include "platform/sys/runtime_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace plat::ui {

namespace {

// A sender that stalls mid-message holds the reader no longer than this.
constexpr int kReadTimeoutMs = 2000;

// The path must leave room for the terminating zero that the memset supplies, so one as long as
// sun_path is refused. An empty path, the result of having no private folder, fails here too.
bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

int ConnectTo(const std::string& path)
{
    sockaddr_un address;
    if (!MakeAddress(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return; a plain send would raise
        // SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Loops because a stream may deliver the bytes in pieces. Size 0 succeeds without touching the
// socket, so a message without data passes.
bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        pollfd in{fd, POLLIN, 0};
        const int ready = ::poll(&in, 1, kReadTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // 0 means the peer finished sending before all the bytes were in.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Low byte first whatever the machine's byte order: 04 01 00 00 gives 4 + 256 = 260.
std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::string CopyDataSocketPath(std::string_view runFolder, std::uint32_t userId)
{
    const std::string folder = plat::sys::PrivateRuntimeFolder();
    if (folder.empty()) return {};
    // FNV-1a keeps the name short whatever the folder's length.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : runFolder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[64];
    // At most 10 + 16 + 1 + 10 = 37 characters, well inside the buffer.
    std::snprintf(name, sizeof name, "/copydata-%016llx-%u", static_cast<unsigned long long>(hash), userId);
    return folder + name;
}

bool SendCopyData(std::string_view runFolder, std::uint32_t userId, ULONG_PTR type, const void* data,
                  std::uint32_t size)
{
    if (size > kMaxCopyDataBytes || (size > 0 && !data)) return false;
    const int fd = ConnectTo(CopyDataSocketPath(runFolder, userId));
    if (fd < 0) return false;
    std::uint8_t header[8];
    PutLe32(header, static_cast<std::uint32_t>(type));
    PutLe32(header + 4, size);
    bool ok = WriteAll(fd, header, sizeof header) && (size == 0 || WriteAll(fd, data, size));
    // The endpoint closes the connection once the window has handled the message.
    if (ok) {
        ::shutdown(fd, SHUT_WR);
        char end;
        while (::recv(fd, &end, 1, 0) > 0) {
        }
    }
    ::close(fd);
    // Tells whether the bytes were written; the window's answer to the message is not sent back.
    return ok;
}

CopyDataEndpoint::~CopyDataEndpoint() { Close(); }

bool CopyDataEndpoint::Open(HWND window, std::string_view runFolder, std::uint32_t userId)
{
    Close();
    const std::string path = CopyDataSocketPath(runFolder, userId);
    sockaddr_un address;
    if (!window || !MakeAddress(path, address)) return false;
    // A live endpoint answers; a file nobody answers on is what an ended process left.
    if (const int live = ConnectTo(path); live >= 0) {
        ::close(live);
        return false;
    }
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // pipe2 comes last in the chain, so when any of the three fails fd is the one descriptor to
    // close.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(fd);
        return false;
    }
    // Members are set once everything has succeeded, so a failed Open leaves m_listen at -1 and
    // the endpoint closed.
    m_window = window;
    m_listen = fd;
    m_path = path;
    // Must come before the thread starts: a value left from an earlier run would end Close's wait
    // at once.
    m_done = false;
    m_reader = std::thread([this] { ReadLoop(); });
    return true;
}

void CopyDataEndpoint::Close()
{
    // Makes a second Close harmless; the destructor and Open both rely on it.
    if (m_listen < 0) return;
    // The byte makes m_wake[0] readable, which ends the reader's poll, a wait without a timeout.
    const char stop = 1;
    (void)::write(m_wake[1], &stop, 1);
    // The reader may be waiting for this thread's window to take a message: serve it until the
    // reader is out.
    while (!m_done) {
        plat::ServeSentMessages();
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 5);
    }
    // The descriptors are closed after the join, so the reader cannot poll a number that is closed
    // or already reused.
    m_reader.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_listen = m_wake[0] = m_wake[1] = -1;
    ::unlink(m_path.c_str());
    m_path.clear();
    m_window = nullptr;
}

void CopyDataEndpoint::ReadLoop()
{
    plat::SetCurrentThreadName("copydata");
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Checked before the listening socket, so a stop wins over a connection that is waiting.
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::uint8_t header[8];
        if (ReadAll(c, header, sizeof header)) {
            const std::uint32_t size = Le32(header + 4);
            // An oversized claim allocates nothing and is dropped by the next test.
            std::vector<std::uint8_t> data(size <= kMaxCopyDataBytes ? size : 0);
            if (size <= kMaxCopyDataBytes && ReadAll(c, data.data(), data.size())) {
                COPYDATASTRUCT message{Le32(header), size, data.empty() ? nullptr : data.data()};
                // Blocks until the window's thread has handled the message, which keeps message
                // and data alive for the whole call.
                SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message));
            }
        }
        ::close(c);
    }
    // Reached after the wake byte and after a failed poll alike, so Close's wait ends either way.
    m_done = true;
}

}  // namespace plat::ui
