// The room's chat area: the public pane over the private pane over the input bar, with a split
// bar between each two. It turns received chat records into lines, shows the member's own lines,
// applies the rules a line must pass before it is sent and sends it, answers private lines while
// the input bar's automatic reply is on, and appends the system lines the main frame and the room
// window hand it.
//
// The member, the room and the request builder come from the session (g_pClientApp unless
// another is set). What it asks of the main frame (the rights questions 0x7447 and 0x7477, the
// flash of a new line) goes through the hosts it is given (SetHosts); without a room host every
// question is answered "no". Its panes' views take the room host.
//
// The input bar (CWndChatInput, control 10015) is made with the window and set as its bar; a bar
// set with SetInputBar replaces it as the one asked. Without a bar both panes scroll to every new
// line.
//
// Which thread calls: the UI thread, for everything.
#pragma once

#include "app/frame_host.h"
#include "app/room_host.h"
#include "chat/chat_input_bar.h"
#include "chat/chat_lines.h"
#include "chat/chat_window_layout.h"
#include "skinui/skin_split_bar.h"
#include "skinui/skin_wnd.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class CClientApplication;
class CClientRoomObject;
class CUserObject;
class CWndMassOutput;
class CWndSelfOutput;
class CChatOutputPane;
class IChatInputBar;
class CWndChatInput;
struct RoomChatRecord;

class CWndChatWindow : public CSkinWnd {
public:
    // Control ids of the parts.
    static constexpr UINT kPublicPaneId = 20000;
    static constexpr UINT kPrivatePaneId = 20001;
    static constexpr UINT kInputBarId = 10015;
    static constexpr UINT kFirstBarId = 20002;
    static constexpr UINT kSecondBarId = 20003;

    CWndChatWindow();
    ~CWndChatWindow() override;

    // The session whose member, room and request builder the window uses (null: g_pClientApp).
    void SetSession(CClientApplication* session) { m_session = session; }
    // What the window and its panes ask of the frame (before Create; none: nothing is asked).
    void SetHosts(IFrameHost* frame, IRoomHost* host)
    {
        m_frame = frame;
        m_host = host;
    }
    // The input bar (owned by its creator; null: none). Both panes take its auto-scroll box.
    void SetInputBar(IChatInputBar* bar);
    IChatInputBar* GetInputBar() const { return m_inputBar; }
    // The input bar the window made (control 10015; null before creation or after DestroyPanes).
    CWndChatInput* GetChatInput() const { return m_chatInput.bar; }
    // The hosts given with SetHosts.
    IFrameHost* FrameHost() const { return m_frame; }
    IRoomHost* RoomHost() const { return m_host; }

    // ---- lines ---------------------------------------------------------------------------------
    // Appends a line: kind 1 wraps it as a system line, any other kind keeps it; pane 1 is the
    // public pane, any other the private one. `window` is the asking window (not used here).
    void AppendChatLine(const std::u16string& text, HWND window, int kind, int pane);
    // Renders a received record (the caller keeps and frees it) and, for a line to the member
    // while the input bar's automatic reply is on, answers it.
    void ShowChatMessage(const RoomChatRecord* record, HWND window);
    // Checks the rules, sends the line (0x102E) and shows the member's own line. TRUE when sent.
    // While the room connection is away nothing is sent or shown as sent: the private pane says
    // the line did not go.
    BOOL SendChat(HWND window, const std::u16string& wireText, BOOL privateLine, std::int32_t receiverId,
                  const std::u16string& displayHtml, std::int32_t messageNumber);
    // Whether the room connection takes no line now: closed, or being brought back and not yet
    // taken back by the room.
    bool RoomConnectionAway() const;
    // The frame heard the room connection close: the member's lines it had taken but not
    // written are gone with it, and the private pane quotes each as not sent.
    void OnRoomConnectionLost();
    // The send rules; a refusal shows its line in the private pane.
    bool CheckChatAllowed(BOOL privateLine, HWND window, std::int32_t receiverId);
    // Raw appends to the public and the private pane's view.
    void AppendMassHtml(const std::u16string& html);
    void AppendSelfHtml(const std::u16string& html);

    // ---- fixed lines ----------------------------------------------------------------------------
    void ShowRoomNotice();
    // The private pane's fixed notices, then the member's own entry line.
    void ShowSystemNotices();
    void ShowUserEnter(const CUserObject* user);
    void ShowWhisperToSelf();
    // Resets the public pane's page and writes the owner's welcome line at its top.
    void ClearPublicPane();

    // ---- the rest --------------------------------------------------------------------------------
    // Makes the member the input bar's chat target (nothing without a bar).
    void SetChatTarget(std::int32_t userId, const std::u16string& name);
    // The main frame's answer to WM_UI_RIGHTS_7477 (0: action emoticons refused).
    DWORD AskMainFrame7477();
    // Destroys and deletes the input bar's place and both panes.
    void DestroyPanes();
    // Expands the text's message codes whose number is `messageNumber`, naming action senders by
    // their nickname in the window's room.
    static void ExpandMessageCodes(std::u16string& text, CWndChatWindow* window, std::int32_t messageNumber);

    // The two blocking bytes the input bar toggles.
    BYTE m_blockDice = 0;
    BYTE m_blockGuestChat = 0;

    // Parts, for the room window and tests.
    CWndMassOutput* GetPublicPane() const { return m_public.get(); }
    CWndSelfOutput* GetPrivatePane() const { return m_private.get(); }
    CWnd* GetInputPlace() const;
    CSkinSplitBar& FirstBar() { return m_firstBar; }
    CSkinSplitBar& SecondBar() { return m_secondBar; }
    chatlayout::BarPositions BarPositions() const { return m_bars; }
    // The skin colours copied at construction.
    COLORREF LineColor() const { return m_lineColor; }
    COLORREF BackColor() const { return m_backColor; }

    // The session's member and room (null while there is none).
    CUserObject* OwnUser() const;
    CClientRoomObject* Room() const;

    void OnLayout() override;
    void OnDraw(CDC* dc, const CRect& clip) override;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    LRESULT OnSplitBarMoved(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatWindowCmd(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    CClientApplication* Session() const;
    chatlines::Scene Scene() const;
    CChatOutputPane* Pane(int pane) const;
    // Moves every part to where the bar positions put it.
    void Place();
    // AppendChatLine for a line built from what a member sent (`memberLine`) or of the program.
    void AppendLineOf(const std::u16string& text, int kind, int pane, bool memberLine);
    // The automatic reply to a private line of `senderId`.
    void AutoReply(std::int32_t senderId, HWND window);
    DWORD AskMainFrame(UINT message, LPARAM lParam);

    // The member's lines the room connection took and may not have written yet (its ticket, the
    // line as shown), oldest first; a line leaves the list once the connection has written it.
    struct UnwrittenLine {
        std::uint64_t ticket;
        std::u16string display;
    };
    static constexpr std::size_t kUnwrittenKept = 100;
    std::deque<UnwrittenLine> m_unwritten;

    CClientApplication* m_session = nullptr;
    IFrameHost* m_frame = nullptr;
    IRoomHost* m_host = nullptr;
    IChatInputBar* m_inputBar = nullptr;
    std::unique_ptr<CWndMassOutput> m_public;
    std::unique_ptr<CWndSelfOutput> m_private;
    ChatInputBarParts m_chatInput;
    CSkinSplitBar m_firstBar;
    CSkinSplitBar m_secondBar;
    chatlayout::BarPositions m_bars;
    COLORREF m_lineColor;
    COLORREF m_backColor;
    COLORREF m_splitColor;
};
