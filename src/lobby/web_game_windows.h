// The web game windows: the game popups that the navigation page opens, one per game key, each a
// top-level window of its own that stays until the member closes it or the lobby goes.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CKeyValueText;
class CUserObject;
class CWndEggGame;

// The lobby's game windows by name (case-sensitive). The registry owns every window it was
// given, also one whose name was taken over by a newer window and one the member has closed:
// those stay alive, untouched, until the registry destroys them all.
class WebWindowRegistry {
public:
    WebWindowRegistry();
    ~WebWindowRegistry();
    WebWindowRegistry(const WebWindowRegistry&) = delete;
    WebWindowRegistry& operator=(const WebWindowRegistry&) = delete;

    // Enters `window` under `name`, replacing an entry of that name, and takes ownership of it.
    // False, taking nothing, for an empty name or a null window.
    bool Register(const std::u16string& name, CWndEggGame* window);
    // The window entered under `name` (its window may have been closed), or null.
    CWndEggGame* Find(const std::u16string& name) const;
    // Destroys every window still open, deletes every window object and forgets every entry.
    // False only when the registry held nothing.
    bool DestroyAll();

    size_t Size() const { return m_byName.size(); }

private:
    std::map<std::u16string, CWndEggGame*> m_byName;
    std::vector<std::unique_ptr<CWndEggGame>> m_owned;
};

// What a game window is opened with. The sizes are the window's own (the game's area plus the
// popup's frame); the login ticket and session key are plain texts, URL-encoded here as UTF-8.
struct WebGameWindowRequest {
    int userId = 0;
    CWnd* owner = nullptr;
    std::u16string name;
    std::u16string title;
    int width = 0;
    int height = 0;
    std::u16string baseAddress;
    std::u16string secondAddress;
    std::string passwordDigest;
    int playerType = 0;
    std::u16string loginTicket;
    std::u16string sessionKey;
};

// The game page: the base address followed by the member's login data.
std::u16string WebGamePageAddress(const WebGameWindowRequest& request);

// Opens the game window of `request` centred on the screen and enters it into `registry` under
// its name. Nothing opens without an owner, a name, a title or a base address, for a size or a
// user id not above 0, or for a base address that is not an http or https page (it would receive
// the login data). The window opened, or null.
CWndEggGame* OpenWebGameWindow(WebWindowRegistry& registry, const WebGameWindowRequest& request);

// A game link of the navigation page for `member`: the key/value text `link` gives the game key
// ("gamekey"), title, the game's area ("width", "height"), its page ("gameurl") and exchange page
// ("exchangeurl"). The window is the game's area plus the popup's frame (10 by 35 pixels), its
// caption "<title>---<nickname>(<user id>)"; the member's level word 1000 plays as player type 0,
// any other as 1. Nothing opens for a game area not above 0 either way or larger than a window
// can be, and for whatever OpenWebGameWindow refuses. The window opened, or null.
CWndEggGame* OpenFlashGameWindow(WebWindowRegistry& registry, CWnd* owner, const CKeyValueText& link,
                                 const CUserObject& member);
