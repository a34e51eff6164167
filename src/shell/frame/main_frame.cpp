// The main frame itself, the handling group "Frame" of the message table: creation, layout, tray,
// system commands, timers, closing; what the windows ask of it through its two hosts; and the
// message map, which gathers every group's entry list (one file per group: frame_room_entry.cpp,
// frame_room_chat.cpp, frame_room_admin.cpp, frame_media.cpp, frame_gifts.cpp,
// frame_user_events.cpp).
#include "shell/frame/main_frame.h"

#include "app/config_values.h"
#include "app/decoded_picture_handoff.h"
#include "app/frame_messages.h"
#include "app/room_connected.h"
#include "app/skin_colors.h"
#include "chat/chat_template.h"
#include "foundation/util/net_utils.h"
#include "lobby/wnd_wait_join_room.h"
#include "media/manager/client_media_manager.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_passwd.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "skinui/skin_wnd.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {

// ShakeStep counts from 1 and stops once the raised counter exceeds this, so ten calls make one
// shake.
constexpr int kShakeSteps = 10;
constexpr int kShakeOffset = 5;
constexpr UINT kShakeStepMs = 100;

// ---- entries of the message table whose work lives elsewhere ----------------------------------
// Each frees what its message carries, as the table says, and answers 0.
template <std::size_t Row>
LRESULT FreeTableRecord(CWnd*, WPARAM wParam, LPARAM lParam)
{
    // A handler is not told which message number it runs for, so the row is fixed at compile time
    // and the number is read back from the table.
    mainframe::FreeFrameMessageRecord(mainframe::kMessageTable[Row].number, wParam, lParam);
    return 0;
}

using Thunk = LRESULT (*)(CWnd*, WPARAM, LPARAM);

// Expands the row numbers 0 to N-1 into one instantiation each, so that element i of the array
// frees the record of table row i. WithTableEntries relies on that match when it indexes by row.
template <std::size_t... Rows>
constexpr std::array<Thunk, sizeof...(Rows)> MakeTableThunks(std::index_sequence<Rows...>)
{
    return {&FreeTableRecord<Rows>...};
}

// Sized by the table itself: a new row gets its freeing handler without an edit here.
constexpr auto kTableThunks = MakeTableThunks(std::make_index_sequence<mainframe::kMessageTableSize>{});

// Compares the message number alone; an entry's command ids play no part.
bool HasEntry(const std::vector<MsgMapEntry>& entries, UINT message)
{
    for (const MsgMapEntry& e : entries) {
        if (e.message == message) return true;
    }
    return false;
}

// The groups' entry lists in order, then one entry for every number of the table that reaches the
// frame and has none, then the end marker.
std::vector<MsgMapEntry> WithTableEntries(const std::vector<const MsgMapEntry*>& groups)
{
    std::vector<MsgMapEntry> entries;
    for (const MsgMapEntry* group : groups) {
        // The copy stops before each list's own end marker. A marker taken over here would end the
        // whole map after the first group.
        for (const MsgMapEntry* e = group; e->thunk; ++e) entries.push_back(*e);
    }
    for (std::size_t row = 0; row < mainframe::kMessageTableSize; ++row) {
        const mainframe::MessageRow& r = mainframe::kMessageTable[row];
        // A number that a group handles gets no freeing entry, so that group's handler answers for
        // the record itself. The search also covers entries added by this loop: if two rows
        // carried the same number, only the first would get one.
        if (r.receiver != mainframe::Receiver::MainFrame || HasEntry(entries, r.number)) continue;
        entries.push_back(MsgMapEntry{r.number, 0, 0, 0, kTableThunks[row]});
    }
    // MapHandles, like the copying loop above, has no length to go by and runs until it meets this
    // null thunk.
    entries.push_back(MsgMapEntry{0, 0, 0, 0, nullptr});
    return entries;
}

}  // namespace

// ---- message map ------------------------------------------------------------------------------

const MsgMap* CMainFrame::GetMessageMap() const { return GetThisMessageMap(); }

