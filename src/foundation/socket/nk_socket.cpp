/*
 * Opens TCP connections, hands their sockets to a runner and cuts the received stream into
 * length-framed messages. A client takes the next address from its list, connects with a time-out,
 * opens its handler on the socket and registers the handler with the runner. When the socket is
 * readable, HandleInput reads into the runner's buffer and ConsumeInput delivers whole frames
 * through OnMessage, keeping a partial frame for the next read. The client's m_csOpen serialises
 * opening and closing, while the handler's socket lock keeps a send and a close apart. Client and
 * handler point at each other, so whichever is destroyed first unlinks itself.
 */
#include "foundation/socket/nk_socket.h"

#include "foundation/socket/nk_reconnector.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// Address

NK_Socket_INET_Addr::NK_Socket_INET_Addr(std::uint32_t familySelector) : m_family(familySelector)
{
    std::memset(&m_addr, 0, sizeof m_addr);
    m_addr.sa.sa_family = familySelector > 0 ? AF_INET6 : AF_INET;
}

int NK_Socket_INET_Addr::Set(const std::string& host, std::uint16_t port)
{
    // Filled in before the lookup, so a failed lookup leaves an entry that ConnectWithTimeout
    // turns away instead of a stale address.
    std::memset(&m_addr, 0, sizeof m_addr);
    m_addr.v4.sin_family = AF_INET;
    m_addr.v4.sin_port = htons(port);
    char portText[16];
    std::snprintf(portText, sizeof portText, "%d", static_cast<int>(port));
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    int rc = getaddrinfo(host.c_str(), portText, &hints, &result);
    WSASetLastError(rc);
    // Only the first result is used, and its length is checked because the copy must fit the
    // 28-byte union.
    if (rc == 0 && result && result->ai_addr && result->ai_addrlen <= sizeof m_addr) {
        std::memcpy(&m_addr, result->ai_addr, result->ai_addrlen);
        m_addr.v4.sin_port = htons(port);
        freeaddrinfo(result);
        return 0;
    }
    if (result) freeaddrinfo(result);
    return -1;
}

int NK_Socket_INET_Addr::GetLocalAddr(SOCKET s, char hostOut[32], std::uint16_t* portOut)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int rc = getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    if (rc != 0) {
        plat::SetWsaErrorFromErrno();
        return rc;
    }
    if (portOut) {
        if (addr.ss_family == AF_INET6)
            *portOut = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
        else
            *portOut = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    }
    // IPv4 text needs at most 15 characters, but a full IPv6 address can take 39; that does not
    // fit and comes back as an error, with the port already stored.
    rc = getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, hostOut, 32, nullptr, 0, NI_NUMERICHOST);
    WSASetLastError(rc);
    return rc;
}

