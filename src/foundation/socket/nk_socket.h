// The connection side of the socket library: a socket address, the abstract connection source
// that carries the framing parameters, the TCP client, the runner interface, and the two handler
// bases that own an open socket and cut length-framed messages out of the TCP stream.
//
// Sockets belong to the runner while it watches them: a registered socket is closed only by the
// runner thread, or after the runner has acknowledged its removal (the *AndWait calls), so a
// descriptor number can never be reused by a new socket while the runner still polls the old one.
#pragma once

#include "foundation/socket/nk_bytebuffer.h"
#include "platform/base/sockerr.h"
#include "platform/base/sync.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class NK_Socket_Handler;
class NK_Socket_Runner;
class NK_Socket_Reconnector;

class NK_Socket_INET_Addr {
public:
    // family selector 0 IPv4, 1 IPv6.
    explicit NK_Socket_INET_Addr(std::uint32_t familySelector = 0);
    virtual ~NK_Socket_INET_Addr() = default;

    // Resolves host (numeric or name, IPv4) and stores it with the port; 0 or -1. On failure the
    // entry keeps 0.0.0.0 with the port. Sets the thread's WSA last error to getaddrinfo's result.
    int Set(const std::string& host, std::uint16_t port);
    // Numeric host text (at most 31 characters and the terminator) and port of a socket's local
    // end; 0, or the failing call's result.
    static int GetLocalAddr(SOCKET s, char hostOut[32], std::uint16_t* portOut);

    const sockaddr* Address() const { return &m_addr.sa; }
    socklen_t Length() const { return m_family > 0 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }
    std::uint32_t FamilySelector() const { return m_family; }
    std::uint16_t Port() const { return ntohs(m_addr.v4.sin_port); }

private:
    std::uint32_t m_family;
    union {
        sockaddr sa;
        sockaddr_in v4;
        sockaddr_in6 v6;
    } m_addr;
};
static_assert(sizeof(sockaddr_in6) == 28, "address storage is 28 bytes");
static_assert(sizeof(sockaddr_in) == 16);

// Reads the frame length (first two bytes, signed 16-bit little-endian, so 0x8000-0xFFFF read
// as negative); `available` is the count of readable bytes (at least 2).
int NK_GetLength16(const std::uint8_t* bytes, std::uint32_t available);
void NK_SetLength16(std::uint8_t* bytes, std::uint16_t value);

class NK_Socket_Source {
public:
    using LengthGetter = int (*)(const std::uint8_t* bytes, std::uint32_t available);
    using LengthSetter = void (*)(std::uint8_t* bytes, std::uint16_t value);

    virtual ~NK_Socket_Source() = default;
    // Runner thread: the runner has closed this source's handler.
    virtual int OnHandlerClosed() { return 0; }
    virtual int Send(const void*, int, int) { return 0; }
    virtual int Recv(void*, int, int) { return 0; }
    // A handler bound to this source is being destroyed; the source forgets it.
    virtual void OnHandlerDestroyed(NK_Socket_Handler* handler)
    {
        NK_Socket_Handler* expected = handler;
        m_handler.compare_exchange_strong(expected, nullptr);
    }

    // Set by the owner before the source opens; read by the runner, the reconnector and senders,
    // and cleared by a handler going away on its own thread.
    std::atomic<NK_Socket_Handler*> m_handler{nullptr};
    NK_Socket_Runner* m_runner = nullptr;
    std::uint32_t m_unused = 0;
    std::uint32_t m_bufferSize = 4096;
    std::uint32_t m_maxMessage = 4096;  // largest frame accepted (and sent)
    std::uint8_t m_headerLength = 2;
    std::uint8_t m_registerWithRunner = 1;
    LengthGetter m_getLength = NK_GetLength16;
    LengthSetter m_setLength = NK_SetLength16;
};

class NK_Socket_TcpClient : public NK_Socket_Source {
public:
    NK_Socket_TcpClient();
    // Takes the handler out of the runner (acknowledged) and closes its socket; leaves the
    // reconnector's list.
    ~NK_Socket_TcpClient() override;

