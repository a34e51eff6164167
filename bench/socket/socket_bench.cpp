// Throughput of the cipher and of the receive path. Prints `name value` lines:
//   rijndael_ecb_vs_openssl  our ECB encrypt of 16 KB buffers / OpenSSL AES-128-ECB
//   framing_vs_raw_recv      16 KB enciphered frames through runner, framing, decipher and
//                            window delivery / a raw blocking recv loop on the same stream
//   frames_per_second        64-byte plain frames through the whole path
#include "foundation/crypt/rijndael.h"
#include "foundation/socket/net_msg_wnd_handler.h"
#include "foundation/socket/nk_socket.h"
#include "platform/msg/msg.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double OursEcb(const Bytes& key, const Bytes& in, bool hardware)
{
    basic_crypt::CRijndael::UseHardwareAes(hardware);
    basic_crypt::CRijndael r;
    Bytes chain(16, 0);
    r.SetKey(key.data(), chain.data(), 0, 16, 16);
    Bytes out(in.size() + 1);
    std::size_t bytes = 0;
    auto t0 = Clock::now();
    while (Seconds(t0, Clock::now()) < 0.5)
        for (int i = 0; i < 64; ++i) {
            r.Encrypt(in.data(), static_cast<unsigned>(in.size()), out.data(), static_cast<unsigned>(out.size()));
            bytes += in.size();
        }
    basic_crypt::CRijndael::UseHardwareAes(true);
    return bytes / Seconds(t0, Clock::now());
}

double OpenSslEcb(const Bytes& key, const Bytes& in)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(in.size() + 16);
    std::size_t bytes = 0;
    auto t0 = Clock::now();
    while (Seconds(t0, Clock::now()) < 0.5)
        for (int i = 0; i < 64; ++i) {
            int n = 0;
            EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
            bytes += in.size();
        }
    EVP_CIPHER_CTX_free(ctx);
    return bytes / Seconds(t0, Clock::now());
}

int Listen(std::uint16_t* port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Serves `stream` once to the next connection on the listener, from the moment the client sends
// its one start byte. Both receivers are timed from that byte on: the raw loop's clock used to
// start after connecting, by when the server could already have filled the socket buffers, while
// the path's included connecting and registering with the runner. And the path sets its key before
// the start, so no frame can slip through undeciphered.
std::thread Serve(int listener, const Bytes& stream)
{
    return std::thread([listener, &stream] {
        int c = ::accept(listener, nullptr, nullptr);
        char start = 0;
        if (::recv(c, &start, 1, 0) != 1) {
            ::close(c);
            return;
        }
        std::size_t off = 0;
        while (off < stream.size()) {
            ssize_t k = ::send(c, stream.data() + off, stream.size() - off, MSG_NOSIGNAL);
            if (k <= 0) break;
            off += static_cast<std::size_t>(k);
        }
        ::shutdown(c, SHUT_WR);
        char b;
        while (::recv(c, &b, 1, 0) > 0) {
        }
        ::close(c);
    });
}

double RawRecv(const Bytes& stream)
{
    std::uint16_t port;
    int listener = Listen(&port);
    std::thread server = Serve(listener, stream);
    int c = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    std::vector<std::uint8_t> buf(131072);
    std::size_t got = 0;
    const char start = 1;
    auto t0 = Clock::now();
    ::send(c, &start, 1, MSG_NOSIGNAL);
    while (got < stream.size()) {
        ssize_t k = ::recv(c, buf.data(), buf.size(), 0);
        if (k <= 0) break;
        got += static_cast<std::size_t>(k);
    }
    double s = Seconds(t0, Clock::now());
    ::close(c);
    server.join();
    ::close(listener);
    if (got != stream.size()) {
        std::fprintf(stderr, "socket_bench: the raw loop got %zu of %zu bytes\n", got, stream.size());
        return 0;
    }
    return got / s;
}

// Bytes (payload) and frames per second through the client's whole receive path; false (with a
// message) when the frames did not all arrive within a minute.
bool ThroughPath(const Bytes& stream, std::size_t frames, const std::uint8_t* key, double* bytesPerSecond,
                 double* framesPerSecond)
{
    std::uint16_t port;
    int listener = Listen(&port);
    std::thread server = Serve(listener, stream);
    std::atomic<std::size_t> delivered{0};
    Clock::time_point last{};
    HWND hwnd = plat::CreateMessageWindow([&](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_NET_DATA && ++delivered == frames) {
            // The clock stops at the last frame, not at whatever message wakes the loop next.
            last = Clock::now();
            PostMessageW(h, WM_NULL, 0, 0);
        }
        return 0;
    });
    SetTimer(hwnd, 1, 20, nullptr);
    bool all = false;
    {
        NK_Socket_TcpClient client;
        Net_Message_Wnd_Handler handler;
        client.m_handler = &handler;
        client.m_runner = g_pSelectRunner.load();
        client.m_maxMessage = 16384;
        handler.SetWindow(hwnd);
        Clock::time_point t0{};
        if (client.Connect("127.0.0.1", port) == 0) {
            if (key) {
                std::uint8_t chain[16] = {};
                handler.SetCipherKey(key, chain);
            }
            const char start = 1;
            t0 = Clock::now();
            client.Send(&start, 1, 0);
            MSG msg;
            while (delivered.load() < frames && Seconds(t0, Clock::now()) < 60 && GetMessageW(&msg, nullptr, 0, 0))
                DispatchMessageW(&msg);
        }
        all = delivered.load() == frames;
        if (all) {
            const double s = Seconds(t0, last);
            *bytesPerSecond = stream.size() / s;
            *framesPerSecond = frames / s;
        } else {
            std::fprintf(stderr, "socket_bench: %zu of %zu frames arrived through the path within 60 s\n",
                         delivered.load(), frames);
        }
        client.CloseConnection();
    }
    KillTimer(hwnd, 1);
    DestroyWindow(hwnd);
    server.join();
    ::close(listener);
    return all;
}

