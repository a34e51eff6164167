#include "lobby/web_links.h"

#include "foundation/crypt/base64.h"
#include "foundation/util/text_utils.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"

#include <arpa/inet.h>

#include <cstring>
#include <string_view>

namespace {

constexpr char kRoomLinkKey[] = "pulsekit739%";
// Both the deciphered address and the flashgame text live in buffers of this size, the last
// byte always zero.
constexpr size_t kTextBufferSize = 512;
constexpr size_t kPasswordBufferSize = 32;

const char16_t kRoomAddressWrong[] = u"房间地址错误";
const char16_t kRoomAddressUnreadable[] = u"房间地址解析失败！";
const char16_t kAddressWrong[] = u"地址错误";

bool Contains(const std::u16string& text, std::u16string_view what) { return text.find(what) != std::u16string::npos; }

// Bytes of `bytes` up to the first zero, or false when they would not fit the 512-byte buffer
// with its terminator. Cutting a longer text would change its meaning (a shorter password, a
// truncated game address), so it is refused whole.
bool FitTextBuffer(const std::string& bytes, char (&buffer)[kTextBufferSize])
{
    std::memset(buffer, 0, sizeof buffer);
    const size_t length = ::strnlen(bytes.data(), bytes.size());
    if (length >= kTextBufferSize) return false;
    std::memcpy(buffer, bytes.data(), length);
    return true;
}

uint32_t ParseAddress(const char* text) { return ntohl(::inet_addr(text)); }

// Walks the ';'-terminated fields of a deciphered room address; the single-line form has no
// line-1 address. Returns true when every field was found and fitted.
bool DecodeFields(const std::string& utf8Tail, RoomAddress& out, bool twoLines)
{
    char buffer[kTextBufferSize];
    if (!FitTextBuffer(Base64DecodeString(utf8Tail), buffer)) return false;
    SubtractRepeatingKey(buffer, kRoomLinkKey);

    char* cursor = buffer;
    auto next = [&cursor]() -> char* {
        char* end = std::strchr(cursor, ';');
        if (!end) return nullptr;
        *end = '\0';
        char* field = cursor;
        cursor = end + 1;
        return field;
    };

    char* field = next();
    if (!field) return false;
    out.roomId = plat_atoi(field);
    if (!(field = next())) return false;
    out.field2 = plat_atoi(field);
    if (!(field = next())) return false;
    out.field3 = plat_atoi(field);
    if (!(field = next())) return false;
    out.ownerId = plat_atoi(field);
    if (!(field = next())) return false;
    if (std::strlen(field) >= kPasswordBufferSize) return false;
    std::memset(out.password, 0, sizeof out.password);
    std::memcpy(out.password, field, std::strlen(field));
    if (!(field = next())) return false;
    out.address0 = ParseAddress(field);
    if (twoLines) {
        if (!(field = next())) return false;
        out.address1 = ParseAddress(field);
    }
    if (!(field = next())) return false;
    out.port = plat_atoi(field);
    return true;
}

// The text after the first "//" anywhere in the URL; false when there is none.
bool TailAfterSlashes(const std::u16string& url, std::u16string& tail)
{
    const size_t at = url.find(u"//");
    if (at == std::u16string::npos) return false;
    tail = url.substr(at + 2);
    return true;
}

int ReadNumber(const std::u16string& tail) { return _wtoi(tail.c_str()); }

DWORD g_lastRoomLinkTick = 0;
bool g_anyRoomLink = false;

// True when this room link comes too soon after the previous one; records it otherwise.
bool TooSoonAfterLastRoomLink()
{
    const DWORD now = GetTickCount();
    if (g_anyRoomLink && now - g_lastRoomLinkTick < kRoomLinkGuardMs) return true;
    g_anyRoomLink = true;
    g_lastRoomLinkTick = now;
    return false;
}

void EnterRoomFromLink(const std::u16string& url, bool hidden, ILobbyLinkHost& host)
{
    std::u16string tail;
    if (!TailAfterSlashes(url, tail)) {
        host.ShowMessage(kRoomAddressWrong);
        return;
    }
    RoomAddress address;
    if (!DecodeRoomAddress(plat::Utf16ToUtf8(tail), address)) {
        host.ShowMessage(kRoomAddressUnreadable);
        return;
    }
    const std::u16string password = plat::AnsiToWide(address.password);
    if (address.roomId == 0 || address.address0 == 0 || address.port == 0) return;
    host.SetHiddenEntry(hidden);
    uint32_t server = 0;
    switch (host.OwnNetworkLine()) {
    case 0: server = address.address0; break;
    case 1: server = address.address1; break;
    default: return;
    }
    host.EnterRoom(address.roomId, address.ownerId, server, address.port, password);
}

void OpenFlashGameLink(const std::u16string& url, size_t schemeAt, ILobbyLinkHost& host)
{
    const std::u16string rest = url.substr(schemeAt + std::char_traits<char16_t>::length(u"flashgame://"));
    char buffer[kTextBufferSize];
    if (!FitTextBuffer(Base64DecodeString(plat::Utf16ToUtf8(rest)), buffer)) return;
    const std::u16string text = plat::Utf8ToUtf16(buffer);
    if (text.empty() || !host.HasOwnUser()) return;
    host.OpenFlashGame(text);
}

}  // namespace

int DecodeRoomAddress(const std::string& utf8Tail, RoomAddress& out)
{
    return DecodeFields(utf8Tail, out, true) ? 1 : 0;
}

void DecodeRoomLink(const std::string& utf8Tail, RoomAddress& out) { DecodeFields(utf8Tail, out, false); }

bool HandleRoomListLink(const std::u16string& url, ILobbyLinkHost& host)
{
    if (!host.HasOwnUser()) return false;
    const bool visible = Contains(url, u"tolvcb:");
    if (visible || Contains(url, u"tolhide:")) {
        if (!TooSoonAfterLastRoomLink()) EnterRoomFromLink(url, !visible, host);
        return true;
    }
    if (Contains(url, u"tolgrp:")) {
        // The room list shows groups itself; the link only has to be well formed.
        std::u16string tail;
        if (!TailAfterSlashes(url, tail)) host.ShowMessage(kRoomAddressWrong);
    }
    return false;
}

bool HandleNavigateLink(const std::u16string& url, ILobbyLinkHost& host)
{
    // Rooms are entered from the room list only.
    if (Contains(url, u"tolvcb:") || Contains(url, u"tolhide:")) return true;
    std::u16string tail;
    if (Contains(url, u"tolgrp:")) {
        if (!TailAfterSlashes(url, tail))
            host.ShowMessage(kAddressWrong);
        else
            host.SetGamePage(ReadNumber(tail), 0);
        return true;
    }
    if (!host.HasLobby()) return false;
    const size_t flash = url.find(u"flashgame://");
    if (flash != std::u16string::npos) {
        OpenFlashGameLink(url, flash, host);
        return false;
    }
    if (Contains(url, u"tolgame:")) {
        if (!TailAfterSlashes(url, tail))
            host.ShowMessage(kAddressWrong);
        else
            host.SetGamePage(ReadNumber(tail), 1);
        return true;
    }
    if (Contains(url, u"ahttp:")) {
        if (!TailAfterSlashes(url, tail))
            host.ShowMessage(kAddressWrong);
        else if (host.HasOwnUser())
            host.OpenInBrowser(u"http://" + tail + plat::Utf8ToUtf16(std::to_string(host.OwnUserId())));
        return true;
    }
    return false;
}
