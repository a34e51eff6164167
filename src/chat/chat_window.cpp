/*
 * Runs the chat area of a room: a public and a private output pane, an input bar and two split
 * bars between them. Received records are expanded, rendered and appended by ShowChatMessage,
 * which may also trigger an automatic reply. Outgoing lines, typed or automatic, go through
 * SendChat, which checks the connection and the sending rules, hands the text to the session and
 * shows the member's own copy. Sent lines wait in m_unwritten with their ticket until the
 * connection has written them, so that OnRoomConnectionLost can quote the ones that never left.
 */
#include "chat/chat_window.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "app/skin_colors.h"
#include "chat/chat_input_bar.h"
#include "chat/chat_markup.h"
#include "chat/chat_panes.h"
#include "chat/chat_send_rules.h"
#include "foundation/util/file_utils.h"
#include "platform/base/clock.h"
#include "platform/base/ini.h"
#include "platform/base/random.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/orma_tcp_client.h"
#include "session/room_object.h"
#include "session/user_object.h"

namespace {

// Decimal digits and the minus sign are ASCII, so widening char by char is a correct conversion.
std::u16string Num(std::int64_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// The room's owner (as the room's information, entry reply and properties report it), welcome
// text and owner name.
std::int32_t RoomOwnerId(const CClientRoomObject& room) { return static_cast<std::int32_t>(room.OwnerId()); }
const std::u16string& RoomOwnerName(const CClientRoomObject& room) { return room.text14; }
const std::u16string& RoomWelcomeText(const CClientRoomObject& room) { return room.text4; }

}  // namespace

BEGIN_MESSAGE_MAP(CWndChatWindow, CSkinWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_MESSAGE(WM_SPLITBAR_MOVED, OnSplitBarMoved)
ON_MESSAGE(WM_CHAT_WINDOW_CMD, OnChatWindowCmd)
END_MESSAGE_MAP()

CWndChatWindow::CWndChatWindow()
    : m_lineColor(g_skinColors[CHAT_WND_LINE]), m_backColor(g_skinColors[CHAT_WND_BG]),
      m_splitColor(g_skinColors[CHAT_SPLIT_BAR_BG])
{ }

// DestroyPanes resets m_chatInput after destroying the bar, so this call does not get the same bar
// a second time.
CWndChatWindow::~CWndChatWindow() { DestroyChatInputBar(m_chatInput.bar); }

// ---- parts and layout ----------------------------------------------------------------------------

int CWndChatWindow::OnCreate(CREATESTRUCTW* cs)
{
    // Returning -1 from the create handler makes the creation of the whole window fail; the later
    // steps use the same answer.
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    m_public = std::make_unique<CWndMassOutput>();
    m_private = std::make_unique<CWndSelfOutput>();
    // What the panes take of the window: its colours, the room and the member, the room host.
    const ChatPaneSetup setup{m_lineColor, m_backColor, Room(), OwnUser(), m_host};
    // The setup is filled once, here, so the host and the session must be set before the window is
    // created; otherwise the panes get no host and the room of the global session.
    m_public->Setup(setup);
    m_private->Setup(setup);
    if (!m_public->Create(this, kPublicPaneId) || !m_private->Create(this, kPrivatePaneId)) return -1;
    m_chatInput = CreateChatInputBar(this, kInputBarId);
    if (!m_chatInput.window) return -1;
    // The window's own bar answers by default; SetInputBar can put another one in its place.
    m_inputBar = m_chatInput.answers;
    for (CSkinSplitBar* bar : {&m_firstBar, &m_secondBar}) {
        // OnSplitBarMoved tells the two bars apart by these ids.
        const UINT id = bar == &m_firstBar ? kFirstBarId : kSecondBarId;
        if (!bar->CreateEx(0, PaneClassName(), u"", WS_CHILD | WS_VISIBLE, CRect(), this, id)) return -1;
        bar->SetHorizontal(TRUE);
        bar->SetBarColor(m_splitColor);
    }
    // Without an input bar to ask, the panes scroll by themselves; SetInputBar follows the same
    // rule.
    const BOOL autoScroll = !m_inputBar || m_inputBar->IsAutoScrollChecked();
    m_public->SetAutoScroll(autoScroll);
    m_private->SetAutoScroll(autoScroll);
    // Seeds the generator from which AutoReply draws its message numbers.
    plat::SRand(static_cast<std::uint32_t>(plat_time(nullptr)));
    return 0;
}

void CWndChatWindow::OnDestroy()
{
    m_firstBar.DestroyWindow();
    m_secondBar.DestroyWindow();
    CWnd::OnDestroy();
}

void CWndChatWindow::SetInputBar(IChatInputBar* bar)
{
    // The pointer is kept without ownership: DestroyPanes clears it only when it is the window's
    // own bar, so whoever set another one must reset it before that bar goes away.
    m_inputBar = bar;
    const BOOL autoScroll = !bar || bar->IsAutoScrollChecked();
    if (m_public) m_public->SetAutoScroll(autoScroll);
    if (m_private) m_private->SetAutoScroll(autoScroll);
}

void CWndChatWindow::OnLayout()
{
    CRect client;
    GetClientRect(&client);
    // A new layout puts the bars back to their default proportions for the height. A drag goes
    // straight to Place instead, so the dropped position holds until the next layout.
    m_bars = chatlayout::Proportions(client.Height());
    Place();
}

void CWndChatWindow::Place()
{
    if (!GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    const chatlayout::Placement p = chatlayout::Place(client.Width(), client.Height(), m_bars);
    // Parts without a window are skipped, so Place also works before OnCreate has made them all
    // and after DestroyPanes has removed them.
    auto move = [](CWnd* wnd, const RECT& r) {
        if (wnd && wnd->GetSafeHwnd()) wnd->MoveWindow(&r);
    };
    move(m_public.get(), p.publicPane);
    move(&m_firstBar, p.firstBar);
    move(m_private.get(), p.privatePane);
    move(&m_secondBar, p.secondBar);
    move(m_chatInput.window, p.inputBar);
    int minimum = 0, maximum = 0;
    // The limits depend on the client height, so they are renewed with every placement.
    chatlayout::FirstBarRange(client.Height(), minimum, maximum);
    m_firstBar.SetRange(minimum, maximum);
    chatlayout::SecondBarRange(client.Height(), minimum, maximum);
    m_secondBar.SetRange(minimum, maximum);
}

LRESULT CWndChatWindow::OnSplitBarMoved(WPARAM wParam, LPARAM lParam)
{
    const int which = wParam == kFirstBarId ? 1 : wParam == kSecondBarId ? 2 : 0;
    if (which == 0) return 0;
    CRect client;
    GetClientRect(&client);
    // The cast to short keeps the sign of a position above the window's top: 0xFFFB is -5, not
    // 65531.
    m_bars = chatlayout::Drop(m_bars, client.Height(), which, static_cast<short>(HIWORD(lParam)));
    Place();
    return 0;
}

LRESULT CWndChatWindow::OnChatWindowCmd(WPARAM wParam, LPARAM)
{
    if (m_inputBar) m_inputBar->OnReplyChoice(wParam);
    return 0;
}

void CWndChatWindow::OnDraw(CDC* dc, const CRect&)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, m_backColor);
}

CWnd* CWndChatWindow::GetInputPlace() const { return m_chatInput.window; }

void CWndChatWindow::DestroyPanes()
{
    // Must come before the bar is destroyed, since the answers belong to it; a bar set from
    // elsewhere stays in use.
    if (m_inputBar && m_inputBar == m_chatInput.answers) m_inputBar = nullptr;
    DestroyChatInputBar(m_chatInput.bar);
    m_chatInput = ChatInputBarParts{};
    // The windows are destroyed while the pane objects are still whole, so their handlers can run;
    // only then are the objects freed.
    for (CWnd* part : {static_cast<CWnd*>(m_public.get()), static_cast<CWnd*>(m_private.get())})
        if (part && part->GetSafeHwnd()) part->DestroyWindow();
    m_public.reset();
    m_private.reset();
}

// ---- what the window works with --------------------------------------------------------------------

CClientApplication* CWndChatWindow::Session() const { return m_session ? m_session : g_pClientApp; }

CUserObject* CWndChatWindow::OwnUser() const
{
    CClientApplication* session = Session();
    return session ? session->OwnUser() : nullptr;
}

CClientRoomObject* CWndChatWindow::Room() const
{
    CClientApplication* session = Session();
    return session && session->RoomManager() ? session->RoomManager()->Room() : nullptr;
}

chatlines::Scene CWndChatWindow::Scene() const
{
    // Built afresh for each line, so a change of room, member or blocking flags counts from the
    // next line on.
    return chatlines::Scene{OwnUser(), Room(), m_blockDice != 0, m_blockGuestChat != 0};
}

CChatOutputPane* CWndChatWindow::Pane(int pane) const
{
    // Every value other than kPublicPane means the private pane. The result is null before
    // OnCreate and after DestroyPanes.
    if (pane == chatlines::kPublicPane) return m_public.get();
    return m_private.get();
}

DWORD CWndChatWindow::AskMainFrame(UINT message, LPARAM lParam)
{
    // Without a host the answer is 0, which the sending rules take as a refusal without a text.
    return m_host ? m_host->AskFrame(message, lParam) : 0;
}

DWORD CWndChatWindow::AskMainFrame7477() { return AskMainFrame(WM_UI_RIGHTS_7477, 0); }

void CWndChatWindow::ExpandMessageCodes(std::u16string& text, CWndChatWindow* window, std::int32_t messageNumber)
{
    // Without a window or a room each name lookup answers false and leaves the nickname alone. The
    // leading :: below picks the free function; without it the name would find this member
    // instead.
    CClientRoomObject* room = window ? window->Room() : nullptr;
    ::ExpandMessageCodes(text, messageNumber, [room](std::int32_t userId, std::u16string& nickname) {
        if (!room) return false;
        const CRefPtr<CUserObject> user = room->GetUser(userId);
        if (!user) return false;
        nickname = user->nickname;
        return true;
    });
}

// ---- lines ----------------------------------------------------------------------------------------

void CWndChatWindow::AppendChatLine(const std::u16string& text, HWND, int kind, int pane)
{
    // Marks the line as not written by a member. Text that members typed goes through AppendLineOf
    // with true, as SendChat and ShowRoomNotice do.
    AppendLineOf(text, kind, pane, false);
}

void CWndChatWindow::AppendLineOf(const std::u16string& text, int kind, int pane, bool memberLine)
{
    const std::u16string html = chatlines::PrepareLine(text, kind, Scene());
    // A line that is empty after preparation neither reaches a pane nor flashes the frame.
    if (html.empty()) return;
    if (m_frame) m_frame->FlashFrame();
    if (CChatOutputPane* target = Pane(pane)) target->AppendLine(html, memberLine);
}

void CWndChatWindow::AppendMassHtml(const std::u16string& html)
{
    // Takes finished markup: PrepareLine is not applied and the frame does not flash, unlike in
    // AppendLineOf.
    if (m_public) m_public->AppendLine(html);
}

void CWndChatWindow::AppendSelfHtml(const std::u16string& html)
{
    if (m_private) m_private->AppendLine(html);
}

void CWndChatWindow::ShowChatMessage(const RoomChatRecord* record, HWND window)
{
    CClientRoomObject* room = Room();
    if (!room || !record) return;
    // Works on a copy because the caller's record is const and the codes are expanded in place.
    RoomChatRecord expanded = *record;
    ExpandMessageCodes(expanded.text, this, static_cast<std::int32_t>(record->word1452));
    const chatlines::ReceivedLine line = chatlines::RenderReceived(expanded, Scene());
    // A line that is not shown ends here, so it stores nothing in the settings and gets no
    // automatic reply.
    if (!line.shown) return;
    if (line.blacklistRunner) {
        CUserObject* own = OwnUser();
        // The same per-room section from which the sending rules read the mute; without an own
        // member the user part is 0.
        const std::u16string section = chatsend::RoomUserSection(room->roomid, own ? own->userid : 0);
        WritePrivateProfileStringW(section.c_str(), u"blrunnerid", Num(*line.blacklistRunner).c_str(),
                                   chatsend::UserSettingsFile().c_str());
    }
    AppendLineOf(line.html, line.kind, line.pane, !line.fromServer);
    // Comes after the append, so the reply's own copy appears below the line it answers.
    if (line.replyTo) AutoReply(*line.replyTo, window);
}

void CWndChatWindow::AutoReply(std::int32_t senderId, HWND window)
{
    // No input bar or no reply text means that no automatic reply is wanted.
    const std::u16string* reply = m_inputBar ? m_inputBar->GetReplyText() : nullptr;
    if (!reply) return;
    // One number serves the placeholder, the image check, the expansion and the sent message. A
    // different one in any step would break the match between the pictures and their line.
    const std::int32_t number = plat::Rand();
    // Sent as the input bar sends every line: escaped, keeping only the picture tags of this
    // line's number; the codes of the shown copy expanded for that number.
    const std::u16string text = m_inputBar->IsCustomReply() ? ReplaceMessageNumberPlaceholder(*reply, number) : *reply;
    const std::u16string wire = EscapeChatHtmlKeepMatchingImages(text, Num(number));
    // The wire text keeps the codes, which the receiving side expands in ShowChatMessage; only the
    // local copy is expanded here.
    std::u16string display = wire;
    ExpandMessageCodes(display, this, number);
    // Goes through the same checks as a typed line, so a reply can be refused as flooding, and an
    // accepted one starts the flood interval for the next typed line.
    SendChat(window, wire, TRUE, senderId, display, number);
}

bool CWndChatWindow::CheckChatAllowed(BOOL privateLine, HWND window, std::int32_t receiverId)
{
    CClientRoomObject* room = Room();
    // Call this once per line that is really to be sent: a pass records the line as the last
    // accepted, so asking twice in one second makes the second answer a refusal. No room counts as
    // room 0, which refuses silently.
    const chatsend::Verdict verdict =
        chatsend::Check(OwnUser(), room ? room->roomid : 0, chatsend::Line{receiverId, privateLine != FALSE},
                        [this](bool isPrivate) { return AskMainFrame(WM_PUBLIC_CHAT_FORBIDDEN, isPrivate ? 1 : 0); });
    if (!verdict.allowed && !verdict.line.empty())
        AppendChatLine(verdict.line, window, verdict.kind, chatlines::kPrivatePane);
    return verdict.allowed;
}

bool CWndChatWindow::RoomConnectionAway() const
{
    CClientApplication* session = Session();
    CClientInputMsg* input = session ? session->InputMsg() : nullptr;
    // Without an input object the answer is "not away"; SendChat tests for that case itself before
    // sending.
    return input && !input->RoomConnectionTakesRequests();
}

void CWndChatWindow::OnRoomConnectionLost()
{
    CClientApplication* session = Session();
    COrmaTcpClient* connection = session ? session->RoomConnection() : nullptr;
    // Without a connection object nothing counts as written, so every waiting line with a ticket
    // above 0 is reported.
    const std::uint64_t written = connection ? connection->WrittenThrough() : 0;
    std::deque<UnwrittenLine> lines;
    // Empties the queue before anything is shown, so a further loss does not report the same lines
    // again.
    lines.swap(m_unwritten);
    for (const UnwrittenLine& line : lines) {
        // With 5 written through, tickets 4 and 5 have left and only 6 is quoted back to the
        // member.
        if (line.ticket > written)
            AppendLineOf(chatsend::kNotSentBeforeClose + line.display, chatlines::kSystemLine, chatlines::kPrivatePane,
                         true);
    }
}

BOOL CWndChatWindow::SendChat(HWND window, const std::u16string& wireText, BOOL privateLine, std::int32_t receiverId,
                              const std::u16string& displayHtml, std::int32_t messageNumber)
{
    if (wireText.empty() || displayHtml.empty()) return FALSE;
    // Asked before the rules, so a line that cannot go does not count as the last one sent.
    if (RoomConnectionAway()) {
        AppendChatLine(chatsend::kConnectionAway, window, chatlines::kSystemLine, chatlines::kPrivatePane);
        return FALSE;
    }
    if (!CheckChatAllowed(privateLine, window, receiverId)) return FALSE;
    CClientRoomObject* room = Room();
    CClientApplication* session = Session();
    CClientInputMsg* input = session ? session->InputMsg() : nullptr;
    const std::uint16_t chatType = privateLine ? 2 : 1;
    BOOL sent = FALSE;
    if (room && room->roomid != 0 && input) {
        std::uint64_t ticket = 0;
        // The connection may have closed since it was asked: it takes nothing then.
        if (!input->SendChatMessage(room->roomid, chatType, static_cast<std::uint32_t>(receiverId), wireText, 0,
                                    static_cast<std::uint32_t>(messageNumber), &ticket)) {
            AppendChatLine(chatsend::kConnectionAway, window, chatlines::kSystemLine, chatlines::kPrivatePane);
            return FALSE;
        }
        sent = TRUE;
        // The session cannot be null here, because the input object came from it. Written lines
        // leave the front of the queue, and when it is full the oldest goes too, making room for
        // the new one; lines dropped that way are not reported after a loss.
        const std::uint64_t written = session->RoomConnection()->WrittenThrough();
        while (!m_unwritten.empty() && (m_unwritten.front().ticket <= written || m_unwritten.size() >= kUnwrittenKept))
            m_unwritten.pop_front();
        m_unwritten.push_back(UnwrittenLine{ticket, displayHtml});
    }
    std::u16string ownLine;
    if (receiverId >= 1) {
        // The receiver may have left the room meanwhile; then there is no nickname to build from
        // and the own line stays empty.
        const CRefPtr<CUserObject> receiver = room ? room->GetUser(receiverId) : CRefPtr<CUserObject>();
        if (receiver)
            ownLine = chatlines::OwnLineToMember(receiverId, receiver->nickname, privateLine != FALSE, displayHtml);
    } else {
        ownLine = chatlines::OwnLineToEveryone(displayHtml);
    }
    // The own line shows what the member typed: it is a member's line like any other.
    AppendLineOf(ownLine, chatlines::kChatLine, chatlines::kPrivatePane, true);
    return sent;
}

// ---- fixed lines ------------------------------------------------------------------------------------

void CWndChatWindow::ShowRoomNotice()
{
    CClientRoomObject* room = Room();
    if (!room || room->notice.empty()) return;
    // The notice is what the room's managers wrote.
    AppendLineOf(chatlines::RoomNoticeLine(room->notice), 0, chatlines::kPublicPane, true);
}

void CWndChatWindow::ShowSystemNotices()
{
    CUserObject* own = OwnUser();
    CClientRoomObject* room = Room();
    if (!own || !m_private) return;
    // Without a room the agent notice gets owner id 0 and an empty name.
    const std::int32_t ownerId = room ? RoomOwnerId(*room) : 0;
    const std::u16string ownerName = room ? RoomOwnerName(*room) : std::u16string();
    const std::string digest = Md5HexOfString(own->password);
    const ClientSettings& s = g_clientSettings;
    m_private->WriteRaw(chatlines::AgentNotice(ownerName, ownerId));
    m_private->WriteRaw(chatlines::RulesNotice(std::u16string(FieldText(s.failurePage)),
                                               std::u16string(FieldText(s.lobbyChatNoticePage))));
    m_private->WriteRaw(chatlines::TreasureNotice(std::u16string(FieldText(s.roomEventPage)), own->userid, digest));
    // The contest notice is added only while the contest runs by the local clock.
    if (chatlines::ContestRunning(plat_time(nullptr)))
        m_private->WriteRaw(chatlines::ContestNotice(std::u16string(FieldText(s.chatNoticePage)), own->userid, digest));
    ShowUserEnter(own);
}

void CWndChatWindow::ShowUserEnter(const CUserObject* user)
{
    if (!user) return;
    // While the settings' entry-line flag is set, only levels with right 21 announce themselves.
    const std::u16string line = chatlines::EntryLine(*user, g_clientSettings.pref17658 != 0);
    // An empty line means this user enters without an announcement.
    if (!line.empty()) AppendChatLine(line, nullptr, chatlines::kSystemLine, chatlines::kPublicPane);
}

void CWndChatWindow::ShowWhisperToSelf()
{
    CClientRoomObject* room = Room();
    if (!room || !m_private) return;
    std::u16string line =
        chatlines::WhisperToSelfLine(*room, RoomOwnerId(*room), RoomOwnerName(*room), RoomWelcomeText(*room));
    if (line.empty()) return;
    // Replaced after the line is put together and before it is appended, because this path skips
    // AppendLineOf and its preparation.
    ReplaceEmoticonCodesWithImages(line);
    // The welcome text is what the room's owner wrote.
    m_private->AppendLine(line, true);
}

void CWndChatWindow::ClearPublicPane()
{
    CClientRoomObject* room = Room();
    if (!m_public) return;
    // The reset comes first, or it would wipe the welcome line too; without a room the pane is
    // left blank.
    m_public->ResetPage();
    if (room) m_public->WriteRaw(chatlines::WelcomeLine(RoomOwnerName(*room), RoomOwnerId(*room)));
}

void CWndChatWindow::SetChatTarget(std::int32_t userId, const std::u16string& name)
{
    if (m_inputBar) m_inputBar->SelectChatTarget(userId, name);
}
