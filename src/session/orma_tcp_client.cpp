#include "session/orma_tcp_client.h"

#include "platform/base/sync.h"
#include "platform/msg/msg.h"
#include "session/client_application.h"
#include "session/session_messages.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

COrmaTcpClient::COrmaTcpClient(IClientSocketService2* service, CClientApplication* session)
    : m_service(service), m_session(session)
{
    EnsureSocketRuntime();
}

COrmaTcpClient::~COrmaTcpClient()
{
    Close();
    // No thread may reach the handler or deliver to the window once this returns: the handler
    // leaves the runner and the send-control thread now, and retires its serial so records still
    // queued for it are dropped.
    m_handler.DetachFromRuntime();
    m_handler.SetWindow(nullptr);
    if (m_hWnd && IsWindow(m_hWnd) && plat::GetWindowThreadId(m_hWnd) == GetCurrentThreadId()) DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

bool COrmaTcpClient::EnsureWindow()
{
    if (m_hWnd && IsWindow(m_hWnd)) return true;
    m_hWnd = plat::CreateMessageWindow([this](HWND h, UINT m, WPARAM w, LPARAM l) { return WindowProc(h, m, w, l); });
    if (!m_hWnd) return false;
    m_handler.SetWindow(m_hWnd);
    return true;
}

LRESULT COrmaTcpClient::WindowProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The delivery worker checked the record's connection before its send, but this client may
    // have connected again before the send was served.
    if ((message == WM_NET_DATA || message == WM_NET_OPEN || message == WM_NET_CLOSE) && m_handler.IsStaleDelivery())
        return 0;
    switch (message) {
    case WM_NET_DATA: return OnNetData(wParam, lParam);
    case WM_NET_OPEN: return OnNetOpen(wParam, lParam);
    case WM_NET_CLOSE: return OnNetClose(wParam, lParam);
    default: return 0;
    }
}

bool COrmaTcpClient::OpenSocketClient(const std::string& host, std::uint16_t port)
{
    if (!EnsureSocketRuntime()) return false;
    m_client.m_handler = &m_handler;
    m_client.m_runner = g_pSelectRunner.load();
    m_client.m_unused = 0;
    m_client.m_bufferSize = 131072;
    m_client.m_maxMessage = 16384;
    m_client.m_headerLength = 2;
    m_client.m_registerWithRunner = 1;
    m_client.m_getLength = NK_GetLength16;
    m_client.m_setLength = NK_SetLength16;
    m_client.m_nextAddress = 0;
    m_client.SetAutoReconnect(false);
    return m_client.Connect(host, port) == 0;
}

bool COrmaTcpClient::Connect(std::uint16_t port, std::uint32_t address)
{
    if (address == 0xFFFFFFFFu) return false;
    if (m_state != kIdle) Close();
    if (!EnsureWindow()) return false;
    in_addr a{};
    a.s_addr = address;
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    if (!OpenSocketClient(dotted, port)) return false;
    char local[32] = {};
    std::uint16_t localPort = 0;
    if (NK_Socket_INET_Addr::GetLocalAddr(m_handler.GetSocket(), local, &localPort) == 0) {
        m_localAddressText = local;
        in_addr l{};
        inet_pton(AF_INET, local, &l);
        m_localAddress = ntohl(l.s_addr);
        m_localPort = localPort;
    }
    m_state = kConnectIssued;
    return true;
}

bool COrmaTcpClient::Close()
{
    m_state = kClosing;
    HANDLE closeEvent = g_hSocketCloseEvent.load();
    if (closeEvent) ResetEvent(closeEvent);
    // Whether a close is still to be reported, read after the reset. The runner may close the
    // handler at any moment (the peer went away): it sets the event as the handler's state turns
    // 0, a moment before it lets go of the socket. A handler closed already sets nothing more,
    // and neither does one without a socket, so waiting for them would only stall the caller
    // (for the whole time-out, or for ever on a manual clock); a handler closed from now on, by
    // the runner or by CloseConnection, sets the event after the reset.
    const bool closeToCome = m_handler.GetSocket() != INVALID_SOCKET && m_handler.ControlState() != 0;
    m_client.CloseConnection();
    // The wait serves the window task's sends, so the UI thread and the worker cannot block each
    // other.
    if (closeEvent && closeToCome) WaitForSingleObject(closeEvent, kCloseWaitMs);
    if (closeEvent) SetEvent(closeEvent);
    m_state = kIdle;
    return true;
}

int COrmaTcpClient::SetCipherKey(const std::uint8_t key[16], const std::uint8_t chain[16])
{
    return m_handler.SetCipherKey(key, chain, 0, 16, 16) == 0 ? 0 : -1;
}

int COrmaTcpClient::SetCipherKeyFromText(std::string_view keyText)
{
    // A key text shorter than 16 bytes would leave the rest of the key undefined; both sides
    // pad it with zeros.
    std::uint8_t key[16] = {};
    std::memcpy(key, keyText.data(), keyText.size() < 16 ? keyText.size() : 16);
    return SetCipherKey(key, key);
}

int COrmaTcpClient::SendData(const void* bytes, std::uint32_t length, std::uint64_t* ticket)
{
    return m_handler.SendData(bytes, length, ticket);
}

LRESULT COrmaTcpClient::OnNetData(WPARAM message, LPARAM length)
{
    if (m_session && message && length > 0)
        m_session->OnNetMessage(this, reinterpret_cast<const std::uint8_t*>(message), static_cast<int>(length));
    return 0;
}

LRESULT COrmaTcpClient::OnNetOpen(WPARAM, LPARAM)
{
    m_state = kConnected;
    return 0;
}

LRESULT COrmaTcpClient::OnNetClose(WPARAM, LPARAM)
{
    if (m_state == kConnected) {
        HWND receiver = m_session ? m_session->GetReceiverWindow() : nullptr;
        if (receiver) SendMessageW(receiver, WM_ROOM_CONNECT_LOST, 0, reinterpret_cast<LPARAM>(this));
        return 0;
    }
    m_state = kIdle;
    return 0;
}
