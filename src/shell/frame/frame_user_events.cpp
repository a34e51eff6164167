// The frame's user events, system notices, user-menu forwarding and frame commands, the handling
// group "UserEvents" of the message table (app/frame_messages.h).
//
// A handler of the group is a CMainFrame member declared with the group's in main_frame.h and
// defined here; its entry goes in the list below (ON_MESSAGE(number, handler), which needs
// `using ThisClass = CMainFrame;` in the function). Until a row has its handler, the map's entry
// for it frees what the message carries, as the row says, and answers 0; a handler frees the
// record itself, on every way out (mainframe::FreeFrameMessageRecord).
#include "shell/frame/main_frame.h"
#include "shell/frame/posted_record.h"

#include "app/config_values.h"
#include "app/local_database.h"
#include "chat/chat_lines.h"
#include "chat/chat_template.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "chat/wnd_user_list.h"
#include "foundation/util/browser.h"
#include "foundation/util/file_utils.h"
#include "foundation/util/net_utils.h"
#include "lobby/room_link_data.h"
#include "lobby/web_links.h"
#include "lobby/wnd_wait_join_room.h"
#include "platform/base/text.h"
#include "platform/msg/msg.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/msgbox.h"
#include "room/wnd_tab_chat_mrg.h"
#include "room/upload_picture_name.h"
#include "room/video_wnd_manager.h"
#include "room/wnd_main_room.h"
#include "room/wnd_props_package.h"
#include "room/wnd_room_passwd.h"
#include "room/wnd_video.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/room_records.h"
#include "session/user_object.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mainframe::PostedRecord;
using mainframe::RecordWord;

// A fixed text field of a record, up to its zero or its end.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, ::strnlen(field, size)); }

constexpr std::int32_t kMaxDelaySeconds = 216000;
constexpr std::uint32_t kNicknameTaken = 0x8019;
constexpr WPARAM kOfflineSecondLogin = 0x1F6;
constexpr WPARAM kOfflineServerClosed = 0x1F9;

}  // namespace

const MsgMapEntry* CMainFrame::UserEventMessageEntries()
{
    using ThisClass = CMainFrame;
    static const MsgMapEntry entries[] = {
        // clang-format off
        ON_MESSAGE(WM_UI_SET_TARGET_USER, OnUiSetTargetUser)
        ON_MESSAGE(WM_UI_TOGGLE_BLOCK_USER, OnToggleBlockUser)
        // user event lines and system messages
        ON_MESSAGE(WM_USER_EVENT_LINE, OnUserEventLine)
        ON_MESSAGE(WM_SYSTEM_MESSAGE, OnSystemMessage)
        // the user menus' commands, members' data, the session's notices and the frame's commands
        ON_MESSAGE(WM_BANNER_MESSAGE, OnBannerMessage)
        ON_MESSAGE(WM_SIEGE_BANNER, OnSiegeBanner)
        ON_MESSAGE(WM_UI_REQUEST_VIDEO, OnUiRequestVideo)
        ON_MESSAGE(WM_UI_USER_DIALOG, OnUiUserDialog)
        ON_MESSAGE(WM_UI_FWD_7441, OnUiCopyUserId)
        ON_MESSAGE(WM_UI_FWD_7442, OnUiCopyNickname)
        ON_MESSAGE(WM_CHAT_INPUT_7453, OnChatInputSmoke)
        ON_MESSAGE(WM_UI_SEND_SHAKE, OnUiSendShake)
        ON_MESSAGE(WM_UI_SHOW_PROPS, OnUiShowProps)
        ON_MESSAGE(WM_ROOM_TITLE_NOTICE, OnRoomTitleNotice)
        ON_MESSAGE(WM_USER_INFO_UPDATED, OnUserInfoUpdated)
        ON_MESSAGE(WM_SERVER_RECORD_7475, OnServerRecord7475)
        ON_MESSAGE(WM_USER_LIST_UPDATE, OnUserListUpdate)
        ON_MESSAGE(WM_NICKNAME_EXISTS, OnNicknameExists)
        ON_MESSAGE(WM_ROOM_RECONNECT_FAILED, OnRoomReconnectFailed)
        ON_MESSAGE(WM_FORCED_OFFLINE, OnForcedOffline)
        ON_MESSAGE(WM_UI_LOCATE_USER, OnUiLocateUser)
        ON_MESSAGE(WM_SERVER_DELAY_REQUEST, OnServerDelayRequest)
        ON_MESSAGE(WM_SERVER_RECORD_745C, OnServerRecord745C)
        ON_MESSAGE(WM_SERVER_RECORD_745F, OnServerRecord745F)
        ON_MESSAGE(WM_SERVER_RECORD_7478, OnServerRecord7478)
        ON_MESSAGE(WM_SERVER_RECORD_7479, OnServerRecord7479)
        ON_MESSAGE(WM_SYSTEM_LINE_7476, OnSystemLine7476)
        ON_MESSAGE(WM_AUTO_REPLY, OnAutoReply)
        ON_MESSAGE(WM_CHAT_WINDOW_CMD, OnChatWindowCmd)
        ON_MESSAGE(WM_PICTURE_UPLOAD, OnPictureUpload)
        {0, 0, 0, 0, nullptr},
        // clang-format on
    };
    return entries;
}

