// The panes' side of the link decisions.
#include "lobby/lobby_link_host.h"

#include "app/config_values.h"
#include "foundation/util/browser.h"
#include "lobby/wnd_lobby.h"
#include "platform/ui/msgbox.h"
#include "session/client_application.h"
#include "session/user_object.h"

namespace {

CUserObject* OwnUser() { return g_pClientApp ? g_pClientApp->OwnUser() : nullptr; }

}  // namespace

std::u16string LinkTextToUtf16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto code = static_cast<char32_t>(c);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

std::wstring Utf16ToLinkText(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        out.push_back(static_cast<wchar_t>(code));
    }
    return out;
}

bool CLobbyLinkHost::HasOwnUser() const { return OwnUser() != nullptr; }

int CLobbyLinkHost::OwnNetworkLine() const
{
    const CUserObject* own = OwnUser();
    return own ? own->nettype : 0;
}

int CLobbyLinkHost::OwnUserId() const
{
    const CUserObject* own = OwnUser();
    return own ? own->userid : 0;
}

void CLobbyLinkHost::SetHiddenEntry(bool hidden)
{
    if (CUserObject* own = OwnUser()) own->ishide = hidden ? 1 : 0;
}

void CLobbyLinkHost::Queue(std::function<void()> action)
{
    const bool first = m_pending.empty();
    m_pending.push_back(std::move(action));
    if (first && m_pane && m_pane->GetSafeHwnd()) m_pane->PostMessage(WM_LOBBY_RUN_PENDING);
}

void CLobbyLinkHost::RunPending()
{
    // An action may run a modal loop that lets more links in: those are queued behind and run
    // here too, in order.
    while (!m_pending.empty()) {
        std::function<void()> action = std::move(m_pending.front());
        m_pending.pop_front();
        action();
    }
}

void CLobbyLinkHost::EnterRoom(int roomId, int ownerId, uint32_t address, int port, const std::wstring& password)
{
    CWndLobby* lobby = m_lobby;
    if (!lobby) return;
    const std::u16string text = LinkTextToUtf16(password);
    Queue([lobby, roomId, ownerId, address, port, text] { lobby->EnterRoom(roomId, ownerId, address, port, text); });
}

void CLobbyLinkHost::ShowMessage(const std::wstring& text)
{
    const std::u16string message = LinkTextToUtf16(text);
    Queue([message] {
        CWnd* main = AfxGetMainWnd();
        MessageBoxW(main ? main->GetSafeHwnd() : nullptr, message.c_str(), g_szAppName, MB_OK);
    });
}

void CLobbyLinkHost::OpenInBrowser(const std::wstring& url) { OpenUrlInBrowser(LinkTextToUtf16(url)); }

bool CLobbyLinkHost::HasLobby() const { return m_lobby && m_lobby->GetSafeHwnd(); }

void CLobbyLinkHost::SetGamePage(int number, int kind)
{
    if (m_lobby) m_lobby->SetGamePage(number, kind);
}

void CLobbyLinkHost::OpenFlashGame(const std::wstring& keyValueText)
{
    CWndLobby* lobby = m_lobby;
    if (!lobby) return;
    const std::u16string text = LinkTextToUtf16(keyValueText);
    Queue([lobby, text] { lobby->OpenFlashGame(text); });
}
