/*
 * Gives socket code the Winsock error model over errno. A failing call here passes errno through
 * WsaFromErrno and stores the result in a thread-local value that WSAGetLastError reads, so
 * threads do not see each other's errors. Success leaves the stored value alone, so it means
 * something only after a failure.
 */
#include "platform/base/sockerr.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {

thread_local int t_wsaError = 0;

}  // namespace

int WSAGetLastError() { return t_wsaError; }
void WSASetLastError(int error) { t_wsaError = error; }

int WSAStartup(WORD, void*)
{
    plat::IgnoreSigpipe();
    return 0;
}

int WSACleanup() { return 0; }

int closesocket(SOCKET s)
{
    if (::close(s) == 0) return 0;
    plat::SetWsaErrorFromErrno();
    return SOCKET_ERROR;
}

namespace plat {

int WsaFromErrno(int err)
{
    switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: return WSAEACCES;
    // EPERM and EACCES share one number, as do EMFILE and ENFILE below, so the mapping cannot be
    // reversed.
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same value, a second case label would not compile.
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
#endif
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS: return WSAENOBUFS;
    // Running out of memory is reported as running out of buffers.
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    // A write after the peer or we shut the connection down.
    case EPIPE: return WSAESHUTDOWN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return 10000 + err;
    }
}

int SetWsaErrorFromErrno()
{
    // errno must be read before any other call can change it, so callers come here directly after
    // the failing call.
    int e = WsaFromErrno(errno);
    t_wsaError = e;
    return e;
}

void IgnoreSigpipe()
{
    // A signal's disposition belongs to the whole process, so setting it once is enough, however
    // many threads call WSAStartup.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa { };
        sa.sa_handler = SIG_IGN;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGPIPE, &sa, nullptr);
    });
}

bool SetNonBlocking(SOCKET s, bool on)
{
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0) {
        SetWsaErrorFromErrno();
        return false;
    }
    // Only the O_NONBLOCK bit changes; the other status flags are written back as they were read.
    // When the bit is already as wanted, the second fcntl is skipped.
    int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && fcntl(s, F_SETFL, wanted) < 0) {
        SetWsaErrorFromErrno();
        return false;
    }
    return true;
}

}  // namespace plat