// ---- the user menus' commands the frame hands on ----------------------------------------------------

LRESULT CMainFrame::OnUiSetTargetUser(WPARAM, LPARAM lParam)
{
    if (m_roomWindow) m_roomWindow->SetTargetUser(static_cast<std::int32_t>(lParam));
    return 0;
}

LRESULT CMainFrame::OnBannerMessage(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord freed{WM_BANNER_MESSAGE, wParam, lParam};
    if (m_roomWindow && lParam) m_roomWindow->ShowBannerMessage(reinterpret_cast<const std::uint8_t*>(lParam));
    return 0;
}

LRESULT CMainFrame::OnSiegeBanner(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord freed{WM_SIEGE_BANNER, wParam, lParam};
    if (m_roomWindow && lParam) m_roomWindow->ShowSiegeBanner(reinterpret_cast<const std::uint8_t*>(lParam));
    return 0;
}

LRESULT CMainFrame::OnUiRequestVideo(WPARAM, LPARAM lParam)
{
    if (m_roomWindow) m_roomWindow->RequestUserVideo(static_cast<std::int32_t>(lParam));
    return 0;
}

// The member becomes the target and the user information window shows his page.
LRESULT CMainFrame::OnUiUserDialog(WPARAM, LPARAM lParam)
{
    if (!m_roomWindow) return 0;
    m_roomWindow->SetTargetUser(static_cast<std::int32_t>(lParam));
    ::SetActiveWindow(GetSafeHwnd());
    if (m_userInformation.GetSafeHwnd()) return 0;
    m_userInformation.SetShowUserId(static_cast<std::int32_t>(lParam));
    m_userInformation.DoModal();
    return 0;
}

LRESULT CMainFrame::OnUiCopyUserId(WPARAM, LPARAM)
{
    if (!m_roomWindow || m_roomWindow->TargetUserId() <= 0) return 0;
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", m_roomWindow->TargetUserId());
    if (OpenClipboard(GetSafeHwnd())) {
        EmptyClipboard();
        SetClipboardData(CF_TEXT, text, static_cast<std::size_t>(n) + 1);
        CloseClipboard();
    }
    return 0;
}

LRESULT CMainFrame::OnUiCopyNickname(WPARAM, LPARAM)
{
    if (!m_roomWindow || m_roomWindow->TargetUserId() <= 0) return 0;
    const std::u16string& name = m_roomWindow->TargetNickname();
    if (OpenClipboard(GetSafeHwnd())) {
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, name.c_str(), (name.size() + 1) * sizeof(char16_t));
        CloseClipboard();
    }
    return 0;
}

LRESULT CMainFrame::OnChatInputSmoke(WPARAM, LPARAM)
{
    if (m_roomWindow) m_roomWindow->SmokeDialog().DoModal();
    return 0;
}

LRESULT CMainFrame::OnUiSendShake(WPARAM, LPARAM)
{
    if (m_roomWindow) m_roomWindow->SendShake();
    return 0;
}

LRESULT CMainFrame::OnUiShowProps(WPARAM, LPARAM)
{
    if (m_roomWindow) m_roomWindow->ShowPropsWindow();
    return 0;
}

LRESULT CMainFrame::OnRoomTitleNotice(WPARAM wParam, LPARAM)
{
    if (!m_roomWindow) return 0;
    if ((wParam & 0x8) && m_roomWindow->ChatWindow()) m_roomWindow->ChatWindow()->ShowRoomNotice();
    if (wParam & 0x1) m_roomWindow->UpdateRoomTitle();
    return 0;
}

