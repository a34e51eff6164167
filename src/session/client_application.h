// The one session object of the process, reached through IApplication: it owns the request
// builder, the user manager, the room manager, the socket-service object, the two server
// connections with one ConnectionSession block each, the handle of the window that receives
// session events, and the image-upload client. The received-message dispatcher is OnNetMessage
// (dispatch.cpp).
//
// Which thread calls: the UI thread, for everything; received messages reach OnNetMessage on it.
#pragma once

#include "platform/base/wintypes.h"
#include "session/interfaces.h"

#include <cstdint>
#include <string>

class COrmaTcpClient;
class CClientInputMsg;
class CClientUserManager;
class CClientRoomManager;
class CImageRelayInterface;
class CUserObject;

// Progress of one connection. state: 0 never used, 1 idle, 2 connecting, 4 logged in (login or
// room login sent), 5 reconnecting. roomStage (room session): 0 not in a room, 1 entering,
// 2 entered, 4 entry refused.
struct ConnectionSession {
    std::uint32_t serverAddress = 0;  // IPv4, host order
    std::uint32_t serverPort = 0;
    std::uint32_t roomStage = 0;
    std::uint32_t state = 0;
    std::uint32_t attempts = 0;
    std::uint32_t connectTime = 0;  // login session: low 32 bits of the start time (s)
    std::int64_t stageTime = 0;     // room session: seconds since 1970
};

constexpr std::uint32_t kSessionStateLoggedIn = 4;
constexpr std::uint32_t kSessionStateReconnecting = 5;

// The settings of the application shell that the session reads; the shell fills them.
struct SessionClientSettings {
    std::u16string imageServerHost;  // at most 256 characters are used
    std::uint16_t imageServerPort = 0;
    std::uint32_t snapshotIntervalMinutes = 0;
};

class CClientApplication : public IApplication {
public:
    // The process-wide session, created on first use (once, in a thread-safe way); null once
    // DeleteInstance has run: it is never made again.
    static CClientApplication* GetInstance();
    // Deletes the process-wide session at the exit (g_pClientApp goes with it). Whoever calls it
    // has stopped the session's threads first (Shutdown).
    static void DeleteInstance();

    CClientApplication();
    ~CClientApplication() override;
    CClientApplication(const CClientApplication&) = delete;
    CClientApplication& operator=(const CClientApplication&) = delete;

    // IApplication
    const char* GetVersion() override { return m_version.c_str(); }
    IInputMsg* GetInputMsg() override;
    IUserManager* GetUserManager() override;
    void* GetReservedPointer() override { return m_reserved; }
    IRoomManager* GetRoomManager() override;
    int Reserved5() override { return 0; }
    std::uint32_t GetReservedValue() override { return m_reservedValue; }
    int Reserved7(int) override { return 0; }

    // Creates the request builder, the user manager, the room manager, the socket service, then
    // the login and the room connection (the first also starts the socket runtime). Once.
    bool Init();
    void CloseLoginConnection();
    // Ensures the socket runtime and, for non-empty data, queues it on the connection.
    bool SendOnConnection(COrmaTcpClient* connection, const void* data, std::uint32_t length);
    // The dispatcher. `from` is the connection that delivered the message (null: neither).
    // True when handled or ignored, false when refused.
    bool OnNetMessage(const COrmaTcpClient* from, const std::uint8_t* message, int length);

    bool InitImageTransfer();
    bool UploadImageFile(const std::u16string& path, std::u16string& nameOut);
    // Finishes the image client, deletes the upload work folders and destroys the builder, the
    // managers, the socket service and both connections. Safe to run twice.
    void Shutdown();

    // Typed access for the session's own code and the windows.
    CClientInputMsg* InputMsg() const { return m_pInputMsg; }
    CClientUserManager* UserManager() const { return m_pUserManager; }
    CClientRoomManager* RoomManager() const { return m_pRoomManager; }
    CUserObject* OwnUser() const;
    COrmaTcpClient* LoginConnection() const { return m_pLoginConn; }
    COrmaTcpClient* RoomConnection() const { return m_pRoomConn; }
    HWND GetReceiverWindow() const { return m_hReceiverWnd; }
    void SetReceiverWindow(HWND hwnd) { m_hReceiverWnd = hwnd; }
    ConnectionSession& LoginSession() { return m_loginSession; }
    ConnectionSession& RoomSession() { return m_roomSession; }
    SessionClientSettings& Settings() { return m_settings; }
    bool ImageClientReady() const { return m_imageReady != 0; }

    // The work folders of the image upload: "<module>\skins\Orma\UpLoad\<id>temp" and "<id>src"
    // as real paths; empty when the module folder is unknown.
    std::string UploadFolder(const char* suffix) const;

    // Texts of WM_LOGIN_FAILED whose receivers do not free them: the session keeps the latest.
    const char16_t* KeepFailureText(std::u16string text);

    // Handlers of the call, balance and notice messages (call_handlers.cpp).
    int OnCallMessage(std::uint16_t type, const std::uint8_t* body, std::uint32_t length, std::uint8_t* copy);

private:
    HWND m_hReceiverWnd = nullptr;
    COrmaTcpClient* m_pLoginConn = nullptr;
    COrmaTcpClient* m_pRoomConn = nullptr;
    CClientProcessNetMsg* m_pSocketService = nullptr;
    ConnectionSession m_loginSession;
    ConnectionSession m_roomSession;
    std::string m_version = "1.0.01";
    CClientUserManager* m_pUserManager = nullptr;
    void* m_reserved = nullptr;
    CClientRoomManager* m_pRoomManager = nullptr;
    CClientInputMsg* m_pInputMsg = nullptr;
    std::uint32_t m_reservedValue = 0;
    CImageRelayInterface* m_pImageClient = nullptr;
    std::uint32_t m_imageReady = 0;
    SessionClientSettings m_settings;
    std::u16string m_failureText;
};

// The global the windows use; set by GetInstance.
extern CClientApplication* g_pClientApp;

// The own user record of that session; null without a session or before it has one.
CUserObject* SessionOwnUser();