int NK_GetLength16(const std::uint8_t* bytes, std::uint32_t)
{
    // Bytes 34 12 (hex) give 0x1234 = 4660; FF FF gives -1, which ConsumeInput rejects as shorter
    // than the length field.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

void NK_SetLength16(std::uint8_t* bytes, std::uint16_t value)
{
    // Low byte first: 300 is 0x012C and is stored as 2C 01 (hex).
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// ---------------------------------------------------------------------------------------------
// Handlers

NK_Socket_Handler::NK_Socket_Handler() { InitializeCriticalSection(&m_csSocket); }

NK_Socket_Handler::~NK_Socket_Handler()
{
    // The owner has taken the handler out of the runner by now; a socket still held is ours.
    CloseSocket();
    // The source is null when the handler was never opened, or when the client was destroyed first
    // and called ForgetSource.
    if (NK_Socket_Source* source = m_source.load()) source->OnHandlerDestroyed(this);
    DeleteCriticalSection(&m_csSocket);
}

int NK_Socket_Handler::Open(SOCKET s, NK_Socket_Source* source, NK_Socket_Runner* runner)
{
    // The handler owns the socket from here on. A previous socket is not closed by this, so Open
    // in the client closes it beforehand.
    SetSocket(s);
    m_source = source;
    m_runner = runner;
    // HandleInput reads until recv would block; on a blocking socket it would hang after a read
    // that exactly filled the buffer.
    plat::SetNonBlocking(s, true);
    return 0;
}

void NK_Socket_Handler::SetSocket(SOCKET s)
{
    plat::CritLock hold(m_csSocket);
    m_socket = s;
}

void NK_Socket_Handler::CloseSocket()
{
    plat::CritLock hold(m_csSocket);
    // The exchange makes a second call harmless, as it finds INVALID_SOCKET. Send reads the
    // descriptor under the same lock, so it cannot write to a number that has just been closed.
    SOCKET s = m_socket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET) closesocket(s);
}

int NK_Socket_Message_Handler::Open(SOCKET s, NK_Socket_Source* source, NK_Socket_Runner* runner)
{
    NK_Socket_Handler::Open(s, source, runner);
    m_message.Reserve(source ? source->m_maxMessage : 4096);
    // Bytes of a frame cut off by the previous connection must go, along with both counters, or
    // the new stream would be framed from the wrong position.
    m_message.Clear();
    m_bodyRemaining = 0;
    m_headerCount = 0;
    return 0;
}

int NK_Socket_Message_Handler::HandleInput()
{
    NK_Socket_Runner* runner = Runner();
    if (!runner) return -1;
    std::uint8_t* buffer = runner->GetBuffer();
    const std::uint32_t size = runner->GetBufferSize();
    if (!buffer || size == 0) return -1;
    int readNumber = 0;
    for (;;) {
        ssize_t n = recv(GetSocket(), buffer, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = plat::SetWsaErrorFromErrno();
            // Would-block means the socket is drained for now, so the connection stays up; other
            // errors end it.
            return err == WSAEWOULDBLOCK ? 0 : -1;
        }
        if (n == 0) return -1;  // the peer closed
        ++readNumber;
        if (OnRawInput(buffer, static_cast<int>(n), readNumber) < 0) return -1;
        if (ConsumeInput(buffer, static_cast<std::uint32_t>(n)) < 0) return -1;
        // A short read means nothing more was waiting, which saves a further recv. With a
        // 4096-byte buffer, 1000 bytes return here, while exactly 4096 go round again and may end
        // at would-block.
        if (static_cast<std::uint32_t>(n) < size) return 0;
        // The buffer was filled: more may be waiting.
    }
}

// Works as a state machine that survives between calls. With m_bodyRemaining above 0, a frame of
// known length is being completed; with m_headerCount above 0, only part of the length field has
// arrived; with both 0, p stands at the start of a frame. The two are never non-zero together, and
// m_message holds the partial frame from its first byte, length field included.
int NK_Socket_Message_Handler::ConsumeInput(const std::uint8_t* p, std::uint32_t left)
{
    NK_Socket_Source* source = Source();
    const std::uint32_t H = source ? source->m_headerLength : 2;
    const std::uint32_t maxMessage = source ? source->m_maxMessage : 4096;
    const NK_Socket_Source::LengthGetter getLength =
        source && source->m_getLength ? source->m_getLength : NK_GetLength16;
    // A length shorter than its own field cannot be a frame (and would make the body to append
    // negative when the field arrived split), so it ends the connection like any bad length.
    auto badLength = [&](int L) { return L < static_cast<int>(H) || L > static_cast<int>(maxMessage); };

    while (left > 0) {
        if (m_bodyRemaining > 0) {
            // Example: a 10-byte frame of which 4 bytes came first leaves 6 to go. A read of 3
            // leaves 3; a following read of 5 completes the frame and keeps 2 bytes for the next
            // one.
            if (left < m_bodyRemaining) {
                if (!m_message.Write(p, left)) return -1;
                m_bodyRemaining -= left;
                return 0;
            }
            if (!m_message.Write(p, m_bodyRemaining)) return -1;
            p += m_bodyRemaining;
            left -= m_bodyRemaining;
            m_bodyRemaining = 0;
            int r = OnMessage(m_message.ReadPtr(), static_cast<int>(m_message.Unread()));
            // Cleared only after OnMessage, which reads straight from this buffer, but before the
            // result is tested, so the state is between frames even when the handler ends the
            // input.
            m_message.Clear();
            if (r < 0) return -1;
            continue;
        }
        if (m_headerCount == 0) {
            if (left < H) {
                if (!m_message.Write(p, left)) return -1;
                m_headerCount = static_cast<std::uint8_t>(left);
                return 0;
            }
            const int L = getLength(p, left);
            // Must precede the casts below: a negative length would turn into a huge unsigned one
            // and wait for bytes that never come, and a length of 0 would never advance p.
            if (badLength(L)) return -1;
            if (left < static_cast<std::uint32_t>(L)) {
                if (!m_message.Write(p, left)) return -1;
                // The length counts the whole frame, its own field included: with L = 100 and 40
                // bytes at hand, 60 are still to come.
                m_bodyRemaining = static_cast<std::uint32_t>(L) - left;
                return 0;
            }
            // Whole frames are delivered in place, without copying.
            int r = OnMessage(p, L);
            p += L;
            left -= static_cast<std::uint32_t>(L);
            if (r < 0) return -1;
            continue;
        }
        // Part of the length field is buffered.
        if (m_headerCount + left < H) {
            // Reached only with a length field of more than 2 bytes; with 2, one byte is buffered
            // and any further byte completes it.
            if (!m_message.Write(p, left)) return -1;
            m_headerCount = static_cast<std::uint8_t>(m_headerCount + left);
            return 0;
        }
        const std::uint32_t take = H - m_headerCount;
        if (!m_message.Write(p, take)) return -1;
        p += take;
        left -= take;
        const int L = getLength(m_message.ReadPtr(), H);
        if (badLength(L)) return -1;
        // The length is known now, so whatever is still missing is tracked by m_bodyRemaining
        // instead.
        m_headerCount = 0;
        // The field is already buffered, so only the rest counts: L = 10 with a 2-byte field
        // leaves 8, and if 5 are at hand, 3 remain. The length check keeps this from wrapping
        // below zero.
        const std::uint32_t body = static_cast<std::uint32_t>(L) - H;
        if (left < body) {
            if (!m_message.Write(p, left)) return -1;
            m_bodyRemaining = body - left;
            return 0;
        }
        if (!m_message.Write(p, body)) return -1;
        p += body;
        left -= body;
        int r = OnMessage(m_message.ReadPtr(), L);
        m_message.Clear();
        if (r < 0) return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// TCP client

NK_Socket_TcpClient::NK_Socket_TcpClient()
{
    m_addresses.reserve(3);
    InitializeCriticalSection(&m_csOpen);
}

NK_Socket_TcpClient::~NK_Socket_TcpClient()
{
    // Done before m_csOpen is taken: ReopenIfWanted runs under the reconnector's lock and then
    // takes m_csOpen, and taking the two in the opposite order could deadlock.
    if (m_reconnector) m_reconnector->Remove(this);
    {
        plat::CritLock hold(m_csOpen);
        if (NK_Socket_Handler* handler = m_openedHandler) {
            if (m_runner) m_runner->DetachHandlerAndWait(handler);
            handler->CloseSocket();
            // From here the handler's destructor no longer calls back into this client.
            handler->ForgetSource(this);
        }
        m_openedHandler = nullptr;
        m_handler = nullptr;
        m_connected = 0;
        m_autoReconnect = 0;
        m_addresses.clear();
        m_localHost.clear();
    }
    // The inner scope has released the lock by now; it must not be deleted while held.
    DeleteCriticalSection(&m_csOpen);
}

int NK_Socket_TcpClient::Connect(const std::string& host, std::uint16_t port)
{
    // AddAddress and Open take this lock again on the same thread, so it has to be recursive.
    plat::CritLock hold(m_csOpen);
    m_localHost.clear();
    m_localPort = 0;
    m_bindLocal = 0;
    m_addresses.clear();
    AddAddress(host, port);
    m_nextAddress = static_cast<std::uint32_t>(m_addresses.size() - 1);
    if (m_autoReconnect) return 0;
    // If the client is still connected, Open returns 0 at once and the new address is used by the
    // next real open.
    return Open();
}

int NK_Socket_TcpClient::AddAddress(const std::string& host, std::uint16_t port)
{
    plat::CritLock hold(m_csOpen);
    NK_Socket_INET_Addr addr(0);
    addr.Set(host, port);
    m_addresses.push_back(addr);
    return 0;
}

int NK_Socket_TcpClient::Open()
{
    plat::CritLock hold(m_csOpen);
    if (m_connected) return 0;
    if (m_addresses.empty()) return -1;
    NK_Socket_Handler* handler = m_handler.load();
    NK_Socket_Runner* runner = m_runner;
    if (handler) {
        // The old socket leaves the runner before it is closed here; the runner acknowledges, so
        // it cannot poll a descriptor that a new socket might reuse.
        if (m_registerWithRunner && runner) runner->DetachHandlerAndWait(handler);
        handler->CloseSocket();
    }
    // The index moves on before the attempt, so a failing address is not retried until the others
    // have had their turn: three entries are tried as 0, 1, 2, 0.
    if (m_nextAddress >= m_addresses.size()) m_nextAddress = 0;
    const NK_Socket_INET_Addr& entry = m_addresses[m_nextAddress++];
    m_lastPort = entry.Port();

    SOCKET s = socket(entry.FamilySelector() == 1 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s < 0) {
        plat::SetWsaErrorFromErrno();
        return -2;
    }
    if (m_bindLocal) {
        NK_Socket_INET_Addr local(0);
        local.Set(m_localHost, m_localPort);
        int one = 1;
        // Lets a fixed local port be bound again while an earlier connection from it lingers in
        // TIME_WAIT.
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(s, local.Address(), local.Length()) != 0) {
            plat::SetWsaErrorFromErrno();
            closesocket(s);
            return -3;
        }
    }
    if (ConnectWithTimeout(s, entry.Address(), entry.Length(), m_connectTimeoutMs) < 0) {
        closesocket(s);
        return -4;
    }
    if (!handler || handler->Open(s, this, runner) < 0) {
        // A handler may refuse after it has stored the socket. Then it must do the closing, so
        // that it does not keep a dead descriptor; otherwise the socket is still ours. Either way
        // it is closed once.
        if (handler && handler->GetSocket() == s)
            handler->CloseSocket();
        else
            closesocket(s);
        return -5;
    }
    m_openedHandler = handler;
    // Connected is raised, and the open reported, before the runner can see the socket: a close
    // that the runner reports at once (the peer closed straight after accepting) must come after
    // both, or the open would overwrite it and the connection would seem open for good.
    m_connected = 1;
    handler->OnOpen();
    if (m_registerWithRunner && runner) runner->RegisterHandler(handler, 1);
    return 0;
}

void NK_Socket_TcpClient::ReopenIfWanted()
{
    plat::CritLock hold(m_csOpen);
    // Tested under the lock, since CloseConnection may have cleared auto-reconnect while this
    // thread waited for it.
    if (!m_autoReconnect || m_connected) return;
    NK_Socket_Handler* handler = m_handler.load();
    if (handler && handler->MayReconnect() >= 0) Open();
}

int NK_Socket_TcpClient::CloseConnection()
{
    plat::CritLock hold(m_csOpen);
    m_autoReconnect = 0;
    if (NK_Socket_Handler* handler = m_handler.load()) {
        // This waits for the runner with m_csOpen held, so nothing the runner calls in the
        // meantime may take that lock.
        if (m_runner) m_runner->UnregisterHandlerAndWait(handler);
        if (handler->GetSocket() != INVALID_SOCKET) {
            // Not watched by the runner (never registered, or detached): close it here.
            handler->Close();
            handler->CloseSocket();
        }
    }
    // Needed for a handler closed here, for which the runner reports no OnHandlerClosed.
    m_connected = 0;
    return 0;
}

void NK_Socket_TcpClient::OnHandlerDestroyed(NK_Socket_Handler* handler)
{
    plat::CritLock hold(m_csOpen);
    NK_Socket_Handler* expected = handler;
    // Cleared only if the client still points at this handler; if the owner has set another one,
    // that one and the connected flag stay untouched.
    if (m_handler.compare_exchange_strong(expected, nullptr)) m_connected = 0;
    if (m_openedHandler == handler) m_openedHandler = nullptr;
}

int NK_Socket_TcpClient::OnHandlerClosed()
{
    // Takes no lock, because CloseConnection may be holding m_csOpen while it waits for this very
    // call; the flag is atomic instead.
    m_connected = 0;
    return 0;
}

int NK_Socket_TcpClient::ConnectWithTimeout(SOCKET s, const sockaddr* address, socklen_t length,
                                            std::uint32_t timeoutMs)
{
    // The unspecified address is no destination: Linux would reach the local host with it, the
    // platform the client was made for refuses it, and a reconnect to an unset address must fail.
    if (address && address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in)) &&
        reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == 0) {
        WSASetLastError(WSAEADDRNOTAVAIL);
        return -1;
    }
    if (timeoutMs == 0) {
        int rc = connect(s, address, length);
        if (rc != 0) plat::SetWsaErrorFromErrno();
        return rc == 0 ? 0 : -1;
    }
    // Makes connect return at once with EINPROGRESS, so that the poll below can limit the wait.
    plat::SetNonBlocking(s, true);
    int rc = connect(s, address, length);
    if (rc == 0) return 0;
    // An interrupted connect carries on in the background, so EINTR is waited for just like
    // EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR) {
        plat::SetWsaErrorFromErrno();
        return -1;
    }
    pollfd p{};
    p.fd = s;
    p.events = POLLOUT;
    int n;
    do {
        // poll takes a signed int and waits without limit on a negative one, so larger values are
        // capped at 0x7FFFFFFF.
        n = poll(&p, 1, static_cast<int>(timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : timeoutMs));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        WSASetLastError(WSAETIMEDOUT);
        return -1;
    }
    if (!(p.revents & (POLLOUT | POLLERR | POLLHUP))) return -1;
    int err = 0;
    socklen_t len = sizeof err;
    // A socket also becomes ready when the connect has failed, for instance when it was refused;
    // only SO_ERROR tells the outcome.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return -1;
    if (err != 0) {
        WSASetLastError(plat::WsaFromErrno(err));
        return -1;
    }
    return 0;
}

