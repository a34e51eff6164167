// Winsock's view of BSD sockets: SOCKET values, the WSA error numbers that the program compares
// (10035 would-block, 10055 no buffers, ...) kept in a thread-local last error, and sends that
// never raise SIGPIPE.
#pragma once

#include "platform/base/wintypes.h"

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;

int WSAGetLastError();
void WSASetLastError(int error);
// Start-up and clean-up have nothing to do here but keep their results; start-up also makes
// sure no write to a closed connection can raise SIGPIPE.
int WSAStartup(WORD version, void* data);
int WSACleanup();
int closesocket(SOCKET s);

namespace plat {

// Maps an errno value to its WSA number (unknown values map to 10000 + errno).
int WsaFromErrno(int err);
// Sets the thread's WSA last error from errno and returns it.
int SetWsaErrorFromErrno();
// Ignores SIGPIPE process-wide (idempotent); sends should still pass MSG_NOSIGNAL.
void IgnoreSigpipe();
// Puts a socket in non-blocking mode (FIONBIO 1) or back.
bool SetNonBlocking(SOCKET s, bool on);

}  // namespace plat
