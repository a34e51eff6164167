// The lines of the chat window, built without windows: a received chat record becomes one line
// for one pane (or none), a line on its way into a pane gets its emoticon pictures, level badges
// and guest blocking, and the member's own and fixed lines get their formats. The chat window
// (chat_window.h) appends what these functions give; the tables and the fuzz target call them
// directly.
//
// Every nickname, level title, room text and page address is escaped where it enters a format;
// what a member typed arrives already escaped by the sender's input bar (and is cleaned again by
// the view's sanitizer on its way into the page).
//
// Which thread calls: the UI thread (the room's user table is read under its own lock).
#pragma once

#include "foundation/socket/refptr.h"
#include "session/room_records.h"
#include "session/user_object.h"

#include <cstdint>
#include <optional>
#include <string>

class CClientRoomObject;

namespace chatlines {

// Panes and line kinds of AppendChatLine.
constexpr int kPublicPane = 1;
constexpr int kPrivatePane = 2;
constexpr int kSystemLine = 1;  // wrapped as "【系统】"
constexpr int kChatLine = 2;    // kept as it is

// What the lines are built against: the member, the room, and the chat window's two blocking
// bytes. Null pointers mean "not there" (no line is built without a member or a room).
struct Scene {
    const CUserObject* own = nullptr;
    CClientRoomObject* room = nullptr;
    bool diceBlocked = false;
    bool guestsBlocked = false;
};

// A received record rendered: the line handed on to AppendChatLine with its kind and pane, or
// nothing. A system line of the server (sender 0 or below) is marked as such; every other line
// carries what a member sent. A blacklist note for the member carries the runner id to keep; a
// member's line to the member names the sender an automatic reply would go to.
struct ReceivedLine {
    bool shown = false;
    std::u16string html;
    int kind = kChatLine;
    int pane = kPublicPane;
    bool fromServer = false;
    std::optional<std::int32_t> blacklistRunner;
    std::optional<std::int32_t> replyTo;
};

// The record's text is taken as it is (the caller expands its message codes first).
ReceivedLine RenderReceived(const RoomChatRecord& record, const Scene& scene);

// A line on its way into a pane (AppendChatLine's steps before the view): empty when nothing is
// to be appended (an empty text, a text that is empty once its emoticons are pictures, a guest's
// line while guests are blocked).
std::u16string PrepareLine(const std::u16string& text, int kind, const Scene& scene);

// RenderReceived and then PrepareLine: exactly what ShowChatMessage appends, and where.
struct ShownLine {
    std::u16string html;  // empty: nothing shown
    int pane = kPublicPane;
};
ShownLine ComposeReceived(const RoomChatRecord& record, const Scene& scene);

// ---- formats ---------------------------------------------------------------------------------

// "<a style='color:#0066CC' href=ormaid://ID oncontextmenu=getMousePoint('ID')>NAME</a>" and the
// plain form without the style, the name escaped.
std::u16string ColouredUserLink(std::int32_t id, const std::u16string& nickname);
std::u16string PlainUserLink(std::int32_t id, const std::u16string& nickname);

// The member's own line after sending: to a member of the room (coloured link, "悄悄的" when
// private), or to everyone.
std::u16string OwnLineToMember(std::int32_t receiverId, const std::u16string& receiverNickname, bool privateLine,
                               const std::u16string& displayHtml);
std::u16string OwnLineToEveryone(const std::u16string& displayHtml);

// The room's notice line (empty notice: empty).
std::u16string RoomNoticeLine(const std::u16string& notice);
// The owner's welcome line at the top of a cleared public pane.
std::u16string WelcomeLine(const std::u16string& ownerName, std::int32_t ownerId);
// The four fixed notices of the private pane (the contest line only when `contestRunning`).
std::u16string AgentNotice(const std::u16string& ownerName, std::int32_t ownerId);
std::u16string RulesNotice(const std::u16string& rulesPage, const std::u16string& reportPage);
std::u16string TreasureNotice(const std::u16string& treasurePage, std::int32_t ownId, const std::string& passwordMd5);
std::u16string ContestNotice(const std::u16string& contestPage, std::int32_t ownId, const std::string& passwordMd5);
// Whether the host contest runs at `seconds` (since 1970): from 2008-10-23 00:00 to 2008-11-06
// 00:00 local time, both ends included.
bool ContestRunning(std::int64_t seconds);

// A member's entry line: the pack's line for the member's level with its tokens, or the built-in
// line; empty when the member's entry is not shown (right 63 missing, hidden, or the settings'
// entry-line flag set while right 21 is missing).
std::u16string EntryLine(const CUserObject& user, bool entryLinesOnlyForRight21);

// The owner whispers the room's welcome text to the member (empty text: empty line).
std::u16string WhisperToSelfLine(CClientRoomObject& room, std::int32_t ownerId, const std::u16string& ownerName,
                                 const std::u16string& welcomeText);

// ---- small parts ---------------------------------------------------------------------------------

// The kind-1 wrap "<font color=green>【系统】</font><span>" + text + "</span><br>".
std::u16string SystemLine(const std::u16string& text);
// Whether `level` has `right` (the resource manager's rights query; false without one).
bool LevelHasRight(std::int32_t level, int right);

}  // namespace chatlines
