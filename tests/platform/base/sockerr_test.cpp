/*
 * Checks the Winsock-style error layer over POSIX sockets: errno values turn into WSA numbers,
 * which are kept as a last error for each thread. The later tests drive real socket pairs into
 * failure and pass the resulting errno through the same mapping, so errno must be converted before
 * another call can change it. Startup also changes the whole process, by ignoring SIGPIPE.
 */
#include "platform/base/sockerr.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

TEST(SocketErrors, ErrnoMapsToTheWinsockNumbers)
{
    struct Case {
        int err;
        int wsa;
    };
    const Case cases[] = {
        {EAGAIN, 10035},        {EWOULDBLOCK, 10035},  {ENOBUFS, 10055},   {ECONNRESET, 10054},
        {ECONNREFUSED, 10061},  {EINPROGRESS, 10036},  {ETIMEDOUT, 10060}, {ENOTCONN, 10057},
        {EISCONN, 10056},       {EADDRINUSE, 10048},   {EMSGSIZE, 10040},  {EINTR, 10004},
        {EBADF, 10009},         {EINVAL, 10022},       {ENOTSOCK, 10038},  {EHOSTUNREACH, 10065},
        {ENETUNREACH, 10051},   {ECONNABORTED, 10053}, {EPIPE, 10058},     {EALREADY, 10037},
        {EADDRNOTAVAIL, 10049}, {EACCES, 10013},       {EMFILE, 10024},    {0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::WsaFromErrno(c.err), c.wsa) << c.err;
    // An errno without an entry in the mapping comes out as 10000 plus its own value, so it stays
    // recognisable.
    EXPECT_EQ(plat::WsaFromErrno(EROFS), 10000 + EROFS);
}

TEST(SocketErrors, LastErrorIsPerThread)
{
    WSASetLastError(WSAECONNRESET);
    // Starts at -1, so the 0 expected below can only be what a new thread reads.
    int seen = -1;
    std::thread([&] {
        seen = WSAGetLastError();
        errno = ENOBUFS;
        EXPECT_EQ(plat::SetWsaErrorFromErrno(), WSAENOBUFS);
    }).join();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST(SocketErrors, NonBlockingReadSaysWouldBlock)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_TRUE(plat::SetNonBlocking(sv[0], true));
    char c;
    ASSERT_EQ(recv(sv[0], &c, 1, 0), -1);
    EXPECT_EQ(plat::SetWsaErrorFromErrno(), WSAEWOULDBLOCK);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(plat::SetNonBlocking(sv[0], false));
    EXPECT_EQ(closesocket(sv[0]), 0);
    EXPECT_EQ(closesocket(sv[1]), 0);
    EXPECT_EQ(closesocket(sv[1]), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEBADF);
    EXPECT_FALSE(plat::SetNonBlocking(-1, true));
}

TEST(SocketErrors, StartupIgnoresSigpipe)
{
    EXPECT_EQ(WSAStartup(0x0202, nullptr), 0);
    struct sigaction sa { };
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &sa), 0);
    EXPECT_EQ(sa.sa_handler, SIG_IGN);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // With the peer closed, the write below fails with EPIPE, which maps to WSAESHUTDOWN (10058).
    // WSAStartup has to come first, since SIGPIPE by default ends the process.
    close(sv[1]);
    // Even without MSG_NOSIGNAL, a write to a closed peer is an error, not the end of us.
    EXPECT_EQ(write(sv[0], "x", 1), -1);
    EXPECT_EQ(plat::SetWsaErrorFromErrno(), WSAESHUTDOWN);
    close(sv[0]);
    EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