// Built once, on the first call. The vector is static and is not changed afterwards because the
// map keeps the raw pointer from data(); adding an entry later could move the storage and leave
// that pointer dangling.
const MsgMap* CMainFrame::GetThisMessageMap()
{
    static const std::vector<MsgMapEntry> entries = [] {
        std::vector<const MsgMapEntry*> groups;
        for (const HandlerGroup& group : HandlerGroups()) groups.push_back(group.entries());
        return WithTableEntries(groups);
    }();
    static const MsgMap map = {&SkinKit::CSkinBaseWnd::GetThisMessageMap, entries.data()};
    return &map;
}

// The order here is the order of the entries in the finished map. The count 7 is part of the
// return type, so a new group means changing it in the header as well.
const std::array<CMainFrame::HandlerGroup, 7>& CMainFrame::HandlerGroups()
{
    using mainframe::Handling;
    static const std::array<HandlerGroup, 7> groups{{
        {Handling::Frame, &FrameMessageEntries},
        {Handling::RoomEntry, &RoomEntryMessageEntries},
        {Handling::RoomChat, &RoomChatMessageEntries},
        {Handling::RoomAdministration, &RoomAdminMessageEntries},
        {Handling::MediaAndCalls, &MediaMessageEntries},
        {Handling::GiftsAndGames, &GiftMessageEntries},
        {Handling::UserEvents, &UserEventMessageEntries},
    }};
    return groups;
}

// The list is static because callers keep only a pointer to it, and it must close with the empty
// entry that WithTableEntries looks for.
const MsgMapEntry* CMainFrame::FrameMessageEntries()
{
    using ThisClass = CMainFrame;
    static const MsgMapEntry entries[] = {
        // clang-format off
        ON_WM_CREATE()
        ON_WM_SIZE()
        ON_WM_LBUTTONDOWN()
        ON_WM_LBUTTONDBLCLK()
        ON_WM_SYSCOMMAND()
        ON_WM_TIMER()
        ON_COMMAND(kTrayShowCommand, OnTrayShow)
        ON_COMMAND(kTrayHideCommand, OnTrayHide)
        ON_COMMAND(kTrayExitCommand, OnTrayExit)
        ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
        ON_MESSAGE(WM_LOGIN_FAILED, OnLoginFailed)
        // The standard messages and the navigation commands whose handlers live with the user
        // events and commands (frame_user_events.cpp).
        ON_COMMAND_RANGE(kNavFirstEntryCommand, kNavLastEntryCommand, OnNavCommand)
        ON_COMMAND_RANGE(kNavFirstItemCommand, kNavLastItemCommand, OnNavSubCommand)
        ON_MESSAGE(WM_COPYDATA, OnCopyData)
        ON_WM_DESTROY()
        ON_WM_SHOWWINDOW()
        {0, 0, 0, 0, nullptr},
        // clang-format on
    };
    return entries;
}

// Looks only at the frame's own list, not at the base class's map. For WM_COMMAND a match says
// nothing about which command ids are handled.
bool CMainFrame::MapHandles(UINT message)
{
    for (const MsgMapEntry* e = GetThisMessageMap()->entries; e->thunk; ++e) {
        if (e->message == message) return true;
    }
    return false;
}

// ---- construction and creation ---------------------------------------------------------------

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // The media threads draw into the room's video windows: they stop before those go.
    if (m_mediaManager) {
        // StopThreads comes before the delete, so no thread is still using the manager while it is
        // torn down.
        m_mediaManager->StopThreads();
        delete m_mediaManager;
        m_mediaManager = nullptr;
    }
    // This pointer and the ones below are set to null after the delete because DestroyWindow at
    // the end can still send messages to the frame's handlers, and those test the pointers before
    // use.
    delete m_roomWindow;
    m_roomWindow = nullptr;
    if (m_waitWindow && m_waitWindow->GetSafeHwnd()) m_waitWindow->DestroyWindow();
    delete m_waitWindow;
    m_waitWindow = nullptr;
    delete m_roomPasswd;
    m_roomPasswd = nullptr;
    if (m_trayMenu.GetSafeHmenu()) m_trayMenu.DestroyMenu();
    delete m_hintRecord;
    m_hintRecord = nullptr;
    // The chat-line templates' formatter lives as long as the frame that shows its lines.
    FreeChatTemplateFormatter();
    m_trayIcon.Remove();
    // The window goes before the members its handlers use.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

