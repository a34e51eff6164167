// Test-side helpers for the media tests: a raw UDP peer on loopback, the media relay started as
// a child process, datagram builders written from the wire format, and bounded waits.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Gives the transport tests real network ends to talk to. RawUdpPeer is a bare loopback socket
// that plays a server or a stranger, while Command and Media build the datagrams it sends and
// PatternByte predicts the payload that comes back. RelayProcess runs the relay as a child and
// learns its port from the first line it prints, so a test can use Port() as soon as the
// constructor returns. Waits here are bounded by real time, except the one for the relay's exit.
extern char** environ;

namespace mediatest {

constexpr std::uint32_t kLoopback = 0x7F000001;

// Polls `done` until it holds or `ms` of real time pass.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    // The limit is taken from the steady clock, not the process clock, so a test that has frozen
    // the latter with a ManualClock still times out.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Datagram {
    std::vector<std::uint8_t> bytes;
    std::uint16_t fromPort = 0;
};

class RawUdpPeer {
public:
    RawUdpPeer()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        // The bind above asked for port 0, so the kernel chose one; it has to be read back before
        // others can send here.
        socklen_t len = sizeof(a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Asks for 4 MiB so that a burst can queue until the test reads it; the kernel may grant
        // less.
        int size = 4 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    }
    ~RawUdpPeer() { ::close(fd_); }
    std::uint16_t Port() const { return port_; }

    void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        a.sin_port = htons(port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }

    // Gives nothing on timeout or error. An empty datagram is still a result, with no bytes in it.
    std::optional<Datagram> Receive(int timeoutMs = 3000) const
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
        Datagram d;
        // A datagram longer than this is cut to 4096 bytes and its tail is lost.
        d.bytes.resize(4096);
        sockaddr_in from{};
        socklen_t len = sizeof(from);
        ssize_t n = ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return std::nullopt;
        d.bytes.resize(static_cast<std::size_t>(n));
        d.fromPort = ntohs(from.sin_port);
        return d;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

inline std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t Be32(const std::uint8_t* p)
{
    // The bytes are widened before the shift: as plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
// Overwrites bytes in place, so the vector must already hold at + 2 of them.
inline void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x)
{
    v[at] = std::uint8_t(x >> 8);
    v[at + 1] = std::uint8_t(x);
}
inline void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x)
{
    v[at] = std::uint8_t(x >> 24);
    v[at + 1] = std::uint8_t(x >> 16);
    v[at + 2] = std::uint8_t(x >> 8);
    v[at + 3] = std::uint8_t(x);
}

// Twelve bytes, big-endian: type, code, a, b. Command(6, 1000, 0x00020004) gives 00 02 00 06, 00
// 00 03 E8, 00 02 00 04.
inline std::vector<std::uint8_t> Command(std::uint16_t code, std::uint32_t a, std::uint32_t b, std::uint16_t type = 2)
{
    std::vector<std::uint8_t> v(12, 0);
    Put16(v, 0, type);
    Put16(v, 2, code);
    Put32(v, 4, a);
    Put32(v, 8, b);
    return v;
}

// Tests fill this by position, so a changed member order would silently change their datagrams.
struct MediaFields {
    std::uint32_t ssrc = 0;
    std::uint16_t seq = 0;
    std::uint32_t ts = 0;
    std::uint16_t frameLength = 0;
    std::uint16_t offset = 0;
    std::uint16_t fragSize = 1200;
    std::uint8_t payloadType = 2;
    bool marker = false;
};

// A media datagram with the given header fields and `payloadBytes` bytes of payload, byte i of
// the frame being (i * 7 + ts) & 0xFF so that reassembled frames can be checked.
inline std::vector<std::uint8_t> Media(const MediaFields& f, std::size_t payloadBytes)
{
    // 16 bytes left zero, a 12-byte header laid out as in RTP, then 8 bytes that place the
    // fragment in its frame.
    std::vector<std::uint8_t> v(36 + payloadBytes, 0);
    v[16] = 0x90;
    v[17] = std::uint8_t((f.payloadType & 0x7F) | (f.marker ? 0x80 : 0));
    Put16(v, 18, f.seq);
    Put32(v, 20, f.ts);
    Put32(v, 24, f.ssrc);
    Put16(v, 28, 0x0101);
    Put16(v, 30, f.frameLength);
    Put16(v, 32, f.offset);
    Put16(v, 34, f.fragSize);
    // The pattern runs on from the fragment's offset: at offset 1200 with ts 4000 the first byte
    // is 12400 & 0xFF = 112, which is PatternByte(1200, 4000).
    for (std::size_t i = 0; i < payloadBytes; ++i) v[36 + i] = std::uint8_t(((f.offset + i) * 7 + f.ts) & 0xFF);
    return v;
}

inline std::uint8_t PatternByte(std::size_t i, std::uint32_t ts) { return std::uint8_t((i * 7 + ts) & 0xFF); }

// The relay, started as a child process on an ephemeral port. It ends with the test process
// however that ends (a parent-death signal), so no relay outlives its test holding the test
// runner's output open.
class RelayProcess {
public:
    explicit RelayProcess(std::vector<std::string> args)
    {
        int out[2];
        if (::pipe(out) != 0) return;
        std::vector<std::string> all = {ORMA_MEDIA_RELAY_PATH, "--port", "0"};
        all.insert(all.end(), args.begin(), args.end());
        // Built before the fork because the child must not allocate. The pointers lead into `all`,
        // which must not change from here on.
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe between fork and exec.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the parent died before prctl took effect, no death signal would come; a changed
            // parent pid reveals that.
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execv(ORMA_MEDIA_RELAY_PATH, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // Read byte by byte up to the newline, waiting at most 5 seconds for each. A child that
        // exits early ends the loop through end of file, since the parent has closed its own write
        // end.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        char c;
        while (pid_ > 0 && ::poll(&p, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        // "PORT 40123" gives 40123; with any other line the port stays 0, which tells the test
        // that the relay did not start.
        if (line.rfind("PORT ", 0) == 0) port_ = static_cast<std::uint16_t>(std::atoi(line.c_str() + 5));
    }
    ~RelayProcess() { Stop(); }
    void Stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            // Makes a second Stop, such as the destructor's, do nothing, and keeps Signal from
            // reaching a process that later gets the same pid.
            pid_ = -1;
        }
    }
    std::uint16_t Port() const { return port_; }
    void Signal(int signal) const
    {
        if (pid_ > 0) ::kill(pid_, signal);
    }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// Each call makes a new directory, so equal stems do not collide; if that fails the file goes
// straight into /tmp.
inline std::string TempPath(const std::string& stem)
{
    char tmpl[] = "/tmp/orma_media_XXXXXX";
    char* dir = ::mkdtemp(tmpl);
    return std::string(dir ? dir : "/tmp") + "/" + stem;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string ReadFile(const std::string& path)
{
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

}  // namespace mediatest
