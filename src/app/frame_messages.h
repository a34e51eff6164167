// The numbered window messages of the main frame, as one table: for every number that reaches
// the frame (and every number of the same family that other windows own, so no number is given
// twice) its name, who sends or posts it, what its parameters carry, whether a heap record goes
// with it and who frees it, and what acts on it. The frame's message map has an entry for every
// frame row; the handler of a row frees what the row says.
//
// Rules for every row:
// - Posts come from the session layer (on the window-task thread, in the order the server sent
//   them) and from the golden-egg countdown's timer; their records are heap copies made by the
//   poster, freed by the handler, or by the window layer when the frame is gone before the
//   message is handled. A null record is ignored.
// - Sends come from windows on the UI thread; their parameters are plain values or pointers that
//   stay the sender's.
// - A handler whose message carries a room id ignores it unless it is the open room's id.
// - Handlers answer 0 unless their row says otherwise.
//
// Which thread calls: the table is constant data; FreeFrameMessageRecord runs on the UI thread.
#pragma once

#include "foundation/socket/net_msg_wnd_handler.h"
#include "platform/ui/winuser.h"
#include "session/session_messages.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

// ---- names this table gives numbers the session layer names otherwise -------------------------
// (The session's names stay; these are the same numbers as the frame's handlers know them.)
constexpr UINT WM_BALANCE_CHANGED = WM_ROOM_USER_LIST_CHANGED;
constexpr UINT WM_MUTE_LIFTED = WM_MUTE_NOTICE;
constexpr UINT WM_KICK_LIFTED = WM_UNMUTE_NOTICE;
static_assert(WM_BALANCE_CHANGED == 0x7404);
static_assert(WM_MUTE_LIFTED == 0x7463);
static_assert(WM_KICK_LIFTED == 0x7466);

// ---- the frame's numbers that no other layer names -------------------------------------------
// The tray icon's callback message and id.
constexpr UINT WM_TRAY_NOTIFY = 0x07EB;
constexpr UINT kTrayIconId = 101115;
constexpr UINT WM_EGG_COUNTDOWN = 0x084B;
constexpr UINT WM_FORCED_OFFLINE = 0x7419;
constexpr UINT WM_SERVER_RECORD_7428 = 0x7428;
constexpr UINT WM_UI_SET_TARGET_USER = 0x7439;
constexpr UINT WM_UI_REQUEST_VIDEO = 0x743A;
constexpr UINT WM_UI_PUT_ON_MIC = 0x743B;
constexpr UINT WM_UI_KICK_USER = 0x743C;
constexpr UINT WM_UI_TOGGLE_BLOCK_USER = 0x743D;
constexpr UINT WM_UI_BLACKLIST_USER = 0x743E;
constexpr UINT WM_UI_USER_DIALOG = 0x743F;
constexpr UINT WM_UI_ADD_MANAGER = 0x7440;
constexpr UINT WM_UI_FWD_7441 = 0x7441;
constexpr UINT WM_UI_FWD_7442 = 0x7442;
constexpr UINT WM_UI_MUTE_USER = 0x7443;
constexpr UINT WM_UI_CHAT_CMD_7444 = 0x7444;
constexpr UINT WM_UI_CHAT_CMD_7445 = 0x7445;
constexpr UINT WM_UI_CHAT_CMD_7446 = 0x7446;
constexpr UINT WM_PUBLIC_CHAT_FORBIDDEN = 0x7447;
constexpr UINT WM_MEDIASET_VIDEO_DEVICE = 0x7448;
constexpr UINT WM_MEDIASET_PLAYBACK = 0x7449;
constexpr UINT WM_MEDIASET_CLOSED = 0x744E;
// The media settings window's name for the same number.
constexpr UINT WM_MEDIASET_MIC_CHANGED = WM_MEDIASET_CLOSED;
constexpr UINT WM_UI_USER_MENU_744F = 0x744F;
constexpr UINT WM_VIDEO_CALL_ACCEPT = 0x7451;
// A video window to itself: the first picture arrived before its display was built.
constexpr UINT WM_VIDEO_DISPLAY_NEEDED = 0x7409;
constexpr UINT WM_UI_VOTE = 0x7452;
constexpr UINT WM_CHAT_INPUT_7453 = 0x7453;
constexpr UINT WM_UI_SEND_SHAKE = 0x7454;
constexpr UINT WM_UI_ROOM_BROADCAST = 0x7455;
constexpr UINT WM_UI_SHOW_PROPS = 0x7456;
constexpr UINT WM_CHAT_INPUT_7457 = 0x7457;
constexpr UINT WM_CHAT_INPUT_7458 = 0x7458;
constexpr UINT WM_UI_LOCATE_USER = 0x745A;
constexpr UINT WM_ROOM_MGR_7465 = 0x7465;
constexpr UINT WM_AUTO_REPLY = 0x7468;
constexpr UINT WM_SYSTEM_LINE_7476 = 0x7476;
constexpr UINT WM_UI_RIGHTS_7477 = 0x7477;
constexpr UINT WM_SERVER_RECORD_7478 = 0x7478;
constexpr UINT WM_UI_KICK_USER_2 = 0x747C;
constexpr UINT WM_UI_AUTO_BAN = 0x7480;
constexpr UINT WM_CHAT_WINDOW_CMD = 0x7481;