// Returning -1 makes Windows abandon the creation of the frame. The session's own user must
// already be known, since the title and the choice of download server are taken from it.
int CMainFrame::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    // The lobby starts with an empty rectangle; RecalcLayout gives it its real size when the frame
    // is sized.
    if (!m_lobby.Create(nullptr, nullptr, kChildWindowStyle, CRect(0, 0, 0, 0), this, CWndLobby::kControlId)) return -1;

    EnableDragResize(TRUE);
    EnableLayeredColorKey(FALSE);
    CenterWindow();

    CUserObject* own = SessionOwnUser();
    if (!own) return -1;

    // The buffer starts zeroed and at most 255 characters are copied. As copy() writes no
    // terminator, the last zero ends the string: a caption of 300 characters is cut to 255.
    char16_t title[256] = {};
    // For user id 42 the caption reads: application name, two hyphens, nickname, then (42).
    const std::u16string caption = std::u16string(g_szAppName) + u"--" + own->nickname + u" (" +
                                   plat::Utf8ToUtf16(std::to_string(own->userid)) + u")";
    caption.copy(title, std::min<std::size_t>(caption.size(), std::size(title) - 1));
    SetWindowText(title);

    m_trayMenu.CreatePopupMenu();
    ColorMenuFromSkin(m_trayMenu);
    m_trayMenu.AppendMenu(MF_STRING, kTrayMenuShow, u"显示窗口");
    m_trayMenu.AppendMenu(MF_STRING, kTrayMenuHide, u"隐藏窗口");
    m_trayMenu.AppendMenu(MF_STRING, kTrayMenuExit, u"退出");

    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    if (!m_trayIcon.Create(this, g_szAppName, icon)) return -1;

    // MaskBannedWords works from what is built here, so the settings must hold the word list
    // before the frame is created.
    m_bannedWords.Build(g_clientSettings.bannedWords);

    // Room-entry requests from other processes (frame_user_events.cpp).
    OpenCopyDataEndpoint();

    g_bRoomConnected = 0;

    // The menu is built from the file of the last download before the next one starts.
    if (const std::u16string folder = GetModuleDirectory(); !folder.empty()) {
        // The file is looked for beside the program; when the module's folder cannot be found, no
        // file is loaded.
        m_navMenu.LoadFromXml(folder + u"\\webnavigate.xml");
    }
    // The download replaces the file for the next start; line 0 takes the second entry of the
    // server lines, line 1 the third, any other line none.
    if (own->nettype == 0 || own->nettype == 1) m_navMenu.StartDownload(g_serverLines.entries[own->nettype + 1]);
    return 0;
}

// ---- layout -----------------------------------------------------------------------------------

void CMainFrame::MoveChild(CWnd* child, const RECT& client)
{
    // One pixel is left free on each side: a client area of 800 by 600 gives a child of 798 by 598
    // at (1, 1).
    int width = client.right - client.left - 2;
    int height = client.bottom - client.top - 2;
    // An empty client area, as in a minimised frame, would give -2 by -2. If either side is below
    // 1, both become 0, so the child never gets a negative size.
    if (width < 1 || height < 1) width = height = 0;
    child->MoveWindow(client.left + 1, client.top + 1, width, height, TRUE);
}

// Sizes can arrive before the children have windows, hence the handle tests. The hidden child is
// sized too, so it already fits when it is shown.
void CMainFrame::RecalcLayout()
{
    CRect client;
    GetClientRect(&client);
    if (m_lobby.GetSafeHwnd()) MoveChild(&m_lobby, client);
    if (m_roomWindow && m_roomWindow->GetSafeHwnd()) MoveChild(m_roomWindow, client);
}

void CMainFrame::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

