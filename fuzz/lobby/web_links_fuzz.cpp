// libFuzzer: arbitrary texts as the URLs of both lobby panes' link decisions and as the tails of
// both room-address decoders. The first byte chooses the way in and the host's state (own record,
// network line, lobby); the rest is the text. Nothing may read or write outside the decoders'
// 512- and 32-byte buffers (ASan), the password must come back terminated, a room may be entered
// only with a room id, a line-0 address and a port, and a game text handed on is never empty
// and came out of its 512-byte buffer.
#include "lobby/web_links.h"

#include "platform/base/clock.h"
#include "platform/base/text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class FuzzHost : public ILobbyLinkHost {
public:
    bool ownUser = true;
    int line = 0;
    bool lobby = true;

    bool HasOwnUser() const override { return ownUser; }
    int OwnNetworkLine() const override { return line; }
    int OwnUserId() const override { return 10001; }
    void SetHiddenEntry(bool) override { }
    void EnterRoom(int roomId, int, uint32_t, int port, const std::u16string&) override
    {
        if (roomId == 0 || port == 0 || !ownUser || (line != 0 && line != 1)) std::abort();
    }
    void ShowMessage(const std::u16string& text) override
    {
        if (text.empty()) std::abort();
    }
    void OpenInBrowser(const std::u16string& url) override
    {
        if (url.rfind(u"http://", 0) != 0) std::abort();
    }
    bool HasLobby() const override { return lobby; }
    void SetGamePage(int, int kind) override
    {
        if (kind != 0 && kind != 1) std::abort();
    }
    void OpenFlashGame(const std::u16string& text) override
    {
        // At most one character per byte of the 511-byte buffer.
        if (text.empty() || text.size() > 511) std::abort();
    }
};

void CheckAddress(const RoomAddress& a)
{
    if (::strnlen(a.password, sizeof a.password) >= sizeof a.password) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static plat::ManualClock clock;
    static plat::ScopedClock scoped(clock);
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    FuzzHost host;
    host.ownUser = (mode & 0x08) == 0;
    host.line = (mode >> 4) & 3;
    host.lobby = (mode & 0x40) == 0;
    // Every other input comes after the double-click guard has run out.
    if (mode & 0x80) clock.Advance(kRoomLinkGuardMs);

    switch (mode & 7) {
    case 0: HandleRoomListLink(plat::Utf8ToUtf16(text), host); break;
    case 1: HandleNavigateLink(plat::Utf8ToUtf16(text), host); break;
    case 2: {
        RoomAddress a;
        DecodeRoomAddress(text, a);
        CheckAddress(a);
        break;
    }
    case 3: {
        RoomAddress a;
        DecodeRoomLink(text, a);
        CheckAddress(a);
        break;
    }
    case 4: HandleRoomListLink(u"tolvcb://" + plat::Utf8ToUtf16(text), host); break;
    case 5: HandleNavigateLink(u"flashgame://" + plat::Utf8ToUtf16(text), host); break;
    case 6: HandleRoomListLink(u"tolhide://" + plat::Utf8ToUtf16(text), host); break;
    default: HandleNavigateLink(u"ahttp://" + plat::Utf8ToUtf16(text), host); break;
    }
    return 0;
}
