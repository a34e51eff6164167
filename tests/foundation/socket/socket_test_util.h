// Test peers and a window sink for the socket library's tests. The peers are plain POSIX sockets
// on 127.0.0.1 with ephemeral ports; the enciphered direction uses OpenSSL (never our cipher).
#pragma once

#include "platform/base/wintypes.h"
#include "platform/msg/msg.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sockettest {

using Bytes = std::vector<std::uint8_t>;

inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A listening socket on 127.0.0.1 (port 0 picks a free one).
class LoopbackServer {
public:
    explicit LoopbackServer(std::uint16_t port = 0, int backlog = 16)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, backlog) == 0;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackServer() { Close(); }
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool ok() const { return ok_; }
    std::uint16_t port() const { return port_; }
    int fd() const { return fd_; }
    // A connected peer, or -1 after the time-out.
    int Accept(int timeoutMs = 10000)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return -1;
        int c = ::accept(fd_, nullptr, nullptr);
        if (c >= 0) {
            int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        return c;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    bool ok_ = false;
};

inline bool SendAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}
inline bool SendAll(int fd, const Bytes& b) { return SendAll(fd, b.data(), b.size()); }

// Reads exactly n bytes (false on close, error or time-out).
inline bool RecvExact(int fd, std::uint8_t* p, std::size_t n, int timeoutMs = 10000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (n > 0) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0) return false;
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, left) <= 0) return false;
        ssize_t k = ::recv(fd, p, n, 0);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// True when the peer closed (a read returns 0 or fails) within the time-out.
inline bool PeerClosed(int fd, int timeoutMs = 10000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::uint8_t buf[4096];
    for (;;) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0) return false;
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, left) <= 0) return false;
        ssize_t k = ::recv(fd, buf, sizeof buf, 0);
        if (k <= 0) return true;
    }
}

// A frame: little-endian 16-bit total length (counting itself), then the body.
inline Bytes Frame(std::size_t total, std::uint8_t seed)
{
    Bytes f(total);
    f[0] = static_cast<std::uint8_t>(total & 0xFF);
    f[1] = static_cast<std::uint8_t>(total >> 8);
    for (std::size_t i = 2; i < total; ++i) f[i] = static_cast<std::uint8_t>(seed + i * 7);
    return f;
}

// AES-128-ECB through OpenSSL, no padding (input a multiple of 16).
inline Bytes Aes128Ecb(const std::uint8_t key[16], const Bytes& in, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(in.size() + 16);
    int n = 0, f = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &f);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + f));
    return out;
}

// The peer's view of an enciphered frame: length, pad count, ECB ciphertext of the zero-padded
// message.
inline Bytes EncipheredFrame(const std::uint8_t key[16], const Bytes& message)
{
    Bytes padded = message;
    std::size_t rem = padded.size() % 16;
    std::uint8_t count = rem ? static_cast<std::uint8_t>(16 - rem) : 0;
    padded.resize(padded.size() + count, 0);
    Bytes c = Aes128Ecb(key, padded, true);
    std::size_t total = 2 + 1 + c.size();
    Bytes f{static_cast<std::uint8_t>(total & 0xFF), static_cast<std::uint8_t>(total >> 8), count};
    f.insert(f.end(), c.begin(), c.end());
    return f;
}

// Reads one frame from the peer socket.
inline bool ReadFrame(int fd, Bytes& frame, int timeoutMs = 10000)
{
    std::uint8_t h[2];
    if (!RecvExact(fd, h, 2, timeoutMs)) return false;
    std::size_t total = h[0] | (h[1] << 8);
    if (total < 2) return false;
    frame.assign(h, h + 2);
    frame.resize(total);
    return total == 2 || RecvExact(fd, frame.data() + 2, total - 2, timeoutMs);
}

// Deciphers an enciphered frame into the message (false when malformed).
inline bool DecipherFrame(const std::uint8_t key[16], const Bytes& frame, Bytes& message)
{
    if (frame.size() < 3 || (frame.size() - 3) % 16 != 0 || frame[2] > 15) return false;
    Bytes c(frame.begin() + 3, frame.end());
    Bytes p = Aes128Ecb(key, c, false);
    if (p.size() < frame[2]) return false;
    p.resize(p.size() - frame[2]);
    message = p;
    return true;
}

// A message window owned by the constructing thread that records what it receives.
class WindowSink {
public:
    struct Event {
        UINT message;
        Bytes payload;
        LPARAM length;
    };
    WindowSink()
    {
        hwnd_ = plat::CreateMessageWindow([this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m >= 0x40D && m <= 0x40F) {
                Event e{m, {}, l};
                if (w && l > 0) {
                    auto* p = reinterpret_cast<const std::uint8_t*>(w);
                    e.payload.assign(p, p + l);
                }
                if (onEvent) onEvent(e);
                std::lock_guard<std::mutex> hold(mu_);
                events_.push_back(std::move(e));
                return 0;
            }
            (void)h;
            return 0;
        });
        SetTimer(hwnd_, 1, 20, nullptr);  // keeps GetMessageW returning while we wait
    }
    ~WindowSink()
    {
        if (IsWindow(hwnd_)) {
            KillTimer(hwnd_, 1);
            DestroyWindow(hwnd_);
        }
    }
    HWND hwnd() const { return hwnd_; }
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> hold(mu_);
        return events_;
    }
    std::vector<Event> Of(UINT message)
    {
        std::vector<Event> out;
        for (auto& e : Events())
            if (e.message == message) out.push_back(e);
        return out;
    }
    std::size_t Count(UINT message) { return Of(message).size(); }
    // Pumps the calling (owning) thread's messages until pred holds or the time-out passes.
    bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            MSG msg;
            if (!GetMessageW(&msg, nullptr, 0, 0)) return pred();
            DispatchMessageW(&msg);
        }
        return true;
    }
    // Pumps for a span of real time (to show that nothing more arrives).
    void PumpFor(int ms)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
    }
    std::function<void(const Event&)> onEvent;

private:
    HWND hwnd_ = nullptr;
    std::mutex mu_;
    std::vector<Event> events_;
};

}  // namespace sockettest