// ---- the frame's menu commands ---------------------------------------------------------------
// Tray menu items; a menu command reaches the message map with the low 16 bits of its id.
constexpr UINT kTrayMenuShow = 101116;
constexpr UINT kTrayMenuHide = 101117;
constexpr UINT kTrayMenuExit = 101118;
constexpr UINT kTrayShowCommand = kTrayMenuShow & 0xFFFF;
constexpr UINT kTrayHideCommand = kTrayMenuHide & 0xFFFF;
constexpr UINT kTrayExitCommand = kTrayMenuExit & 0xFFFF;
static_assert(kTrayShowCommand == 35580 && kTrayHideCommand == 35581 && kTrayExitCommand == 35582);

namespace mainframe {

// The window a message goes to.
enum class Receiver : std::uint8_t {
    MainFrame,
    ConnectionWindow,  // the hidden window of each server connection
    ParentWindow,      // a control's parent
    OwnerWindow,       // a small window's owner
    LoginWindow,
    VideoWindow,  // a video window, to itself
    ChatInput,
    ChatWindow,
    UiThread,  // a thread message: no window
};

enum class Delivery : std::uint8_t {
    Posted,
    Sent,
    SentOrPosted,
    NeverSent,  // the map has an entry, but nothing in the system sends it
};

// What goes with a message beyond plain values, and who frees it.
enum class Record : std::uint8_t {
    None,             // plain values
    SessionRecord,    // a session record (FreeSessionRecord knows its kind and parameter)
    HeapText,         // 0 or a heap char16_t[] freed by the receiver
    TextUnlessShown,  // a heap char16_t[] the receiver frees when it does not keep it for showing
    NotOwned,         // a pointer the receiver never frees: the sender's record, an out flag, an object
    HeapStrings,      // 0 or a heap std::u16string in each parameter named, freed by the receiver
    OwnRecord,        // a heap record of the message's own kind, freed by the receiver (never the frame)
};

enum class RecordIn : std::uint8_t { Neither, WParam, LParam, Both };

// What acts on a message.
enum class Handling : std::uint8_t {
    Frame,               // the frame itself: layout, tray, system commands, timers
    RoomEntry,           // room entry, the room connection and leaving
    RoomChat,            // the room's chat display
    RoomAdministration,  // rights checks and room administration
    MediaAndCalls,       // microphone state, private video calls and media settings
    GiftsAndGames,       // gifts, money, effects, votes and room games
    UserEvents,          // user events, system notices, user-menu forwarding and frame commands
    NoAction,            // the handler answers 0 and does nothing
    Unhandled,           // no window acts on it; the frame's entry only frees its record
    OtherWindow,         // the receiving window's own handler
};

struct MessageRow {
    UINT number;
    const char* name;
    Receiver receiver;
    const char* from;  // who sends or posts it, and on what
    Delivery delivery;
    const char* wParam;
    const char* lParam;
    Record record;
    RecordIn recordIn;
    Handling handling;
};

#define ORMA_ROW(number, name, receiver, from, delivery, wp, lp, record, in, handling)                                 \
    MessageRow                                                                                                         \
    {                                                                                                                  \
        number, name, Receiver::receiver, from, Delivery::delivery, wp, lp, Record::record, RecordIn::in,              \
            Handling::handling                                                                                         \
    }

// Who posts most rows: the session layer, on the server message (type) given.
#define ORMA_SESSION(types) "the session (" types ")"

// The rows, in numeric order (a number that reaches two windows has one row per window).
inline constexpr MessageRow kMessageTable[] = {
    ORMA_ROW(WM_NET_DATA, "WM_NET_DATA", ConnectionWindow, "the window-task thread", Sent, "the message", "its length",
             NotOwned, WParam, OtherWindow),
    ORMA_ROW(WM_NET_OPEN, "WM_NET_OPEN", ConnectionWindow, "the window-task thread", Sent, "the event", "0", None,
             Neither, OtherWindow),
    ORMA_ROW(WM_NET_CLOSE, "WM_NET_CLOSE", ConnectionWindow, "the window-task thread", Sent, "the event", "0", None,
             Neither, OtherWindow),
    ORMA_ROW(WM_NET_CONNECT_RESULT, "WM_NET_CONNECT_RESULT", MainFrame,
             "the session, on the server's first message of a connection", Posted, "0 (greeted), or an error",
             "0, or an error text", HeapText, LParam, RoomEntry),
    ORMA_ROW(WM_ROOM_CONNECT_LOST, "WM_ROOM_CONNECT_LOST", MainFrame, "a connection whose connected client closes",
             Sent, "0", "the connection object", NotOwned, LParam, RoomEntry),
    ORMA_ROW(WM_TRAY_NOTIFY, "WM_TRAY_NOTIFY", MainFrame, "the notification area, as the tray icon's callback", Posted,
             "icon id", "mouse message", None, Neither, Frame),
    ORMA_ROW(0x07EC, "WM_WEB_NAVIGATE", ParentWindow, "the web browser wrapper", SentOrPosted,
             "as the browser pane gives it", "as the browser pane gives it", NotOwned, LParam, OtherWindow),
    ORMA_ROW(WM_EGG_COUNTDOWN, "WM_EGG_COUNTDOWN", MainFrame, "the golden-egg countdown's timer", Posted, "0", "0",
             None, Neither, GiftsAndGames),
    ORMA_ROW(0x085A, "WM_EMOTION_PICKED", OwnerWindow, "an emoticon picker page, on a click on a cell", Posted,
             "the picked-cell record", "0", OwnRecord, WParam, OtherWindow),
    ORMA_ROW(0x2642, "WM_SPLITBAR_MOVED", ParentWindow, "the split bar", Sent, "as the split bar gives it",
             "as the split bar gives it", None, Neither, OtherWindow),
    ORMA_ROW(WM_LOGIN_REPLY, "WM_LOGIN_REPLY", LoginWindow, ORMA_SESSION("0x1003"), Posted,
             "0, or the resource version text", "a fixed text", HeapText, WParam, OtherWindow),
    ORMA_ROW(WM_LOGIN_FAILED, "WM_LOGIN_FAILED", MainFrame, ORMA_SESSION("0x1003 with an error"), Posted, "error code",
             "a text the session keeps", NotOwned, LParam, Frame),
    ORMA_ROW(WM_BALANCE_CHANGED, "WM_BALANCE_CHANGED", MainFrame,
             ORMA_SESSION("0x1033, 0x1035, 0x1054, 0x106F, 0x1091") "; the room window sends (amount, -3)",
             SentOrPosted, "coin amount or change", "gift-coin amount, or -3", None, Neither, GiftsAndGames),
    ORMA_ROW(WM_PROP_RESULT, "WM_PROP_RESULT", MainFrame, ORMA_SESSION("0x1033"), Posted, "result code", "record",
             SessionRecord, LParam, GiftsAndGames),
    ORMA_ROW(WM_USER_EVENT_LINE, "WM_USER_EVENT_LINE", MainFrame, ORMA_SESSION("0x1034"), Posted, "value", "record",
             SessionRecord, LParam, UserEvents),
    ORMA_ROW(WM_ROOM_INFO_CHANGED, "WM_ROOM_INFO_CHANGED", MainFrame, ORMA_SESSION("0x1024"), Posted,
             "new room flag word", "previous room flag word", None, Neither, RoomAdministration),
    ORMA_ROW(WM_VIDEO_DISPLAY_NEEDED, "WM_VIDEO_DISPLAY_NEEDED", VideoWindow, "a video window, to itself", SentOrPosted,
             "0", "0", None, Neither, OtherWindow),
    ORMA_ROW(WM_ROOM_EVENT_740D, "WM_ROOM_EVENT_740D", MainFrame, ORMA_SESSION("0x1019"), Posted, "0", "0", None,
             Neither, RoomEntry),
    ORMA_ROW(WM_USER_ENTER_ROOM, "WM_USER_ENTER_ROOM", MainFrame, ORMA_SESSION("0x1012"), Posted, "room id", "user id",
             None, Neither, RoomEntry),
    ORMA_ROW(WM_ROOM_DISCONNECTED, "WM_ROOM_DISCONNECTED", MainFrame, ORMA_SESSION("0x102A"), Sent, "room id",
             "16-byte record: room id, detail value, user id, reason", SessionRecord, LParam, RoomEntry),
    ORMA_ROW(WM_ROOM_INFO_REPLY, "WM_ROOM_INFO_REPLY", MainFrame, ORMA_SESSION("0x100F"), Posted, "a value",
             "the room's flag word", None, Neither, Unhandled),
    ORMA_ROW(WM_ROOM_ENTERED, "WM_ROOM_ENTERED", MainFrame, ORMA_SESSION("0x1011, accepted"), Posted, "value", "0",
             None, Neither, RoomEntry),
    ORMA_ROW(WM_ROOM_CHAT_MESSAGE, "WM_ROOM_CHAT_MESSAGE", MainFrame, ORMA_SESSION("0x1030"), Posted,
             "room id (the message body's first word)", "chat record", SessionRecord, LParam, RoomChat),
    ORMA_ROW(WM_MIC_STATE_CHANGED, "WM_MIC_STATE_CHANGED", MainFrame, ORMA_SESSION("0x102D, 0x1038"), Posted, "room id",
             "user id", None, Neither, MediaAndCalls),
    ORMA_ROW(WM_USER_ADDED_TO_LIST, "WM_USER_ADDED_TO_LIST", MainFrame, ORMA_SESSION("0x1017, 0x1049"), Posted,
             "0 or a value", "list-change record", SessionRecord, LParam, RoomAdministration),
    ORMA_ROW(WM_VIDEO_CALL_REQUEST, "WM_VIDEO_CALL_REQUEST", MainFrame,
             ORMA_SESSION("0x104C with kind 1; 0x104D with kind 3 or 2"), Posted, "kind 1, 2 or 3", "video-call record",
             SessionRecord, LParam, MediaAndCalls),
    ORMA_ROW(WM_BALANCE_TOO_LOW, "WM_BALANCE_TOO_LOW", MainFrame, ORMA_SESSION("0x1054"), Posted, "0", "0", None,
             Neither, GiftsAndGames),
    ORMA_ROW(WM_FORCED_OFFLINE, "WM_FORCED_OFFLINE", MainFrame, "nothing in the system", NeverSent,
             "reason 0x1F6 or 0x1F9", "not read", None, Neither, UserEvents),
    ORMA_ROW(0x741A, "WM_LOGIN_IMAGE_READY", LoginWindow, "the login window's image download", SentOrPosted,
             "as the login window gives it", "as the login window gives it", None, Neither, OtherWindow),
    ORMA_ROW(WM_ROOM_ENTER_REFUSED, "WM_ROOM_ENTER_REFUSED", MainFrame, ORMA_SESSION("0x1011, refused"), Posted,
             "a further value of the reply", "result code (0x8002 and up)", None, Neither, RoomEntry),
    ORMA_ROW(WM_DAILY_NOTICE, "WM_DAILY_NOTICE", MainFrame, ORMA_SESSION("0x1050"), Posted, "room id",
             "daily-total record", SessionRecord, LParam, GiftsAndGames),
    ORMA_ROW(WM_MEDIA_SERVERS_CHANGED, "WM_MEDIA_SERVERS_CHANGED", MainFrame, ORMA_SESSION("0x1056"), Posted, "room id",
             "0", None, Neither, MediaAndCalls),
    ORMA_ROW(WM_FIREWORKS_SENT, "WM_FIREWORKS_SENT", MainFrame, ORMA_SESSION("0x1045"), Posted, "result, 0 = success",
             "0 shake, 1 to 6 fireworks kind", None, Neither, GiftsAndGames),
    ORMA_ROW(WM_HORN_MESSAGE, "WM_HORN_MESSAGE", MainFrame, ORMA_SESSION("0x1046"), Posted, "room id",
             "shake or fireworks record", SessionRecord, LParam, GiftsAndGames),
    ORMA_ROW(WM_VOTE_OK, "WM_VOTE_OK", MainFrame, ORMA_SESSION("0x1042"), Posted, "0", "0", None, Neither,
             GiftsAndGames),
    ORMA_ROW(WM_VOTE_REFUSED, "WM_VOTE_REFUSED", MainFrame, ORMA_SESSION("0x1042"), Posted, "0", "error code", None,
             Neither, GiftsAndGames),
    ORMA_ROW(WM_VOTE_RECEIVED, "WM_VOTE_RECEIVED", MainFrame, ORMA_SESSION("0x1043"), Posted, "0", "vote record",
             SessionRecord, LParam, GiftsAndGames),
    ORMA_ROW(WM_USER_INFO_UPDATED, "WM_USER_INFO_UPDATED", MainFrame, ORMA_SESSION("0x1057"), Posted,
             "room id, or -1 for any room", "user id", None, Neither, UserEvents),
    ORMA_ROW(0x7427, "WM_LOGIN_RETRY", LoginWindow, "the login window", SentOrPosted, "as the login window gives it",
             "as the login window gives it", None, Neither, OtherWindow),
    ORMA_ROW(WM_SERVER_RECORD_7428, "WM_SERVER_RECORD_7428", MainFrame, "the session's dispatcher", Posted, "0", "0",
             None, Neither, Unhandled),
    ORMA_ROW(WM_ROOM_DISCONNECTED_005, "WM_ROOM_DISCONNECTED_005", MainFrame, ORMA_SESSION("0x101E"), Posted, "room id",
             "departure record: the user id and his record as the room knew it", SessionRecord, LParam, RoomEntry),
    ORMA_ROW(WM_BROADCAST_BANNED, "WM_BROADCAST_BANNED", MainFrame, ORMA_SESSION("0x102F"), Posted,
             "broadcast-result record", "0", SessionRecord, WParam, GiftsAndGames),
    ORMA_ROW(WM_KICK_MUTE_REPORT, "WM_KICK_MUTE_REPORT", MainFrame, ORMA_SESSION("0x103E"), Posted,
             "id of the member put away", "manager's user id", None, Neither, RoomAdministration),
    ORMA_ROW(WM_BANNER_MESSAGE, "WM_BANNER_MESSAGE", MainFrame, ORMA_SESSION("0x1009"), Posted, "0", "banner record",
             SessionRecord, LParam, UserEvents),
    ORMA_ROW(WM_GIFT_NOTICE, "WM_GIFT_NOTICE", MainFrame, ORMA_SESSION("0x1051"), Posted, "0", "164-byte gift record",
             SessionRecord, LParam, GiftsAndGames),
    ORMA_ROW(WM_SYSTEM_MESSAGE, "WM_SYSTEM_MESSAGE", MainFrame, ORMA_SESSION("0x1052"), Posted, "0",
             "501-byte text record", SessionRecord, LParam, UserEvents),
    ORMA_ROW(WM_MUTED, "WM_MUTED", MainFrame, ORMA_SESSION("0x103B"), Posted, "0", "12-byte mute record", SessionRecord,
             LParam, RoomAdministration),
    ORMA_ROW(WM_ROOM_LOGIN_OK, "WM_ROOM_LOGIN_OK", MainFrame, ORMA_SESSION("0x1004 on the room connection"), Posted,
             "0", "0", None, Neither, RoomEntry),
    ORMA_ROW(WM_ROOM_OP_FAILED, "WM_ROOM_OP_FAILED", MainFrame, ORMA_SESSION("thirteen reply types"), Posted,
             "operation kind in the high word, a value in the low word", "failure code", None, Neither,
             RoomAdministration),
    ORMA_ROW(WM_ROOM_RECONNECT_FAILED, "WM_ROOM_RECONNECT_FAILED", MainFrame, ORMA_SESSION("0x1059"), Sent, "0",
             "error id", None, Neither, UserEvents),
    ORMA_ROW(WM_NICKNAME_EXISTS, "WM_NICKNAME_EXISTS", MainFrame, ORMA_SESSION("0x1020"), Posted, "result code",
             "value", None, Neither, UserEvents),
    ORMA_ROW(WM_USER_LIST_UPDATE, "WM_USER_LIST_UPDATE", MainFrame, ORMA_SESSION("0x1021"), Posted,
             "user-update record", "0", SessionRecord, WParam, UserEvents),
    ORMA_ROW(WM_GIFT_EXCHANGE_RESULT, "WM_GIFT_EXCHANGE_RESULT", MainFrame, ORMA_SESSION("0x105B"), Posted,
             "exchange record", "0", SessionRecord, WParam, GiftsAndGames),
    ORMA_ROW(WM_SIEGE_BANNER, "WM_SIEGE_BANNER", MainFrame, ORMA_SESSION("0x105D"), Posted, "0", "siege record",
             SessionRecord, LParam, UserEvents),
    ORMA_ROW(WM_UI_SET_TARGET_USER, "WM_UI_SET_TARGET_USER", MainFrame,
             "every user-menu command of the chat views and the tab user list, first", Sent,
             "0 (one menu sends a flag)", "user id", None, Neither, UserEvents),
    ORMA_ROW(WM_UI_REQUEST_VIDEO, "WM_UI_REQUEST_VIDEO", MainFrame, "the user menus", Sent, "0", "user id", None,
             Neither, UserEvents),
    ORMA_ROW(WM_UI_PUT_ON_MIC, "WM_UI_PUT_ON_MIC", MainFrame, "the user menus, the video window", Sent,
             "1 = put on, 0 = take off", "user id", None, Neither, RoomAdministration),
    ORMA_ROW(WM_UI_KICK_USER, "WM_UI_KICK_USER", MainFrame, "the user menus, the room manager's user tab", Sent, "0",
             "user id", None, Neither, RoomAdministration),
    ORMA_ROW(WM_UI_TOGGLE_BLOCK_USER, "WM_UI_TOGGLE_BLOCK_USER", MainFrame, "the user menus", Sent, "0", "user id",
             None, Neither, UserEvents),
    ORMA_ROW(WM_UI_BLACKLIST_USER, "WM_UI_BLACKLIST_USER", MainFrame, "the user menus, the room manager's user tab",
             Sent, "0", "user id", None, Neither, RoomAdministration),
    ORMA_ROW(WM_UI_USER_DIALOG, "WM_UI_USER_DIALOG", MainFrame, "the user menus, the video window", Sent, "0",
             "user id", None, Neither, UserEvents),
    ORMA_ROW(WM_UI_ADD_MANAGER, "WM_UI_ADD_MANAGER", MainFrame, "the user menus", Sent, "0", "user id", None, Neither,
             RoomAdministration),
    ORMA_ROW(WM_UI_FWD_7441, "WM_UI_FWD_7441", MainFrame, "the user menus, the video window", Sent, "0", "user id",
             None, Neither, UserEvents),
    ORMA_ROW(WM_UI_FWD_7442, "WM_UI_FWD_7442", MainFrame, "the user menus, the video window", Sent, "0", "user id",
             None, Neither, UserEvents),
    ORMA_ROW(WM_UI_MUTE_USER, "WM_UI_MUTE_USER", MainFrame, "the user menus", Sent, "0", "user id", None, Neither,
             RoomAdministration),
    ORMA_ROW(WM_UI_CHAT_CMD_7444, "WM_UI_CHAT_CMD_7444", MainFrame, "the chat input; the result answers it", Sent,
             "out flag pointer", "value", NotOwned, WParam, RoomAdministration),
    ORMA_ROW(WM_UI_CHAT_CMD_7445, "WM_UI_CHAT_CMD_7445", MainFrame, "the chat input; the result answers it", Sent,
             "out flag pointer", "value", NotOwned, WParam, RoomAdministration),
    ORMA_ROW(WM_UI_CHAT_CMD_7446, "WM_UI_CHAT_CMD_7446", MainFrame, "the chat input; the result answers it", Sent,
             "out flag pointer", "value", NotOwned, WParam, RoomAdministration),
    ORMA_ROW(WM_PUBLIC_CHAT_FORBIDDEN, "WM_PUBLIC_CHAT_FORBIDDEN", MainFrame, "the chat window, before a line is sent",
             Sent, "out flag pointer", "0 public, non-zero private", NotOwned, WParam, RoomAdministration),
    ORMA_ROW(WM_MEDIASET_VIDEO_DEVICE, "WM_MEDIASET_VIDEO_DEVICE", MainFrame, "the media settings window", Sent,
             "1 = reopen own video, 0 = switch device", "device index", None, Neither, MediaAndCalls),
    ORMA_ROW(WM_MEDIASET_PLAYBACK, "WM_MEDIASET_PLAYBACK", MainFrame, "the media settings window", Sent, "0",
             "0 = resume, 1 = mute remote playback", None, Neither, MediaAndCalls),
    ORMA_ROW(WM_RELOAD_USER_MGR_LISTS, "WM_RELOAD_USER_MGR_LISTS", MainFrame,
             ORMA_SESSION("0x1049; 0x107C, 0x107F without a manager") "; the frame itself, after the answers and "
                                                                      "notices that change a member list",
             Posted, "not read", "not read", None, Neither, RoomAdministration),
    ORMA_ROW(WM_MEDIASET_CLOSED, "WM_MEDIASET_CLOSED", MainFrame, "the media settings window", Sent, "0", "0", None,
             Neither, MediaAndCalls),
    ORMA_ROW(WM_UI_USER_MENU_744F, "WM_UI_USER_MENU_744F", MainFrame, "the user menus", Sent, "1", "user id", None,
             Neither, NoAction),
    ORMA_ROW(WM_ROOM_TITLE_NOTICE, "WM_ROOM_TITLE_NOTICE", MainFrame, ORMA_SESSION("0x1024"), Posted, "change bits",
             "0", None, Neither, UserEvents),
    ORMA_ROW(WM_VIDEO_CALL_ACCEPT, "WM_VIDEO_CALL_ACCEPT", MainFrame, "a chat view, on a clicked video-call link", Sent,
             "0 = accept, else refuse", "video-call record (the sender's)", NotOwned, LParam, MediaAndCalls),
    ORMA_ROW(WM_UI_VOTE, "WM_UI_VOTE", MainFrame, "the user menus, the video window", Sent, "0", "user id", None,
             Neither, GiftsAndGames),
    ORMA_ROW(WM_CHAT_INPUT_7453, "WM_CHAT_INPUT_7453", MainFrame, "the chat input", Sent, "0", "0", None, Neither,
             UserEvents),
    ORMA_ROW(WM_UI_SEND_SHAKE, "WM_UI_SEND_SHAKE", MainFrame, "the chat input", Sent, "0", "0", None, Neither,
             UserEvents),
    ORMA_ROW(WM_UI_ROOM_BROADCAST, "WM_UI_ROOM_BROADCAST", MainFrame, "the chat input", Sent, "0", "1 or 2", None,
             Neither, RoomAdministration),
    ORMA_ROW(WM_UI_SHOW_PROPS, "WM_UI_SHOW_PROPS", MainFrame, "the chat input", Sent, "0", "0", None, Neither,
             UserEvents),
    ORMA_ROW(WM_CHAT_INPUT_7457, "WM_CHAT_INPUT_7457", MainFrame, "the chat input", Sent, "0", "0", None, Neither,
             MediaAndCalls),
    ORMA_ROW(WM_CHAT_INPUT_7458, "WM_CHAT_INPUT_7458", MainFrame, "the chat input", Sent, "0", "0", None, Neither,
             MediaAndCalls),
    ORMA_ROW(WM_RESUME_PENDING_ROOM, "WM_RESUME_PENDING_ROOM", MainFrame,
             ORMA_SESSION("0x101D, the answer to the leave request"), Posted, "0", "0", None, Neither, RoomEntry),
    ORMA_ROW(WM_UI_LOCATE_USER, "WM_UI_LOCATE_USER", MainFrame, "a chat view's user menu", Sent, "0", "user id", None,
             Neither, UserEvents),
    ORMA_ROW(WM_SERVER_DELAY_REQUEST, "WM_SERVER_DELAY_REQUEST", MainFrame, ORMA_SESSION("0x1077"), Posted, "0",
             "timing record", SessionRecord, LParam, UserEvents),
    ORMA_ROW(WM_SERVER_RECORD_745C, "WM_SERVER_RECORD_745C", MainFrame, ORMA_SESSION("0x1077, 0x1079"), Posted, "0",
             "record", SessionRecord, LParam, UserEvents),
    ORMA_ROW(WM_TREAT_COST, "WM_TREAT_COST", MainFrame, ORMA_SESSION("0x106E"), Posted, "0", "treat-result record",
             SessionRecord, LParam, GiftsAndGames),
    ORMA_ROW(WM_SYSTEM_HINT_LINE, "WM_SYSTEM_HINT_LINE", MainFrame, ORMA_SESSION("0x106F"), Posted, "0",
             "152-byte treat record", SessionRecord, LParam, GiftsAndGames),
    ORMA_ROW(WM_SERVER_RECORD_745F, "WM_SERVER_RECORD_745F", MainFrame, ORMA_SESSION("0x1075"), Posted, "0",
             "136-byte record", SessionRecord, LParam, UserEvents),
    ORMA_ROW(0x7460, "WM_REG_DONE", LoginWindow, "the registration window, on its page's registration link", Posted,
             "the new account", "its password", HeapStrings, Both, OtherWindow),
    ORMA_ROW(0x7461, "WM_WAKE_MODAL_LOOP", UiThread, "the login window, so that the skinned modal loop returns", Posted,
             "0", "0", None, Neither, OtherWindow),
    ORMA_ROW(WM_MUTE_LIFTED, "WM_MUTE_LIFTED", MainFrame, ORMA_SESSION("0x107C"), Posted, "0", "12-byte record",
             SessionRecord, LParam, RoomAdministration),
    ORMA_ROW(WM_UNMUTE_FAILED, "WM_UNMUTE_FAILED", MainFrame, ORMA_SESSION("0x107B"), Posted, "0", "result record",
             SessionRecord, LParam, RoomAdministration),
    ORMA_ROW(WM_ROOM_MGR_7465, "WM_ROOM_MGR_7465", MainFrame, "the room manager's user tab", Sent, "0", "user id", None,
             Neither, RoomAdministration),
    ORMA_ROW(WM_KICK_LIFTED, "WM_KICK_LIFTED", MainFrame, ORMA_SESSION("0x107F"), Posted, "0", "12-byte record",
             SessionRecord, LParam, RoomAdministration),
    ORMA_ROW(WM_UNKICK_RESULT, "WM_UNKICK_RESULT", MainFrame, ORMA_SESSION("0x107E"), Posted, "0", "result record",
             SessionRecord, LParam, RoomAdministration),
    ORMA_ROW(WM_AUTO_REPLY, "WM_AUTO_REPLY", MainFrame, "the chat input", SentOrPosted, "the asking window",
             "request 1, 2 or 3", None, Neither, UserEvents),
    ORMA_ROW(WM_AUTO_REPLY, "WM_AUTO_REPLY", ChatInput, "the frame, answering the asking window", Sent, "1",
             "the list of lines (the frame's)", NotOwned, LParam, OtherWindow),
    ORMA_ROW(WM_SERVER_RECORD_746B, "WM_SERVER_RECORD_746B", MainFrame, ORMA_SESSION("0x1086"), Posted, "0", "0", None,
             Neither, Unhandled),
    ORMA_ROW(WM_SERVER_RECORD_746C, "WM_SERVER_RECORD_746C", MainFrame, ORMA_SESSION("0x1088"), Posted, "0", "record",
             SessionRecord, LParam, Unhandled),
    ORMA_ROW(WM_SERVER_RECORD_746D, "WM_SERVER_RECORD_746D", MainFrame, ORMA_SESSION("0x1089"), Posted, "0", "record",
             SessionRecord, LParam, Unhandled),
    ORMA_ROW(WM_SERVER_RECORD_746F, "WM_SERVER_RECORD_746F", MainFrame, ORMA_SESSION("0x1082"), Posted, "0", "record",
             SessionRecord, LParam, Unhandled),
    ORMA_ROW(WM_SERVER_RECORD_7470, "WM_SERVER_RECORD_7470", MainFrame, ORMA_SESSION("0x1081"), Posted, "0", "record",
             SessionRecord, LParam, Unhandled),
    ORMA_ROW(WM_SERVER_RECORD_7472, "WM_SERVER_RECORD_7472", MainFrame, ORMA_SESSION("0x1085"), Posted, "0", "record",
             SessionRecord, LParam, Unhandled),
    ORMA_ROW(WM_SERVER_RECORD_7473, "WM_SERVER_RECORD_7473", MainFrame, ORMA_SESSION("0x1084"), Posted, "0", "record",
             SessionRecord, LParam, Unhandled),
    ORMA_ROW(WM_PICTURE_UPLOAD, "WM_PICTURE_UPLOAD", MainFrame, "the frame's own picture-upload timer", Sent,
             "step (0 from the timer)", "current time in seconds (low 32 bits)", None, Neither, UserEvents),
    ORMA_ROW(WM_SERVER_RECORD_7475, "WM_SERVER_RECORD_7475", MainFrame, ORMA_SESSION("0x108B"), Posted, "0", "record",
             SessionRecord, LParam, UserEvents),
    ORMA_ROW(WM_SYSTEM_LINE_7476, "WM_SYSTEM_LINE_7476", MainFrame, "nothing in the system", NeverSent, "text", "pane",
             TextUnlessShown, WParam, UserEvents),
    ORMA_ROW(WM_UI_RIGHTS_7477, "WM_UI_RIGHTS_7477", MainFrame,
             "the chat window and the chat input; the flag answers the sender", Sent, "out flag pointer", "value",
             NotOwned, WParam, RoomAdministration),
    ORMA_ROW(WM_SERVER_RECORD_7478, "WM_SERVER_RECORD_7478", MainFrame, "nothing in the system", NeverSent, "not read",
             "not read", None, Neither, UserEvents),
    ORMA_ROW(WM_SERVER_RECORD_7479, "WM_SERVER_RECORD_7479", MainFrame, ORMA_SESSION("0x108F"), Posted, "0",
             "604-byte record", SessionRecord, LParam, UserEvents),
    ORMA_ROW(WM_SERVER_RECORD_747A, "WM_SERVER_RECORD_747A", MainFrame, ORMA_SESSION("0x108D"), Posted, "1 or 2", "0",
             None, Neither, Unhandled),
    ORMA_ROW(WM_UI_KICK_USER_2, "WM_UI_KICK_USER_2", MainFrame, "the user menus", Sent, "0", "user id", None, Neither,
             RoomAdministration),
    ORMA_ROW(WM_EGG_RESULT, "WM_EGG_RESULT", MainFrame, ORMA_SESSION("0x1093"), Posted, "result record", "0",
             SessionRecord, WParam, GiftsAndGames),
    ORMA_ROW(WM_DICE_ROLL, "WM_DICE_ROLL", MainFrame, ORMA_SESSION("0x1094"), Posted, "dice record", "0", SessionRecord,
             WParam, GiftsAndGames),
    ORMA_ROW(WM_USER_ACTION_REPORT, "WM_USER_ACTION_REPORT", MainFrame, ORMA_SESSION("0x1038"), Posted, "0 or a value",
             "action record", SessionRecord, LParam, RoomAdministration),
    ORMA_ROW(WM_UI_AUTO_BAN, "WM_UI_AUTO_BAN", MainFrame, "the user menus", Sent, "0 or a value", "user id", None,
             Neither, RoomAdministration),
    ORMA_ROW(WM_CHAT_WINDOW_CMD, "WM_CHAT_WINDOW_CMD", MainFrame, "the chat input", Sent, "command value", "0", None,
             Neither, UserEvents),
    ORMA_ROW(WM_CHAT_WINDOW_CMD, "WM_CHAT_WINDOW_CMD", ChatWindow, "the frame, passing the chat input's on", Posted,
             "command value", "0", None, Neither, OtherWindow),
    ORMA_ROW(WM_EGG_START, "WM_EGG_START", MainFrame, ORMA_SESSION("0x4007"), Posted, "body word 0", "body word 1",
             None, Neither, GiftsAndGames),
    ORMA_ROW(WM_EGG_QUOTA_FULL, "WM_EGG_QUOTA_FULL", MainFrame, ORMA_SESSION("0x4004"), Posted, "body word 1",
             "body word 0", None, Neither, GiftsAndGames),
    ORMA_ROW(WM_GAME_HINT, "WM_GAME_HINT", MainFrame, ORMA_SESSION("0x400A"), Posted, "game-hint record", "0",
             SessionRecord, WParam, GiftsAndGames),
};
inline constexpr std::size_t kMessageTableSize = std::size(kMessageTable);

#undef ORMA_SESSION
#undef ORMA_ROW

// Rows in numeric order, each number at most once per receiver; a record's parameter named
// exactly when there is a record.
constexpr bool TableIsWellFormed()
{
    for (std::size_t i = 0; i < kMessageTableSize; ++i) {
        const MessageRow& r = kMessageTable[i];
        if ((r.record == Record::None) != (r.recordIn == RecordIn::Neither)) return false;
        for (std::size_t j = 0; j < i; ++j) {
            const MessageRow& earlier = kMessageTable[j];
            if (earlier.number > r.number) return false;
            if (earlier.number == r.number && earlier.receiver == r.receiver) return false;
        }
    }
    return true;
}
static_assert(TableIsWellFormed(), "the message table is out of order, names a number twice for one receiver, "
                                   "or names a record's parameter wrongly");

// The row of a number for a receiver; null when there is none.
constexpr const MessageRow* FindMessage(UINT number, Receiver receiver = Receiver::MainFrame)
{
    for (const MessageRow& r : kMessageTable) {
        if (r.number == number && r.receiver == receiver) return &r;
    }
    return nullptr;
}

// What acts on a handling kind, in words.
const char* HandlingDescription(Handling handling);

// Frees the record that a message to the frame carries, as its row says (nothing for plain
// values, pointers the frame does not own, and numbers the frame does not receive). Every handler
// that does not act on its message yet calls this and answers 0.
void FreeFrameMessageRecord(UINT number, WPARAM wParam, LPARAM lParam);

// Kinds of WM_ROOM_OP_FAILED (the high word of wParam): the server replies that post each kind,
// and the operation that failed.
struct RoomOpFailureKind {
    int kind;
    UINT replies[2];  // 0: none
    const char* operation;
};
inline constexpr RoomOpFailureKind kRoomOpFailureKinds[] = {
    {0, {0x100F, 0}, "entering the room (the low word carries a value)"},
    {1, {0x101B, 0}, "room notice"},
    {2, {0x1029, 0}, "kick"},
    {3, {0x102C, 0}, "taking the microphone"},
    {4, {0x1037, 0}, "putting another member on the microphone"},
    {5, {0x1019, 0}, "room user list"},
    {6, {0x103A, 0}, "mute"},
    {7, {0x103D, 0}, "blacklist"},
    {8, {0x1040, 0}, "blacklist (second operation)"},
    {9, {0x1016, 0x1048}, "add manager"},
    {10, {0x1023, 0}, "room properties"},
    {11, {0x1004, 0}, "room login on the room connection (shows nothing)"},
    {12, {0x1009, 0}, "big-gift announcement"},
    {13, {0x105D, 0}, "siege-gift announcement"},
};
static_assert(std::size(kRoomOpFailureKinds) == 14);

// The standard messages and commands of the frame's map, beside the table's numbers.
struct StandardEntry {
    UINT message;
    UINT firstCommand;  // WM_COMMAND entries: the command range
    UINT lastCommand;
    const char* handling;
};
inline constexpr UINT kCopyDataMessage = 0x004A;  // WM_COPYDATA
inline constexpr StandardEntry kStandardEntries[] = {
    {WM_CREATE, 0, 0, "creates the frame's children"},
    {WM_DESTROY, 0, 0, "closes the owned sub-windows"},
    {WM_MOVE, 0, 0, "default processing only"},
    {WM_SIZE, 0, 0, "layout"},
    {WM_SHOWWINDOW, 0, 0, "shows or hides the room's video windows with the frame"},
    {WM_ACTIVATEAPP, 0, 0, "default processing only"},
    {kCopyDataMessage, 0, 0, "a room-entry request from another process"},
    {WM_SYSCOMMAND, 0, 0, "close (leaves the room, removes the tray icon), maximise and restore"},
    {WM_TIMER, 0, 0, "the reconnect, shake, request, treat and picture-upload timers"},
    {WM_LBUTTONDOWN, 0, 0,
     "unless the frame is zoomed or iconic, WM_NCLBUTTONDOWN with HTCAPTION to itself (a press drags the "
     "frame), then default processing"},
    {WM_LBUTTONDBLCLK, 0, 0, "maximise or restore"},
    {WM_COMMAND, kTrayShowCommand, kTrayShowCommand, "tray menu: show and restore the frame, bring it to the front"},
    {WM_COMMAND, kTrayHideCommand, kTrayHideCommand, "tray menu: hide the frame"},
    {WM_COMMAND, kTrayExitCommand, kTrayExitCommand, "tray menu: exit, by sending the frame SC_CLOSE"},
    {WM_COMMAND, 8000, 8256, "navigation menu entries (first range)"},
    {WM_COMMAND, 9000, 34600, "navigation menu entries (second range)"},
};
inline constexpr std::size_t kStandardEntriesSize = std::size(kStandardEntries);

}  // namespace mainframe
