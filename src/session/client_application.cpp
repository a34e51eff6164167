#include "session/client_application.h"

#include "foundation/socket/net_msg_wnd_handler.h"
#include "foundation/util/file_utils.h"
#include "foundation/util/net_utils.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/image_relay.h"
#include "session/orma_tcp_client.h"
#include "session/user_manager.h"

#include <cstring>
#include <mutex>
#include <new>

CClientApplication* g_pClientApp = nullptr;

CUserObject* SessionOwnUser() { return g_pClientApp ? g_pClientApp->OwnUser() : nullptr; }

namespace {

// The process-wide session and whether the exit has deleted it; guarded by the lock, so a window
// on another thread never sees half of a creation or a deletion.
std::mutex g_instanceLock;
CClientApplication* g_instance = nullptr;
bool g_instanceDeleted = false;

}  // namespace

CClientApplication* CClientApplication::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (!g_instance && !g_instanceDeleted) {
        g_instance = new (std::nothrow) CClientApplication;
        g_pClientApp = g_instance;
    }
    return g_instance;
}

void CClientApplication::DeleteInstance()
{
    CClientApplication* gone = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_instanceLock);
        gone = g_instance;
        g_instance = nullptr;
        g_instanceDeleted = true;
    }
    delete gone;
}

CClientApplication::CClientApplication() = default;

CClientApplication::~CClientApplication()
{
    if (m_imageReady && m_pImageClient) m_pImageClient->fini();
    delete m_pImageClient;
    delete m_pInputMsg;
    // The room record's reset clears the user manager's table: the room manager goes first.
    delete m_pRoomManager;
    delete m_pUserManager;
    delete m_pLoginConn;
    delete m_pRoomConn;
    delete m_pSocketService;
    // A session deleted other than by DeleteInstance is not handed out again either: the next
    // GetInstance makes a new one.
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (g_instance == this) g_instance = nullptr;
    if (g_pClientApp == this) g_pClientApp = nullptr;
}

IInputMsg* CClientApplication::GetInputMsg() { return m_pInputMsg; }
IUserManager* CClientApplication::GetUserManager() { return m_pUserManager; }
IRoomManager* CClientApplication::GetRoomManager() { return m_pRoomManager; }

CUserObject* CClientApplication::OwnUser() const { return m_pUserManager ? m_pUserManager->OwnUser() : nullptr; }

bool CClientApplication::Init()
{
    if (!m_pInputMsg) m_pInputMsg = new (std::nothrow) CClientInputMsg(this);
    if (!m_pUserManager) m_pUserManager = new (std::nothrow) CClientUserManager(this);
    if (!m_pRoomManager) m_pRoomManager = new (std::nothrow) CClientRoomManager(this);
    if (!m_pSocketService) m_pSocketService = new (std::nothrow) CClientProcessNetMsg;
    if (!m_pLoginConn) m_pLoginConn = new (std::nothrow) COrmaTcpClient(m_pSocketService, this);
    if (!m_pRoomConn) m_pRoomConn = new (std::nothrow) COrmaTcpClient(m_pSocketService, this);
    return m_pInputMsg && m_pUserManager && m_pRoomManager && m_pSocketService && m_pLoginConn && m_pRoomConn;
}

void CClientApplication::CloseLoginConnection()
{
    if (m_pLoginConn) m_pLoginConn->Close();
    m_loginSession.state = 1;
}

bool CClientApplication::SendOnConnection(COrmaTcpClient* connection, const void* data, std::uint32_t length)
{
    if (!connection || !EnsureSocketRuntime()) return false;
    if (!data || length == 0) return true;
    return connection->SendData(data, length) == 0;
}

const char16_t* CClientApplication::KeepFailureText(std::u16string text)
{
    m_failureText = std::move(text);
    return m_failureText.c_str();
}

std::string CClientApplication::UploadFolder(const char* suffix) const
{
    const std::u16string base = GetModuleDirectory();
    if (base.empty()) return {};
    const CUserObject* own = OwnUser();
    const std::string name = std::to_string(own ? own->userid : 0) + suffix;
    return plat::ResolvePath(plat::Utf16ToUtf8(base) + "/skins/Orma/UpLoad/" + name);
}

bool CClientApplication::InitImageTransfer()
{
    if (m_imageReady && m_pImageClient) m_pImageClient->fini();
    m_imageReady = 0;
    delete m_pImageClient;
    m_pImageClient = CreateImageRelay();
    if (!m_pImageClient) return false;
    const std::string folder = UploadFolder("temp");
    if (folder.empty() || !CreateDirectoryTree(plat::Utf8ToUtf16(folder), 0x80)) return false;
    std::u16string withSlash = plat::Utf8ToUtf16(folder) + u"/";
    char16_t buffer[260] = {};
    if (withSlash.size() >= 260) return false;
    std::memcpy(buffer, withSlash.data(), withSlash.size() * sizeof(char16_t));
    if (m_pImageClient->init(buffer, 4194304, 300000, 4096, 0, 5, "image") != 0) return false;
    m_imageReady = 1;
    return true;
}

bool CClientApplication::UploadImageFile(const std::u16string& path, std::u16string& nameOut)
{
    if (!m_imageReady || !m_pImageClient || path.empty()) return false;
    char name[512] = {};
    const int r = m_pImageClient->get_imagefile_name(path.c_str(), name, 1);
    if (r == kImageAlreadyNamed) {
        nameOut = plat::Utf8ToUtf16(name);
        return true;
    }
    if (r != 0) return false;
    nameOut = plat::Utf8ToUtf16(name);
    std::string host = plat::WideToAnsi(std::u16string_view(m_settings.imageServerHost).substr(0, 256));
    if (host.size() > 255) host.resize(255);
    if (nameOut.empty()) return false;
    return m_pImageClient->upload_imagefile("kpfo", name, 1, host.c_str(), m_settings.imageServerPort) == 0;
}

void CClientApplication::Shutdown()
{
    if (m_imageReady && m_pImageClient) m_pImageClient->fini();
    m_imageReady = 0;
    delete m_pImageClient;
    m_pImageClient = nullptr;

    // Only folders that lie directly in the upload folder are deleted; an unknown module folder
    // deletes nothing (its empty base would otherwise point at the root).
    const std::u16string base = GetModuleDirectory();
    if (!base.empty()) {
        const std::string upload = plat::ResolvePath(plat::Utf16ToUtf8(base) + "/skins/Orma/UpLoad");
        for (const char* suffix : {"temp", "src"}) {
            const std::string target = UploadFolder(suffix);
            if (target.size() > upload.size() + 1 && target.compare(0, upload.size() + 1, upload + "/") == 0 &&
                target.find('/', upload.size() + 1) == std::string::npos)
                plat::RemoveTree(target);
        }
    }

    delete m_pInputMsg;
    m_pInputMsg = nullptr;
    // The room record's reset clears the user manager's table: the room manager goes first.
    delete m_pRoomManager;
    m_pRoomManager = nullptr;
    delete m_pUserManager;
    m_pUserManager = nullptr;
    // The connections go after the socket service they were given; each one leaves the runner,
    // the send-control thread and the window task before it is freed.
    COrmaTcpClient* login = m_pLoginConn;
    COrmaTcpClient* room = m_pRoomConn;
    m_pLoginConn = m_pRoomConn = nullptr;
    delete login;
    delete room;
    delete m_pSocketService;
    m_pSocketService = nullptr;
}