int CMainFrame::CreateRoomWindow(CClientRoomObject* room)
{
    // An existing room window is kept as it is, and `room` is then not looked at.
    if (!m_roomWindow) {
        m_roomWindow = new CWndMainRoom(room, room ? room->roomid : 0, this, this);
        CRect client;
        GetClientRect(&client);
        // Only a starting position; RecalcLayout below sets the final one.
        const CRect place(client.left + 1, client.top + 3, client.right - 2, client.bottom - 1);
        if (!m_roomWindow->Create(nullptr, nullptr, kChildWindowStyle, place, this, CWndMainRoom::kControlId)) {
            return -1;
        }
    }
    m_roomHidden = 0;
    if (m_lobby.GetSafeHwnd()) m_lobby.ShowWindow(SW_HIDE);
    RecalcLayout();
    return 0;
}

void CMainFrame::ShowRoom()
{
    HideWaitWindow();
    if (m_roomWindow) {
        m_roomWindow->ShowWindow(SW_SHOW);
        m_roomHidden = 0;
    }
    if (m_lobby.GetSafeHwnd()) {
        m_lobby.ShowWindow(SW_HIDE);
        CRect client;
        m_lobby.GetClientRect(&client);
        m_lobby.RecalcLayout(client);
    }
}

// The room window is hidden, not destroyed, so the open room stays and ShowRoom can bring it back.
void CMainFrame::ShowLobby()
{
    if (m_roomWindow && m_roomWindow->GetSafeHwnd()) {
        m_roomWindow->ShowWindow(SW_HIDE);
        m_roomHidden = 1;
    }
    if (m_lobby.GetSafeHwnd()) {
        m_lobby.ShowWindow(SW_SHOW);
        // The saved page is reopened only while a room window exists, that is, when the member
        // steps back from a room that is still open.
        if (m_roomWindow) m_lobby.ReopenSavedPage();
    }
}

// Goes through WM_SYSCOMMAND instead of ShowWindow so that OnSysCommand sees the change and sets
// the maximise buttons of the lobby and the room. A minimised frame is left alone.
void CMainFrame::ToggleMaximize()
{
    if (IsZoomed(m_hWnd)) {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    } else if (!IsIconic(m_hWnd)) {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    }
}

void CMainFrame::MinimizeFrame() { SendMessage(WM_SYSCOMMAND, SC_MINIMIZE); }

bool CMainFrame::IsFrameMinimized() const { return m_hWnd && IsIconic(m_hWnd); }

void CMainFrame::FlashFrame()
{
    if (m_hWnd) FlashWindow(m_hWnd, TRUE);
}

void CMainFrame::DragFrame(POINT point)
{
    // Reports the press as one on the title bar, so that the default handling starts its own move
    // loop. SendMessage returns only when that handling is over.
    SendMessage(WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), MAKELPARAM(point.x, point.y));
}

void CMainFrame::OnLButtonDown(UINT flags, CPoint point)
{
    // A press anywhere in the client area moves the frame.
    if (!IsZoomed(m_hWnd) && !IsIconic(m_hWnd)) DragFrame(point);
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

void CMainFrame::OnLButtonDblClk(UINT flags, CPoint point)
{
    ToggleMaximize();
    CSkinBaseWnd::OnLButtonDblClk(flags, point);
}

// ---- rooms and closing --------------------------------------------------------------------------

DWORD CMainFrame::OpenRoomId() const { return m_roomWindow ? m_roomWindow->RoomId() : 0; }

void CMainFrame::LeaveRoomOrClose()
{
    // Cleared on both paths, before the room is left or the frame is closed.
    g_bRoomConnected = 0;
    if (m_roomWindow) {
        LeaveRoom(1);
    } else {
        SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    }
    // The window is destroyed before its object is deleted, and the pointer is nulled so that the
    // destructor does not delete it again.
    if (m_waitWindow && m_waitWindow->GetSafeHwnd()) {
        m_waitWindow->DestroyWindow();
        delete m_waitWindow;
        m_waitWindow = nullptr;
    }
}

void CMainFrame::CheckMaximizeButtons(BOOL checked)
{
    // Lobby and room window each have a maximise button. Both are set, so the one that is hidden
    // now is right when it appears.
    const WPARAM state = checked ? BST_CHECKED : BST_UNCHECKED;
    if (CWnd* button = m_lobby.MaximizeButton()) button->SendMessage(BM_SETCHECK, state);
    if (m_roomWindow) {
        if (CWnd* button = m_roomWindow->MaximizeButton()) button->SendMessage(BM_SETCHECK, state);
    }
}

void CMainFrame::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of the command internally, so they are masked off before
    // comparing: 0xF032, a double click on the title bar, becomes 0xF030, SC_MAXIMIZE.
    switch (id & 0xFFF0) {
    case SC_CLOSE:
        // The room is left while the frame still exists; the base call at the end then carries out
        // the close.
        if (m_roomWindow) {
            LeaveRoom(1);
            ShowLobby();
        }
        if (m_trayIcon.IsAdded()) m_trayIcon.Remove();
        break;
    case SC_MAXIMIZE: CheckMaximizeButtons(TRUE); break;
    case SC_RESTORE:
        // Restored from the task bar, a maximised frame comes back maximised.
        if (!IsIconic(m_hWnd)) CheckMaximizeButtons(FALSE);
        break;
    default: break;
    }
    // Every command goes on to the base, which performs it; the cases above only prepare for it.
    CSkinBaseWnd::OnSysCommand(id, lParam);
}

