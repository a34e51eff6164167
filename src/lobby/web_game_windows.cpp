// The web game windows.
#include "lobby/web_game_windows.h"

#include "foundation/util/net_utils.h"
#include "lobby/key_value_text.h"
#include "lobby/lobby_pages.h"
#include "lobby/wnd_egg_game.h"
#include "platform/base/text.h"
#include "session/user_object.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr DWORD kGameWindowStyle = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
static_assert(kGameWindowStyle == 0x92000000);
// The popup's frame around the game's area.
constexpr int kFrameWidth = 10;
constexpr int kFrameHeight = 35;
// The largest window the display accepts either way.
constexpr int kLargestWindow = 32767;
// The level word that marks the member kind playing as player type 0.
constexpr std::int32_t kPlayerTypeZeroLevel = 1000;
}  // namespace

WebWindowRegistry::WebWindowRegistry() = default;

WebWindowRegistry::~WebWindowRegistry() { DestroyAll(); }

bool WebWindowRegistry::Register(const std::u16string& name, CWndEggGame* window)
{
    if (name.empty() || !window) return false;
    m_byName[name] = window;
    // Ownership goes by object, not by name: a window entered again under a second name must not
    // get a second unique_ptr, which would delete it twice.
    const bool owned = std::any_of(m_owned.begin(), m_owned.end(), [&](const auto& w) { return w.get() == window; });
    if (!owned) m_owned.emplace_back(window);
    return true;
}

CWndEggGame* WebWindowRegistry::Find(const std::u16string& name) const
{
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

bool WebWindowRegistry::DestroyAll()
{
    if (m_owned.empty() && m_byName.empty()) return false;
    // Entries go first, so nothing reached through the registry while windows are destroyed is
    // a window already gone.
    m_byName.clear();
    std::vector<std::unique_ptr<CWndEggGame>> windows;
    // The swap leaves m_owned empty while the windows go, so a Register call made during a
    // window's destruction would add to the member and not to the vector this loop walks.
    windows.swap(m_owned);
    for (auto& window : windows) {
        // A window that the member has already closed has no live handle, so DestroyWindow is
        // skipped and just the object is deleted.
        if (window->GetSafeHwnd() && ::IsWindow(window->GetSafeHwnd())) window->DestroyWindow();
        window.reset();
    }
    return true;
}

std::u16string WebGamePageAddress(const WebGameWindowRequest& r)
{
    // The tail starts with "&", so it continues a query that the base address must already have
    // begun. Ticket and session key are escaped because a "&" or "=" inside them would otherwise
    // split the query.
    const std::string tail = "&userid=" + std::to_string(r.userId) + "&pass=" + r.passwordDigest +
                             "&playerType=" + std::to_string(r.playerType) +
                             "&loginticket=" + UrlEncode(plat::Utf16ToUtf8(r.loginTicket)) +
                             "&skey=" + UrlEncode(plat::Utf16ToUtf8(r.sessionKey));
    return r.baseAddress + plat::Utf8ToUtf16(tail);
}

CWndEggGame* OpenWebGameWindow(WebWindowRegistry& registry, const WebGameWindowRequest& r)
{
    if (!r.owner || r.name.empty() || r.title.empty() || r.baseAddress.empty()) return nullptr;
    if (r.width <= 0 || r.height <= 0 || r.userId <= 0) return nullptr;
    if (!IsWebPageAddress(r.baseAddress)) return nullptr;

    auto window = std::make_unique<CWndEggGame>(r.owner);
    window->SetWindowSize(r.width, r.height);
    const std::u16string page = WebGamePageAddress(r);
    window->SetPageUrl(page.c_str());
    window->SetSecondUrl(r.secondAddress.c_str());
    if (!window->Create(1206, kGameWindowStyle, nullptr)) return nullptr;
    window->CenterWindow();
    window->SetWindowText(r.title.c_str());
    window->SetCaption(r.title.c_str());
    // Until here the unique_ptr deletes the object on a failed Create. From here the registry owns
    // it: Register turns down an empty name or a null window, and both are ruled out above, so the
    // released pointer cannot be lost.
    CWndEggGame* opened = window.release();
    registry.Register(r.name, opened);
    return opened;
}

CWndEggGame* OpenFlashGameWindow(WebWindowRegistry& registry, CWnd* owner, const CKeyValueText& link,
                                 const CUserObject& member)
{
    // Text that does not start with a number reads as 0, which the check for sizes not above 0
    // turns down.
    const int gameWidth = _wtoi(link.Lookup(u"width").c_str());
    const int gameHeight = _wtoi(link.Lookup(u"height").c_str());
    if (gameWidth <= 0 || gameHeight <= 0) return nullptr;
    // The frame is subtracted from the limit instead of added to the link's numbers, so a huge
    // value cannot overflow int. The largest area that passes is 32757 by 32732.
    if (gameWidth > kLargestWindow - kFrameWidth || gameHeight > kLargestWindow - kFrameHeight) return nullptr;

    WebGameWindowRequest r;
    r.userId = member.userid;
    r.owner = owner;
    r.name = link.Lookup(u"gamekey");
    r.title = link.Lookup(u"gametitle") + u"---" + member.nickname + u"(" +
              plat::Utf8ToUtf16(std::to_string(member.userid)) + u")";
    // From here on the size is the whole window's: a game of 800 by 600 asks for 810 by 635.
    r.width = gameWidth + kFrameWidth;
    r.height = gameHeight + kFrameHeight;
    r.baseAddress = link.Lookup(u"gameurl");
    r.secondAddress = link.Lookup(u"exchangeurl");
    r.passwordDigest = PasswordDigest(member);
    r.playerType = member.auxlevel2 == kPlayerTypeZeroLevel ? 0 : 1;
    r.loginTicket = member.loginticket;
    r.sessionKey = member.sessionkey;
    return OpenWebGameWindow(registry, r);
}