Bytes AesEcb(const std::uint8_t* key, const Bytes& in)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(in.size() + 16);
    int n = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

int main()
{
    Bytes key(16);
    for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(i * 11);
    Bytes buf(16384);
    for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<std::uint8_t>(i * 31);
    const double ours = OursEcb(key, buf, true);
    const double theirs = OpenSslEcb(key, buf);
    const double tables = OursEcb(key, buf, false);
    std::printf("rijndael_ecb_vs_openssl %.3f\n", ours / theirs);
    std::printf("rijndael_ecb_tables_vs_openssl %.3f\n", tables / theirs);

    EnsureSocketRuntime();
    // 16 KB enciphered frames: a 16368-byte message is the largest that fits 16384.
    const std::size_t frames = 4000;
    Bytes message(16368);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i);
    Bytes cipher = AesEcb(key.data(), message);
    Bytes frame{static_cast<std::uint8_t>((cipher.size() + 3) & 0xFF),
                static_cast<std::uint8_t>((cipher.size() + 3) >> 8), 0};
    frame.insert(frame.end(), cipher.begin(), cipher.end());
    Bytes stream;
    stream.reserve(frame.size() * frames);
    for (std::size_t i = 0; i < frames; ++i) stream.insert(stream.end(), frame.begin(), frame.end());
    // One untimed transfer first: the first pass over fresh stream pages costs the kernel far
    // more than any later one, and whichever side ran first would pay it alone. The same holds for
    // the path's records: whenever delivery falls behind, the queued records take megabytes that
    // the C library by default hands back to the kernel once they are freed, so that every round
    // faulted them in afresh (on a loaded virtual machine at a cost that dwarfs the path itself).
    // Freed memory stays with the process, as in a client whose heap is in use, and one untimed
    // pass through the path precedes the rounds. Then path and raw alternate, and the median
    // ratio counts.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    if (!(RawRecv(stream) > 0)) return 1;
    {
        double warmBytes = 0, warmFrames = 0;
        if (!ThroughPath(stream, frames, key.data(), &warmBytes, &warmFrames)) return 1;
    }
    std::vector<double> ratios;
    double pathBytes = 0, pathFrames = 0, raw = 0;
    // Each round moves 65 MB in some tens of milliseconds, and the path keeps four threads busy
    // (server, runner, window task, window) where the raw loop keeps two: on a shared machine
    // where those threads land decides a round, so the median is taken over eleven.
    for (int round = 0; round < 11; ++round) {
        if (!ThroughPath(stream, frames, key.data(), &pathBytes, &pathFrames)) return 1;
        raw = RawRecv(stream);
        if (!(raw > 0)) return 1;
        ratios.push_back(pathBytes / raw);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("framing_vs_raw_recv %.3f\n", ratios[ratios.size() / 2]);
    if (std::getenv("ORMA_BENCH_DETAIL"))
        std::printf("# path %.0f MB/s, raw %.0f MB/s (last round)\n", pathBytes / 1e6, raw / 1e6);

    const std::size_t small = 200000;
    Bytes f64(64);
    f64[0] = 64;
    f64[1] = 0;
    Bytes smallStream;
    smallStream.reserve(64 * small);
    for (std::size_t i = 0; i < small; ++i) smallStream.insert(smallStream.end(), f64.begin(), f64.end());
    double b = 0, fps = 0;
    if (!ThroughPath(smallStream, small, nullptr, &b, &fps)) return 1;
    std::printf("frames_per_second %.0f\n", fps);
    ShutdownSocketRuntime();
    return 0;
}