LRESULT CMainFrame::OnLoginFailed(WPARAM, LPARAM)
{
    LeaveRoomOrClose();
    return 0;
}

// ---- tray ---------------------------------------------------------------------------------------

LRESULT CMainFrame::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    // Notifications for another icon id answer 0, those for the frame's own icon answer 1. The
    // mouse message arrives in lParam.
    if (wParam != kTrayIconId) return 0;
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONUP:
        // A minimised frame counts as hidden: the member sees nothing of it, and the click is
        // meant to bring it back.
        if (IsWindowVisible() && !IsIconic(m_hWnd)) {
            ShowWindow(SW_HIDE);
        } else {
            ShowWindow(SW_SHOW);
            // SW_SHOW makes a hidden frame visible but leaves a minimised one minimised, so it
            // needs the restore as well.
            if (IsIconic(m_hWnd)) ShowWindow(SW_RESTORE);
            SetForegroundWindow(m_hWnd);
        }
        break;
    case WM_RBUTTONUP: {
        // Without the frame in the foreground, the popup menu would stay open when the user clicks
        // elsewhere.
        SetForegroundWindow(m_hWnd);
        POINT at{};
        GetCursorPos(&at);
        m_trayMenu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RIGHTALIGN, at.x, at.y, this);
        break;
    }
    default: break;
    }
    return 1;
}

void CMainFrame::OnTrayShow()
{
    ShowWindow(SW_SHOW);
    if (IsIconic(m_hWnd)) ShowWindow(SW_RESTORE);
    SetForegroundWindow(m_hWnd);
}

void CMainFrame::OnTrayHide() { ShowWindow(SW_HIDE); }

// Takes the same path as closing the window, so an open room is left and the tray icon removed
// first.
void CMainFrame::OnTrayExit() { SendMessage(WM_SYSCOMMAND, SC_CLOSE); }

// ---- timers -------------------------------------------------------------------------------------