    // Caller's thread (UI). Replaces the address list with host:port and opens, unless
    // auto-reconnect is set (then the reconnector opens). Returns Open's code or 0.
    int Connect(const std::string& host, std::uint16_t port);
    // Appends an entry even when the host does not resolve (its connect then fails with -4).
    int AddAddress(const std::string& host, std::uint16_t port);
    // Caller's or reconnector's thread. 0 connected (or already), -1 no address, -2 socket
    // failed, -3 bind failed, -4 connect failed or timed out, -5 the handler refused the socket.
    int Open();
    // Reconnector thread, under the reconnector's lock: when auto-reconnect is set, the client is
    // not connected and its handler allows it, opens. The handler is asked and opened under the
    // client's lock, which a handler going away takes to leave the client, so it is never asked
    // while being freed nor opened again half-way through its destruction.
    void ReopenIfWanted();
    // Caller's thread: ends the connection. A registered handler is removed through the runner,
    // which runs the handler's Close, closes the socket and reports OnHandlerClosed before this
    // returns; an unregistered one is closed here. Clears auto-reconnect and connected.
    int CloseConnection();

    // Runner thread.
    int OnHandlerClosed() override;
    void OnHandlerDestroyed(NK_Socket_Handler* handler) override;
    // One send / receive of one buffer on the handler's socket; see the codes in the .cpp.
    int Send(const void* buffer, int length, int flags) override;
    int Recv(void* buffer, int length, int flags) override;

    // 0 connected, -1 otherwise. timeoutMs 0 means a blocking connect. The socket stays
    // non-blocking when a time-out was given.
    static int ConnectWithTimeout(SOCKET s, const sockaddr* address, socklen_t length, std::uint32_t timeoutMs);

    bool IsConnected() const { return m_connected.load() != 0; }
    bool AutoReconnect() const { return m_autoReconnect.load() != 0; }
    void SetAutoReconnect(bool on) { m_autoReconnect = on ? 1 : 0; }
    std::size_t AddressCount() const { return m_addresses.size(); }
    // The entry the last Open used (tests of the rotation).
    std::uint16_t LastOpenedPort() const { return m_lastPort.load(); }

    std::string m_localHost;
    std::uint16_t m_localPort = 0;
    std::uint8_t m_bindLocal = 0;
    std::uint32_t m_nextAddress = 0;
    std::uint32_t m_connectTimeoutMs = 15000;

private:
    friend class NK_Socket_Reconnector;
    std::vector<NK_Socket_INET_Addr> m_addresses;
    std::atomic<std::uint8_t> m_connected{0};
    std::atomic<std::uint8_t> m_autoReconnect{0};
    std::atomic<std::uint16_t> m_lastPort{0};
    // Serialises Connect, Open and CloseConnection between the UI and the reconnector.
    CRITICAL_SECTION m_csOpen;
    NK_Socket_Reconnector* m_reconnector = nullptr;
    // The handler this client last opened (and so linked to itself); only that one is touched at
    // destruction, since a handler that was never opened cannot tell the client it went away.
    NK_Socket_Handler* m_openedHandler = nullptr;
};

// The runner interface. Every operation but the destructor defaults to 0.
class NK_Socket_Runner {
public:
    virtual ~NK_Socket_Runner() = default;
    virtual int SetBufferSize(std::uint32_t, std::uint32_t) { return 0; }
    virtual std::uint32_t GetBufferSize() { return 0; }
    virtual std::uint8_t* GetBuffer() { return nullptr; }
    virtual int Open(std::uint32_t, int, int, int) { return 0; }
    virtual int Close() { return 0; }
    virtual int RegisterHandler(NK_Socket_Handler*, int) { return 0; }
    virtual int UnregisterHandler(NK_Socket_Handler*) { return 0; }
    virtual int DetachHandler(NK_Socket_Handler*) { return 0; }
    virtual int HandlerCount() { return 0; }
    virtual int RunOnce() { return 0; }
    virtual int SelectCycle(int) { return 0; }
    virtual int Start(int) { return 0; }
    virtual int Join() { return 0; }
    virtual int Stop() { return 0; }
    // Blocks until every request queued before the call has been applied by the runner (or
    // applies them itself when the runner thread is not running). Not from the runner thread.
    virtual int WaitApplied() { return 0; }
    // Unregister / detach, then wait for the runner to apply it. Returns the queuing result.
    int UnregisterHandlerAndWait(NK_Socket_Handler* handler)
    {
        int r = UnregisterHandler(handler);
        WaitApplied();
        return r;
    }
    int DetachHandlerAndWait(NK_Socket_Handler* handler)
    {
        int r = DetachHandler(handler);
        WaitApplied();
        return r;
    }
};

