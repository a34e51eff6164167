// The panes' side of the link decisions.
#include "lobby/lobby_link_host.h"

#include "app/config_values.h"
#include "foundation/util/browser.h"
#include "lobby/wnd_lobby.h"
#include "platform/ui/msgbox.h"
#include "session/client_application.h"
#include "session/user_object.h"

bool CLobbyLinkHost::HasOwnUser() const { return SessionOwnUser() != nullptr; }

int CLobbyLinkHost::OwnNetworkLine() const
{
    const CUserObject* own = SessionOwnUser();
    // 0 also stands for "nobody logged in"; HasOwnUser tells the two cases apart.
    return own ? own->nettype : 0;
}

int CLobbyLinkHost::OwnUserId() const
{
    const CUserObject* own = SessionOwnUser();
    return own ? own->userid : 0;
}

void CLobbyLinkHost::SetHiddenEntry(bool hidden)
{
    if (CUserObject* own = SessionOwnUser()) own->ishide = hidden ? 1 : 0;
}

void CLobbyLinkHost::Queue(std::function<void()> action)
{
    // Only an action that finds the queue empty posts the message; later ones are served by the
    // same RunPending loop. An action queued while the last one runs posts again, and that message
    // does no harm if it finds nothing left.
    const bool first = m_pending.empty();
    m_pending.push_back(std::move(action));
    if (first && m_pane && m_pane->GetSafeHwnd()) m_pane->PostMessage(WM_LOBBY_RUN_PENDING);
}

void CLobbyLinkHost::RunPending()
{
    // An action may run a modal loop that lets more links in: those are queued behind and run
    // here too, in order.
    while (!m_pending.empty()) {
        // Taken off the queue before it runs: the action may come back into Queue or RunPending,
        // and one still at the front would be run a second time.
        std::function<void()> action = std::move(m_pending.front());
        m_pending.pop_front();
        action();
    }
}

void CLobbyLinkHost::EnterRoom(int roomId, int ownerId, uint32_t address, int port, const std::u16string& password)
{
    CWndLobby* lobby = m_lobby;
    if (!lobby) return;
    // The values are copied because the caller's references may be gone when the pane runs this.
    // The lobby is held as a plain pointer and has to outlive the queued action.
    Queue([lobby, roomId, ownerId, address, port, password] {
        lobby->EnterRoom(roomId, ownerId, address, port, password);
    });
}

void CLobbyLinkHost::ShowMessage(const std::u16string& text)
{
    // The box belongs to the frame that holds the lobby.
    IFrameHost* frame = m_lobby ? m_lobby->FrameHost() : nullptr;
    // The frame is found now, but its window is asked for only when the box opens.
    Queue([frame, message = text] {
        MessageBoxW(frame ? frame->FrameWindow() : nullptr, message.c_str(), g_szAppName, MB_OK);
    });
}

void CLobbyLinkHost::OpenInBrowser(const std::u16string& url) { OpenUrlInBrowser(url); }

bool CLobbyLinkHost::HasLobby() const { return m_lobby && m_lobby->GetSafeHwnd(); }

void CLobbyLinkHost::SetGamePage(int number, int kind)
{
    if (m_lobby) m_lobby->SetGamePage(number, kind);
}

void CLobbyLinkHost::OpenFlashGame(const std::u16string& keyValueText)
{
    CWndLobby* lobby = m_lobby;
    if (!lobby) return;
    Queue([lobby, keyValueText] { lobby->OpenFlashGame(keyValueText); });
}
