// The lobby's link schemes: what a click in the room list or the navigation page asks of the
// client, decided without any window. The panes hand every navigation's URL text here and set
// the browser's cancel flag from the answer; everything that opens windows (entering a room,
// message boxes, the game popup) goes through the host, which runs it after the browser's
// callback has returned.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

#include <cstdint>
#include <string>

// A decoded room address. Fields are filled as they are found, so after a failed decode the
// fields before the missing ';' are set and the later ones are as the caller left them.
struct RoomAddress {
    int roomId = 0;
    int field2 = 0;
    int field3 = 0;
    int ownerId = 0;
    char password[32] = {};  // at most 31 bytes, zero-terminated, ANSI code page
    uint32_t address0 = 0;   // IPv4, host order: the server for network line 0
    uint32_t address1 = 0;   // the same for line 1 (the single-line form leaves it 0)
    int port = 0;
};

// The two-line (8-field) form carried by page links; `utf8Tail` is the Base64 text after "//".
// 1 when all 8 fields were found, else 0.
int DecodeRoomAddress(const std::string& utf8Tail, RoomAddress& out);
// The single-line (7-field) form: field 6 lands in address0, field 7 in port. No result: it stops
// at the first missing ';'.
void DecodeRoomLink(const std::string& utf8Tail, RoomAddress& out);

// What the link decisions ask of the lobby and the frame.
class ILobbyLinkHost {
public:
    virtual ~ILobbyLinkHost() = default;
    // The own user record's presence, network line, user id and hidden-entry flag.
    virtual bool HasOwnUser() const = 0;
    virtual int OwnNetworkLine() const = 0;
    virtual int OwnUserId() const = 0;
    virtual void SetHiddenEntry(bool hidden) = 0;
    // CMainFrame::EnterRoom, run after the browser's callback has returned.
    virtual void EnterRoom(int roomId, int ownerId, uint32_t address, int port, const std::u16string& password) = 0;
    // A message box over the main window captioned with the application name.
    virtual void ShowMessage(const std::u16string& text) = 0;
    // The user's own browser.
    virtual void OpenInBrowser(const std::u16string& url) = 0;
    // The navigation pane's lobby: false when the pane has no parent lobby.
    virtual bool HasLobby() const = 0;
    // CWndLobby::SetGamePage: saves (number, kind) and opens it in the room list (kind 0 group,
    // 1 game).
    virtual void SetGamePage(int number, int kind) = 0;
    // A "flashgame://" text decoded to its key/value text (not empty): raise the game window
    // of its "gamekey" or open a new one.
    virtual void OpenFlashGame(const std::u16string& keyValueText) = 0;
};

// The room-list pane's decision; the result is the cancel flag.
bool HandleRoomListLink(const std::u16string& url, ILobbyLinkHost& host);
// The navigation pane's decision; the result is the cancel flag.
bool HandleNavigateLink(const std::u16string& url, ILobbyLinkHost& host);

// Room links closer together than this (platform clock) are ignored: entering a room may open
// modal windows, and a double click must not enter twice.
constexpr DWORD kRoomLinkGuardMs = 1000;