class NK_Socket_Handler {
public:
    NK_Socket_Handler();
    virtual ~NK_Socket_Handler();
    NK_Socket_Handler(const NK_Socket_Handler&) = delete;
    NK_Socket_Handler& operator=(const NK_Socket_Handler&) = delete;

    // Stores socket, source and runner and makes the socket non-blocking; 0.
    virtual int Open(SOCKET s, NK_Socket_Source* source, NK_Socket_Runner* runner);
    // Runner thread, when the runner removes the handler.
    virtual int Close() { return 0; }
    // Runner thread, when the socket is readable; negative ends the connection.
    virtual int HandleInput() { return 0; }
    // Reconnector thread; the client is reopened only when this is 0 or more.
    virtual int MayReconnect() { return 0; }
    // Opening thread, after a successful connect and registration.
    virtual int OnOpen() { return 0; }

    SOCKET GetSocket() const { return m_socket.load(); }
    // Closes the socket (if any) under the socket lock and marks it invalid. Only for a socket
    // the runner no longer watches.
    void CloseSocket();
    // Held while the socket is replaced or closed and while a sender writes to it.
    CRITICAL_SECTION& SocketLock() { return m_csSocket; }
    NK_Socket_Source* Source() const { return m_source.load(); }
    // The source is going away: the handler forgets it and its runner (the source has already
    // taken the handler out of the runner).
    void ForgetSource(NK_Socket_Source* source)
    {
        if (m_source.load() != source) return;
        m_source = nullptr;
        m_runner = nullptr;
    }
    NK_Socket_Runner* Runner() const { return m_runner.load(); }

    // Runner bookkeeping: the registered flag is guarded by the runner's handler lock, the index
    // belongs to the runner thread.
    std::uint32_t m_registered = 0;
    std::int32_t m_index = -1;

protected:
    void SetSocket(SOCKET s);

private:
    std::atomic<SOCKET> m_socket{INVALID_SOCKET};
    std::atomic<NK_Socket_Source*> m_source{nullptr};
    std::atomic<NK_Socket_Runner*> m_runner{nullptr};
    CRITICAL_SECTION m_csSocket;
};

class NK_Socket_Message_Handler : public NK_Socket_Handler {
public:
    NK_Socket_Message_Handler() = default;
    ~NK_Socket_Message_Handler() override = default;

    // Resets the framing state; the message buffer is reserved to the source's max message.
    int Open(SOCKET s, NK_Socket_Source* source, NK_Socket_Runner* runner) override;
    int Close() override { return 0; }
    // Runner thread: reads and cuts frames (see the .cpp). 0, or -1 to end the connection.
    int HandleInput() override;
    int MayReconnect() override { return 0; }
    int OnOpen() override { return 0; }
    // Runner thread: every read before framing; negative ends the input.
    virtual int OnRawInput(const std::uint8_t*, int, int) { return 0; }
    // Runner thread: one whole frame, valid only during the call; negative ends the input.
    virtual int OnMessage(const std::uint8_t*, int) { return 0; }

    // Cuts frames out of n received bytes (HandleInput after its read). Public for the fuzz
    // target and benchmarks, which feed bytes without a socket. 0, or -1 on a bad length or a
    // negative OnMessage.
    int ConsumeInput(const std::uint8_t* data, std::uint32_t n);

private:
    std::uint32_t m_bodyRemaining = 0;
    std::uint8_t m_headerCount = 0;
    NK_ByteBuffer m_message;
};