LRESULT CMainFrame::OnUserInfoUpdated(WPARAM wParam, LPARAM lParam)
{
    if (!m_roomWindow) return 0;
    const auto room = static_cast<std::int32_t>(wParam);
    if (room != -1 && static_cast<std::uint32_t>(room) != m_roomWindow->RoomId()) return 0;
    m_roomWindow->OnUserInfoChanged(static_cast<std::int32_t>(lParam));
    return 0;
}

LRESULT CMainFrame::OnServerRecord7475(WPARAM wParam, LPARAM lParam)
{
    mainframe::FreeFrameMessageRecord(WM_SERVER_RECORD_7475, wParam, lParam);
    return 0;
}

// ---- the chat input's block toggle for the user menus ------------------------------------------------

LRESULT CMainFrame::OnToggleBlockUser(WPARAM, LPARAM lParam)
{
    CWndChatWindow* chat = m_roomWindow ? m_roomWindow->ChatWindow() : nullptr;
    if (CWndChatInput* bar = chat ? chat->GetChatInput() : nullptr)
        bar->ToggleBlockUser(static_cast<std::int32_t>(lParam));
    return 0;
}

// ---- user event lines and system messages -------------------------------------------------------------

namespace {

constexpr char16_t kSystemMessageHead[] = u"<font color=red><b>系统消息: </b></font>";
constexpr std::size_t kSystemMessageBytes = 500;

// The mark after an event line addressed to the own member.
std::u16string GoodMark() { return u"  <img src=\"" + GetModuleDirectory() + u"\\skins\\ui\\good.gif\"/>"; }

}  // namespace

LRESULT CMainFrame::OnUserEventLine(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_USER_EVENT_LINE, wParam, lParam};
    const auto* record = reinterpret_cast<const UserEventRecord*>(lParam);
    if (!record || !m_roomWindow) return 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    const CUserObject* own = m_roomWindow->OwnUser();
    const ChatTemplateRoom context{room, room ? room->name : std::u16string(), own};
    std::u16string line;
    GetChatTemplateFormatter()->FormatUserEvent(line, record, 11, &context);

    const auto ownId = static_cast<std::uint32_t>(own ? own->userid : 0);
    const bool received = own && record->words[2] == ownId;
    const bool acted = own && record->words[1] == ownId;
    // A prop the own member gave or got: the open props page shows the new counts.
    constexpr std::uint32_t kPropEvent = 4;
    if (record->words[0] == kPropEvent && (received || acted))
        if (CWndPropsPackage* props = m_roomWindow->PropsWindow(); props && props->IsWindowVisible())
            props->RefreshPage();
    // While gifts are shown, the room announces the item step by step (a copy of the record: this
    // one is freed on return) and only the receiver reads the event itself; with the gift display
    // blocked, every event line is shown instead.
    const bool announce = g_blockGifts == 0;
    if (announce) m_roomWindow->QueueItemAnnouncement(*record);
    CWndChatWindow* chat = m_roomWindow->ChatWindow();
    if (line.empty() || !chat) return 0;
    const HWND self = GetSafeHwnd();
    if (received)
        chat->AppendChatLine(line + GoodMark(), self, 1, 2);
    else if (!announce && acted)
        chat->AppendChatLine(line, self, 1, 2);
    else if (!announce)
        chat->AppendChatLine(line, self, 1, 1);
    return 0;
}

LRESULT CMainFrame::OnSystemMessage(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_SYSTEM_MESSAGE, wParam, lParam};
    const auto* bytes = reinterpret_cast<const char*>(lParam);
    if (!bytes || !m_roomWindow) return 0;
    const std::string text(bytes, strnlen(bytes, kSystemMessageBytes));
    m_roomWindow->AddBroadcastMessage(0, kSystemMessageHead + plat::Utf8ToUtf16(text));
    return 0;
}
// ---- members' data and the session's notices ---------------------------------------------------------

