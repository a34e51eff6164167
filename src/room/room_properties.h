// The room's properties as the room control bar copies them from the room record when the
// management dialog opens, and the request body (0x1022) the management pages send them in.
// No windows.
//
// Which thread calls: the UI thread.
#pragma once

#include "session/room_records.h"

#include <cstdint>
#include <string>
#include <string_view>

class CRoomObject;

// The texts of the properties, in the order their request carries them.
enum class RoomPropertiesText { None, Name, Text2, Notice, Password, Welcome };

// The room's properties as copied when the management dialog was last opened; the management
// pages edit it and send it whole.
struct RoomPropertiesRecord {
    std::uint32_t roomId = 0;
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    std::u16string roomName;
    std::u16string text2;
    std::u16string text3;  // the notice
    std::u16string text4;  // the welcome text
    std::uint32_t roomFlags = 0;
    std::uint32_t value3 = 0;
    std::u16string password;
    // [3] the owner's user id, [4] the option flags.
    std::uint32_t extra[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // The text that kept the edits stored here from going out (a text the server sent that
    // fills its field); None once a request carried them, and in a fresh copy.
    RoomPropertiesText unsent = RoomPropertiesText::None;
};

// The room record's properties into `out`.
void CopyRoomProperties(const CRoomObject& room, RoomPropertiesRecord& out);

// The request body of `record` sent by `ownId`: room id at 0, value 2 at 4, the name at 8, text 2
// at 72, the notice at 200, the password at 880, the welcome text at 896, the owner at 1024, the
// option flags at 1028, the sender at 1032; the texts as zero-terminated UTF-8 (a lone surrogate
// as U+FFFD). False, and `body` all zero, when a text does not fit its field whole or holds a
// zero character: a text is never cut.
bool BuildRoomPropertiesBody(const RoomPropertiesRecord& record, std::uint32_t ownId,
                             roomwire::RoomPropertiesBody& body);

// The first text of `record` that does not go whole into its request field with the terminating
// zero (or holds a zero character); None when every text fits.
RoomPropertiesText TextThatDoesNotFit(const RoomPropertiesRecord& record);

// What the member is told when `text` keeps a save back: which text is too long, and what to do.
std::u16string TextTooLongMessage(RoomPropertiesText text);

// Undoes the four entities the chat escape writes ("&amp;", "&quot;", "&lt;", "&gt;") in one pass
// from the left, so that escaping the result gives `escaped` back whenever `escaped` came from
// the escape. Everything else stays as it is.
std::u16string UndoChatHtmlEscape(std::u16string_view escaped);

// Sends `record` as the own member's change of the room's properties (0x1022). False, and nothing
// sent, without the session's request builder or own member, or when a text does not fit.
bool SendRoomProperties(const RoomPropertiesRecord& record);

// SendRoomProperties for the edits the pages stored in `record`, noting in `record.unsent` the
// text that kept them back (None once a request went out, and when the session was missing).
// False when nothing was sent.
bool SendStoredProperties(RoomPropertiesRecord& record);