void CMainFrame::ShakeStep()
{
    // Restarting the timer gives each step a full 100 ms wait, whatever called it.
    KillTimer(kTimerShake);
    SetTimer(kTimerShake, kShakeStepMs);
    CRect r;
    GetWindowRect(&r);
    const int w = r.Width();
    const int h = r.Height();
    // With the frame at (200, 100) the positions are (195, 100), (205, 100), (200, 95), (200, 105)
    // and (200, 100). Ending on the starting point keeps the frame from drifting, and reading the
    // rectangle at each step lets it follow a move made in between.
    const POINT steps[] = {{r.left - kShakeOffset, r.top},
                           {r.left + kShakeOffset, r.top},
                           {r.left, r.top - kShakeOffset},
                           {r.left, r.top + kShakeOffset},
                           {r.left, r.top}};
    for (const POINT& p : steps) MoveWindow(p.x, p.y, w, h, TRUE);
    // The counter goes from 1 to 11 in ten steps; the tenth stops the timer and resets both fields
    // so that another shake can start.
    if (++m_shakeTick > kShakeSteps) {
        KillTimer(kTimerShake);
        m_shakeTick = 1;
        m_shaking = 0;
    }
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kTimerShake: ShakeStep(); break;
    case kTimerReconnect: OnReconnectTimeout(); break;
    case kTimerRequest5:
    case kTimerRequest6:
        // These two timers fire once: they are stopped before the request, which is dropped
        // without an own user or an input message object.
        KillTimer(id);
        if (SessionOwnUser() && g_pClientApp->InputMsg()) {
            g_pClientApp->InputMsg()->SendMsg1078(id == kTimerRequest5 ? 5 : 6);
        }
        break;
    case kTimerTreatThrottle:
        KillTimer(id);
        m_treatThrottle = 0;
        break;
    case kTimerPictureUpload:
        // This timer is not stopped here and keeps firing. The current time travels in lParam, cut
        // to 32 bits.
        SendMessage(WM_PICTURE_UPLOAD, 0, static_cast<LPARAM>(static_cast<DWORD>(plat_time(nullptr))));
        break;
    default: break;
    }
    CSkinBaseWnd::OnTimer(id);
}

// ---- what the room's windows ask ------------------------------------------------------------------

HMENU CMainFrame::NavigationMenu() { return m_navMenu.TopMenu().GetSafeHmenu(); }

// The bar shows the menu and receives its commands; the frame's map has the one handler of them.
void CMainFrame::NavigationCommand(UINT id)
{
    // Ids outside both ranges are dropped. The others fit in 16 bits, so the high word of wParam
    // stays 0, as it is for a menu command.
    const bool entry = id >= kNavFirstEntryCommand && id <= kNavLastEntryCommand;
    const bool item = id >= kNavFirstItemCommand && id <= kNavLastItemCommand;
    if (entry || item) SendMessage(WM_COMMAND, id);
}

void CMainFrame::BalanceChanged(int amount)
{
    // A negative amount is sign-extended by the cast, and the receiver gets it back by casting to
    // int.
    SendMessage(WM_BALANCE_CHANGED, static_cast<WPARAM>(amount), static_cast<LPARAM>(-3));
}

LRESULT CMainFrame::UserCommand(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only numbers with a row for the main frame are passed on. The 0 for a refused message looks
    // the same as a handler's answer of 0.
    if (!mainframe::FindMessage(message, mainframe::Receiver::MainFrame)) return 0;
    return SendMessage(message, wParam, lParam);
}

DWORD CMainFrame::AskFrame(UINT question, LPARAM value)
{
    // A question's row carries the answer's address in wParam, a pointer the frame never frees.
    const mainframe::MessageRow* row = mainframe::FindMessage(question, mainframe::Receiver::MainFrame);
    // A row that owned its record could have the frame free the address in wParam, which here
    // points to a local variable; such rows are refused with 0.
    if (!row || row->record != mainframe::Record::NotOwned || row->recordIn != mainframe::RecordIn::WParam) return 0;
    DWORD answer = 0;
    // The address of `answer` is valid only during this call, so the message must be sent and not
    // posted. If the handler writes nothing, the answer stays 0.
    SendMessage(question, reinterpret_cast<WPARAM>(&answer), value);
    return answer;
}

// ---- chat texts and pictures --------------------------------------------------------------------

void CMainFrame::MaskBannedWords(std::u16string* out, const char16_t* text) const
{
    if (!out) return;
    // A null text is masked as an empty one, so it needs no test by the caller.
    m_bannedWords.Mask(*out, text ? std::u16string_view(text) : std::u16string_view());
}

void CMainFrame::OnDecodedVideoFrame(DWORD userId, DecodedPicture* picture, void*, void* window)
{
    // Runs without a frame object and on the video thread, so nothing here may touch the frame's
    // members.
    CDecodedPictureHandoff::Instance().Deliver(userId, picture, window);
}
