// One TCP connection of the session to a server (the session owns two: login and lobby server,
// room server). It joins the socket library's TCP client and window handler to the UI thread:
// the library's window task delivers the connection's events to a hidden message window, whose
// handlers call the session's dispatcher and report a lost connection. It also keys the room
// connection's cipher after the room login.
//
// Which thread calls: every operation runs on the UI thread (the thread of the first Connect);
// events reach the hidden window from the window-task worker by blocking sends.
#pragma once

#include "foundation/socket/net_msg_wnd_handler.h"
#include "foundation/socket/nk_socket.h"
#include "platform/base/wintypes.h"
#include "session/interfaces.h"

#include <cstdint>
#include <string>
#include <string_view>

class CClientApplication;

class COrmaTcpClient {
public:
    enum State : int { kIdle = 0, kConnectIssued = 1, kConnected = 2, kClosing = 3 };
    static constexpr int kHiddenWindowId = 769;
    static constexpr std::uint32_t kCloseWaitMs = 3000;

    // Creates the socket client and its handler and makes sure the socket runtime exists.
    COrmaTcpClient(IClientSocketService2* service, CClientApplication* session);
    // Closes, then takes the handler out of the runtime (acknowledged) before anything goes.
    ~COrmaTcpClient();
    COrmaTcpClient(const COrmaTcpClient&) = delete;
    COrmaTcpClient& operator=(const COrmaTcpClient&) = delete;

    // port in host order, address IPv4 in network byte order. False for 0xFFFFFFFF (nothing
    // changes) or when the connect fails. Blocks up to the library's connect time-out (15 s).
    bool Connect(std::uint16_t port, std::uint32_t address);
    // Ends the connection: waits (serving sent messages) up to 3000 ms for the library's close
    // event when there was a socket to close. Always true.
    bool Close();
    // Keys the send and the receive cipher (ECB, 16-byte key and block) and turns both
    // directions on. 0, or -1 when the cipher refuses the key.
    int SetCipherKey(const std::uint8_t key[16], const std::uint8_t chain[16]);
    // The same from a key text: its first 16 bytes, zero-padded when it is shorter.
    int SetCipherKeyFromText(std::string_view keyText);
    // The send entry: queues one application message (enciphered when keyed). 0 or the
    // library's refusal code; a queued message's ticket goes to `ticket` when one is given.
    int SendData(const void* bytes, std::uint32_t length, std::uint64_t* ticket = nullptr);
    // The ticket of the last message written whole. Once the connection has closed, a message it
    // took with a higher ticket never left (the library drops what a closed socket had queued).
    std::uint64_t WrittenThrough() const { return m_handler.WrittenThrough(); }
    // Whether the socket is open and takes messages (it refuses them from the moment it closes,
    // before the close has been reported to the UI thread).
    bool TakesMessages() const { return m_handler.ControlState() == 1; }

    // Hands the client to the reconnector's thread, which reopens it every interval until it is
    // connected or the mark is taken off (a single byte store, any time).
    void ArmReconnect(NK_Socket_Reconnector* reconnector) { reconnector->Add(&m_client); }
    void SetReconnectMark(bool on) { m_client.SetAutoReconnect(on); }
    bool ReconnectMark() const { return m_client.AutoReconnect(); }

    int GetState() const { return m_state; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    const std::string& LocalAddressText() const { return m_localAddressText; }
    std::uint32_t LocalAddress() const { return m_localAddress; }
    std::uint16_t LocalPort() const { return m_localPort; }
    SOCKET GetSocket() const { return m_handler.GetSocket(); }
    std::uint8_t CipherOption() const { return m_handler.GetOption(); }
    IClientSocketService2* SocketService() const { return m_service; }

    // The serial of the current connection (a new one for every connect).
    std::uint32_t Serial() const { return m_handler.GetSerial(); }

    // Handlers of the hidden window's three messages (public for tests and the fuzz target).
    // The window passes them only the current connection's events: the same client connects
    // again at once when a room is switched or resumed, and a message or close of the earlier
    // connection that was already on its way must not reach the new one.
    LRESULT OnNetData(WPARAM message, LPARAM length);
    LRESULT OnNetOpen(WPARAM, LPARAM);
    LRESULT OnNetClose(WPARAM, LPARAM);

private:
    bool EnsureWindow();
    bool OpenSocketClient(const std::string& host, std::uint16_t port);
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    std::string m_localAddressText;
    std::uint32_t m_localAddress = 0;
    std::uint16_t m_localPort = 0;
    int m_state = kIdle;
    IClientSocketService2* m_service;
    CClientApplication* m_session;
    HWND m_hWnd = nullptr;
    // The client is declared before the handler so the handler (which leaves the runner and the
    // send-control thread) goes first.
    NK_Socket_TcpClient m_client;
    Net_Message_Wnd_Handler m_handler;
};