LRESULT CMainFrame::OnUserListUpdate(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord freed{WM_USER_LIST_UPDATE, wParam, lParam};
    const auto* record = reinterpret_cast<const roomwire::UserListRecord*>(wParam);
    if (!record) return 0;
    const auto userId = static_cast<std::int32_t>(record->userId);
    const std::string nickname = FieldText(record->text8, sizeof record->text8);
    const std::string signature = FieldText(record->text176, sizeof record->text176);
    const auto value = static_cast<std::int32_t>(record->word172);
    if (m_roomWindow) {
        if (m_roomWindow->UserList()) m_roomWindow->UserList()->RemoveUser(userId);
        if (CClientRoomObject* room = m_roomWindow->RoomObject()) {
            if (CRefPtr<CUserObject> user = room->GetUser(userId)) {
                const std::uint32_t status = room->GetUserStatus(userId);
                user->SetNickNameUtf8(nickname.c_str());
                user->SetIdiographUtf8(signature.c_str());
                user->decocolor = value;
                m_roomWindow->UpdateUserInList(status, user);
            }
        }
    }
    CUserObject* own = SessionOwnUser();
    if (own && own->userid == userId) {
        own->SetNickNameUtf8(nickname.c_str());
        own->SetIdiographUtf8(signature.c_str());
        own->decocolor = value;
    }
    return 0;
}

LRESULT CMainFrame::OnNicknameExists(WPARAM wParam, LPARAM)
{
    if (static_cast<std::uint32_t>(wParam) == kNicknameTaken)
        MessageBoxW(GetSafeHwnd(), u"对不起这个昵称已经存在!", g_szAppName, MB_OK | MB_ICONINFORMATION);
    return 0;
}

LRESULT CMainFrame::OnRoomReconnectFailed(WPARAM, LPARAM lParam)
{
    const auto error = static_cast<std::int32_t>(lParam);
    if (error <= 0) return 0;
    LeaveRoom(1);
    ShowLobby();
    const std::u16string text =
        u" 与房间服务器重连失败,请重进房间! 错误ID : " + plat::Utf8ToUtf16(std::to_string(error)) + u" ";
    ShowPlainBox(text.c_str());
    return 0;
}

LRESULT CMainFrame::OnForcedOffline(WPARAM wParam, LPARAM)
{
    if (m_roomWindow) LeaveRoom(1);
    ShowLobby();
    if (wParam == kOfflineSecondLogin) ShowPlainBox(u"你的账号在其他地方登陆,被迫下线并关闭程序!");
    if (wParam == kOfflineServerClosed) ShowPlainBox(u"系统临时关闭,请稍候再进!");
    SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    return 0;
}

LRESULT CMainFrame::OnUiLocateUser(WPARAM, LPARAM lParam)
{
    if (!m_roomWindow) return 0;
    const auto userId = static_cast<std::int32_t>(lParam);
    CClientRoomObject* room = m_roomWindow->RoomObject();
    if (room && room->GetUser(userId) && m_roomWindow->UserList()) {
        m_roomWindow->UserList()->SelectUser(userId);
        return 0;
    }
    if (CWndChatWindow* chat = m_roomWindow->ChatWindow()) {
        chat->AppendChatLine(u"<font color=green>您定位的用户 （" + plat::Utf8ToUtf16(std::to_string(userId)) +
                                 u"）目前不在房间内。</font>",
                             GetSafeHwnd(), chatlines::kSystemLine, chatlines::kPrivatePane);
    }
    return 0;
}

// ---- the server's timed requests and records ---------------------------------------------------------