// Makes one attempt and returns the bytes taken, which may be fewer than length, so the caller
// must send the rest. A 0 can mean not connected or a full send buffer; IsConnected tells these
// apart.
int NK_Socket_TcpClient::Send(const void* buffer, int length, int flags)
{
    NK_Socket_Handler* handler = m_handler.load();
    if (!m_connected || !handler || length < 0) return 0;
    ssize_t n;
    {
        plat::CritLock hold(handler->SocketLock());
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which by default ends the process.
        n = send(handler->GetSocket(), buffer, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL);
    }
    if (n > 0) return static_cast<int>(n);
    if (n < 0) {
        int err = plat::SetWsaErrorFromErrno();
        // Would-block and no-buffers are transient: the connection stays up.
        if (err == WSAEWOULDBLOCK || err == WSAENOBUFS) return 0;
    }
    // Only the flag drops. The descriptor stays open because the runner may still be polling it;
    // the next Open detaches the handler before closing it.
    m_connected = 0;
    return static_cast<int>(n);
}

int NK_Socket_TcpClient::Recv(void* buffer, int length, int flags)
{
    NK_Socket_Handler* handler = m_handler.load();
    if (!m_connected || !handler || length < 0) return 0;
    ssize_t n = recv(handler->GetSocket(), buffer, static_cast<std::size_t>(length), flags);
    if (n > 0) return static_cast<int>(n);
    if (n < 0) {
        int err = plat::SetWsaErrorFromErrno();
        if (err == WSAEWOULDBLOCK) return 0;
    }
    // Reached on a hard error or when the peer has closed. The latter returns 0, as would-block
    // does, but only would-block leaves the client connected.
    m_connected = 0;
    return static_cast<int>(n);
}