LRESULT CMainFrame::OnServerDelayRequest(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord freed{WM_SERVER_DELAY_REQUEST, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(lParam);
    if (!record) return 0;
    const std::int32_t kind = RecordWord(record, 0);
    const std::int32_t delay = RecordWord(record, 1);
    if (kind == 3) {
        if (delay <= 0) {
            if (SessionOwnUser() && g_pClientApp->InputMsg()) g_pClientApp->InputMsg()->SendMsg1078(5);
        } else if (delay <= kMaxDelaySeconds) {
            SetTimer(kTimerRequest5, static_cast<UINT>(delay) * 1000u);
        }
    } else if (kind == 4) {
        // No upper bound here; a delay past the timer's range waits as long as it can.
        const std::uint64_t ms = delay <= 0 ? 0 : static_cast<std::uint64_t>(delay) * 1000u;
        SetTimer(kTimerRequest6, static_cast<UINT>(std::min<std::uint64_t>(ms, 0xFFFFFFFFu)));
    }
    return 0;
}

// The room record keeps no timed list of its own yet, and the record's eight bytes carry no text
// to fill one: the record is only freed.
LRESULT CMainFrame::OnServerRecord745C(WPARAM wParam, LPARAM lParam)
{
    mainframe::FreeFrameMessageRecord(WM_SERVER_RECORD_745C, wParam, lParam);
    return 0;
}

// The hint record takes the record's 136 bytes (the rest cleared) when its first word is 0, its
// third at least 1 and its hint value (the last word) not negative.
LRESULT CMainFrame::OnServerRecord745F(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord freed{WM_SERVER_RECORD_745F, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(lParam);
    if (!record || RecordWord(record, 0) != 0 || RecordWord(record, 2) < 1 || RecordWord(record, 33) < 0) return 0;
    if (!m_hintRecord) m_hintRecord = new HintRecord;
    std::memset(m_hintRecord->bytes, 0, sizeof m_hintRecord->bytes);
    std::memcpy(m_hintRecord->bytes, record, 136);
    return 0;
}

LRESULT CMainFrame::OnServerRecord7478(WPARAM, LPARAM)
{
    CWndUserList* list = m_roomWindow ? m_roomWindow->UserList() : nullptr;
    if (list && list->RoomPage().GetSafeHwnd()) list->RoomPage().GetContentBrowser().Refresh();
    if (!SessionOwnUser()) return -1;
    CClientInputMsg* input = g_pClientApp->InputMsg();
    if (input) input->SendMsg1008();
    if (m_roomWindow) {
        if (input) input->SendMsg105C(m_roomWindow->RoomId());
        if (list) list->ReloadLevelIcons();
    }
    return 0;
}

LRESULT CMainFrame::OnServerRecord7479(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord freed{WM_SERVER_RECORD_7479, wParam, lParam};
    IResourceMrg* resources = Res_GetResMrgInstance();
    if (!resources || !lParam) return 0;
    ServerRecord copy;
    std::memcpy(&copy, reinterpret_cast<const void*>(lParam), sizeof copy);
    resources->TakeServerRecord(copy);
    resources->Refresh(1);
    return 0;
}

// The text is freed whether or not a chat window showed it: the window keeps its own copy.
LRESULT CMainFrame::OnSystemLine7476(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord freed{WM_SYSTEM_LINE_7476, wParam, lParam};
    const auto* text = reinterpret_cast<const char16_t*>(wParam);
    CWndChatWindow* chat = m_roomWindow ? m_roomWindow->ChatWindow() : nullptr;
    if (!chat || !text) return 0;
    chat->AppendChatLine(text, GetSafeHwnd(), chatlines::kSystemLine, static_cast<int>(lParam));
    return 1;
}

// ---- the chat input's automatic replies --------------------------------------------------------------

LRESULT CMainFrame::OnAutoReply(WPARAM wParam, LPARAM lParam)
{
    switch (lParam) {
    case 1: {
        std::vector<std::u16string> lines;
        CWndTabChatMrg::LoadAutoChat(&lines);
        ::SendMessageW(reinterpret_cast<HWND>(wParam), WM_AUTO_REPLY, 1, reinterpret_cast<LPARAM>(&lines));
        return 0;
    }
    case 2:
        if (m_roomWindow) m_roomWindow->RoomControl().OnRoomManage();
        return 0;
    case 3:
        if (!m_roomWindow) return 0;
        return m_roomWindow->ToggleCoinSound() == 1 ? 1 : 2;
    default: return 0;
    }
}

LRESULT CMainFrame::OnChatWindowCmd(WPARAM wParam, LPARAM)
{
    if (!m_roomWindow) return 1;
    CWndChatWindow* chat = m_roomWindow->ChatWindow();
    if (m_roomWindow->UserDefineReplyDialog().DoModal() > 0) {
        if (CWndChatInput* bar = chat ? chat->GetChatInput() : nullptr) bar->LoadAutoChatTexts();
    } else if (chat && chat->GetSafeHwnd()) {
        ::PostMessageW(chat->GetSafeHwnd(), WM_CHAT_WINDOW_CMD, wParam, 0);
    }
    return 1;
}

// ---- the own camera picture's upload -----------------------------------------------------------------

// Steps 0 and 1 have the own video window save its picture into the upload folder under a name of
// the ids and the time, upload it, and announce the name the image server keeps it by (39 bytes of
// it, in UTF-8) to the room. Step 2 (and any other) ends the sequence.
LRESULT CMainFrame::OnPictureUpload(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 0 && wParam != 1) return 0;
    CUserObject* own = SessionOwnUser();
    if (!own || !m_roomWindow) return 0;
    if (!m_imageTransferSetUp) m_imageTransferSetUp = g_pClientApp->InitImageTransfer();
    CWndVideo* window = m_roomWindow->VideoManager().FindWindowByUser(own->userid);
    const std::string folder = g_pClientApp->UploadFolder("src");
    if (folder.empty() || !CreateDirectoryTree(plat::Utf8ToUtf16(folder), 0x80) || !window) return 0;
    const std::u16string name = UploadPictureName(own->userid, static_cast<std::int32_t>(m_roomWindow->RoomId()),
                                                  static_cast<std::int64_t>(static_cast<DWORD>(lParam)));
    std::u16string uploaded;
    // Nothing is announced for a picture that did not reach the image server.
    if (window->SendSnapshotPicture(plat::Utf8ToUtf16(folder) + u"/" + name, uploaded) != 1 || uploaded.empty())
        return 0;
    CClientInputMsg* builder = g_pClientApp->InputMsg();
    if (builder)
        builder->SendImageMessage(m_roomWindow->RoomId(), CutUtf8(plat::Utf16ToUtf8(uploaded), kUploadNameBytes),
                                  std::string());
    return 0;
}

// ---- the navigation menu's commands ------------------------------------------------------------------

void CMainFrame::OnNavCommand(UINT id) { OpenNavigationLink(static_cast<int>(id - kNavFirstEntryCommand), 0); }

void CMainFrame::OnNavSubCommand(UINT id)
{
    const int n = static_cast<int>(id - kNavFirstItemCommand);
    OpenNavigationLink(n / 100, n % 100);
}

// The menu's links are keyed by caption: the entry's caption finds the address.
void CMainFrame::OpenNavigationLink(int entry, int position)
{
    const auto& entries = m_navMenu.EntryCaptions();
    const auto captions = entries.find(entry);
    if (captions == entries.end() || position < 0 || position >= static_cast<int>(captions->second.size())) return;
    const auto& links = m_navMenu.Links();
    const auto found = links.find(captions->second[static_cast<std::size_t>(position)]);
    if (found != links.end() && !found->second.empty()) OpenUrlInBrowser(found->second);
}

// ---- a room-entry request from another process -------------------------------------------------------

void CMainFrame::OpenCopyDataEndpoint()
{
    CUserObject* own = SessionOwnUser();
    if (own)
        m_copyData.Open(GetSafeHwnd(), plat::Utf16ToUtf8(GetModuleDirectory()),
                        static_cast<std::uint32_t>(own->userid));
}

LRESULT CMainFrame::OnCopyData(WPARAM, LPARAM lParam)
{
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    CUserObject* own = SessionOwnUser();
    std::string link;
    if (!data || !own ||
        !ReadRoomLinkData(data->dwData, data->lpData, data->cbData, static_cast<std::uint32_t>(own->userid), link))
        return 0;
    RoomAddress address;
    DecodeRoomLink(link, address);
    if (address.roomId <= 0 || address.address0 == 0) return 0;
    const std::u16string password = plat::AnsiToWide(address.password);
    EnterRoom(static_cast<DWORD>(address.roomId), static_cast<DWORD>(address.ownerId), address.address0,
              static_cast<WORD>(address.port), password.c_str());
    return 1;
}

// ---- the frame's own window ---------------------------------------------------------------------------

void CMainFrame::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    m_copyData.Close();
    if (m_waitWindow && m_waitWindow->GetSafeHwnd()) {
        m_waitWindow->DestroyWindow();
        delete m_waitWindow;
        m_waitWindow = nullptr;
    }
    // A password prompt or a member's information still open ends its run with the frame, so the
    // program does not stay in it.
    if (m_roomPasswd && m_roomPasswd->GetSafeHwnd()) m_roomPasswd->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    if (m_userInformation.GetSafeHwnd()) m_userInformation.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
}

// The floating video windows are top-level: they follow the frame while the room is shown.
void CMainFrame::OnShowWindow(BOOL show, UINT status)
{
    CSkinBaseWnd::OnShowWindow(show, status);
    if (m_roomWindow && !m_roomHidden) m_roomWindow->VideoManager().ShowAll(show);
}
