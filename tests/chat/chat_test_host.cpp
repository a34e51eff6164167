// chat_test_host: one member's client for the two-client chat tests. It logs in through the real
// session against the fake servers, enters room 3001, and shows the real chat window in a plain
// 640 x 480 window, with a line edit standing in for the input bar. A driver talks to it over its
// standard input and output, one command a line, each answered by one line (or a counted block):
//
//   ready                      -> "ready <own id>" once in the room with both panes ready
//   knows <id>                 -> "yes" / "no": whether the member is in the room's table
//   target <id> <private 0|1>  -> "ok": whom the line edit talks to
//   type <hex UTF-8>           -> "ok" once the text was typed into the line edit with real key
//                                 events and Enter was pressed. "*#$bo@&*" in the text stands for
//                                 the line's message number. The text is escaped as the input
//                                 bar escapes it (only picture tags of this line's number kept).
//   raw <hex UTF-8>            -> "ok": sends the text unescaped to the target, as a modified
//                                 client would
//   reply <hex UTF-8 | ->      -> "ok": the automatic reply (custom text; "-" switches it off)
//   later <ms>                 -> "ok": the wall clock (which the send rules read) moves on
//   divs <1|2>                 -> "divs <n>" then n lines "<hex innerHTML> <hex textContent>"
//   body <1|2>                 -> "body <hex innerHTML> <hex textContent>"
//   names <1|2>                -> "names <name,name,...>" the element names under the body
//   title <1|2>                -> "title <hex>" the page's title
//   shot <path>                -> "ok" after saving the window's picture as PNG
//   quit                       -> ends
//
// Usage: chat_test_host --account NAME --password PW --login-port N --room-port N
#include "chat/chat_input_bar.h"
#include "chat/chat_markup.h"
#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "chat_host_driver.h"
#include "chat_test_clock.h"
#include "chat_test_pack.h"
#include "chat_view_probe.h"
#include "recording_hosts.h"

#include "app/frame_messages.h"
#include "foundation/socket/nk_select_runner.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/msg/msg.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/web_engine.h"
#include "platform/ui/window_internal.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/orma_tcp_client.h"
#include "session/room_object.h"
#include "session/session_messages.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTest>

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

using chattest::Unhex;
const auto Hex = chattest::HexOf;

void Answer(const std::string& line) { std::cout << line << "\n" << std::flush; }

chattest::SteppedWallClock g_clock;

// The application's main window in these tests: it answers the chat window's two questions
// (allowed) and keeps the rest.
LRESULT MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_PUBLIC_CHAT_FORBIDDEN || message == WM_UI_RIGHTS_7477) && wParam) {
        *reinterpret_cast<DWORD*>(wParam) = 1;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class Host;

// The line edit: Enter sends what it holds.
class LineEdit : public CWnd {
public:
    explicit LineEdit(Host* host) : m_host(host) { }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    Host* m_host;
};

class Host {
public:
    Host(std::string account, std::string password, int loginPort, int roomPort)
        : m_account(std::move(account)), m_password(std::move(password)), m_loginPort(loginPort), m_roomPort(roomPort),
          m_edit(this)
    { }

    bool Start()
    {
        if (!m_folder.Load()) return false;
        // The chat window's input bar is a skinned window.
        if (SkinKit::SetSkinPath() != 0) return false;
        WNDCLASSW wc{};
        wc.lpfnWndProc = &MainProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = u"OrmaChatTestHost";
        RegisterClassW(&wc);
        const std::u16string title = u"聊天 - " + plat::Utf8ToUtf16(m_account);
        m_frame = CreateWindowExW(0, u"OrmaChatTestHost", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 640,
                                  480, nullptr, nullptr, nullptr, nullptr);
        if (!m_frame) return false;
        // The window is 640 x 480 as the member sees it: its client area fills it.
        SetWindowPos(m_frame, nullptr, 20, 20, 640, 480, SWP_NOZORDER);
        plat::ui::SetMainWindow(m_frame);

        m_receiver =
            plat::CreateMessageWindow([this](HWND h, UINT m, WPARAM w, LPARAM l) { return Receive(h, m, w, l); });
        if (!m_app.Init()) return false;
        m_app.SetReceiverWindow(m_receiver);
        m_app.OwnUser()->password = m_password;
        m_stage = 1;
        return m_app.LoginConnection()->Connect(static_cast<std::uint16_t>(m_loginPort), htonl(INADDR_LOOPBACK));
    }

    void Stop()
    {
        if (m_chat && m_chat->GetSafeHwnd()) m_chat->DestroyWindow();
        if (m_frame) DestroyWindow(m_frame);
        m_app.Shutdown();
        ShutdownSocketRuntime();
    }

    void Command(const std::string& line);
    void SendTyped();

private:
    friend class LineEdit;

    LRESULT Receive(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_NET_CONNECT_RESULT:
            if (wParam != 0) {
                delete[] reinterpret_cast<char16_t*>(lParam);
                return 0;
            }
            if (m_stage == 1) {
                m_app.InputMsg()->SendXmlLogin(0, plat::Utf8ToUtf16(m_account), 0);
            } else if (m_stage == 2) {
                m_app.RoomSession().state = kSessionStateLoggedIn;
                m_app.InputMsg()->SendLoginRoom(u"MAC-" + plat::Utf8ToUtf16(m_account), 3001, u"");
            }
            return 0;
        case WM_LOGIN_REPLY:
            delete[] reinterpret_cast<char16_t*>(wParam);
            if (m_stage == 1) {
                m_stage = 2;
                m_app.LoginConnection()->Close();
                m_app.RoomConnection()->Connect(static_cast<std::uint16_t>(m_roomPort), htonl(INADDR_LOOPBACK));
            }
            return 0;
        case WM_ROOM_ENTERED: OnEntered(); return 0;
        case WM_USER_ENTER_ROOM:
            // The room window's part: the newcomer's entry line.
            if (CClientRoomObject* room = Room()) {
                const CRefPtr<CUserObject> user = room->GetUser(static_cast<std::int32_t>(lParam));
                if (user && m_chat && m_chat->GetSafeHwnd()) m_chat->ShowUserEnter(user.Get());
            }
            return 0;
        case WM_ROOM_CHAT_MESSAGE: {
            // The frame's room logic is not here yet: the record goes to the chat window as it came.
            auto* record = reinterpret_cast<RoomChatRecord*>(lParam);
            if (m_chat && m_chat->GetSafeHwnd()) m_chat->ShowChatMessage(record, m_frame);
            delete record;
            return 0;
        }
        default: FreeSessionRecord(message, wParam, lParam); return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    }

    CClientRoomObject* Room() { return m_app.RoomManager() ? m_app.RoomManager()->Room() : nullptr; }

    void OnEntered()
    {
        if (m_chat && m_chat->GetSafeHwnd()) return;
        // The owner the room's properties name (the session leaves these fields to the room
        // windows): alice, with the room's welcome text.
        if (CClientRoomObject* room = Room()) {
            room->word8 = 1001;
            room->text14 = u"爱丽丝";
            room->text4 = u"欢迎光临，有事请留言 @@5";
        }
        m_chat = std::make_unique<CWndChatWindow>();
        m_chat->SetSession(&m_app);
        m_hosts.SetWindow(m_frame);
        m_chat->SetHosts(&m_hosts, &m_hosts);
        RECT client{};
        GetClientRect(m_frame, &client);
        if (!m_chat->Create(CWnd::FromHandle(m_frame), 1500)) return;
        m_chat->MoveWindow(&client);
        // The host's line edit lies over the input bar's place, a window of the host's own (the
        // bar keeps Enter for its own edit control).
        CWnd* place = m_chat->GetInputPlace();
        RECT inside{};
        place->GetWindowRect(&inside);
        POINT at{inside.left, inside.top};
        ScreenToClient(m_frame, &at);
        HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, at.x + 4, at.y + 4,
                                    std::max<int>(0, static_cast<int>(inside.right - inside.left) - 8), 24, m_frame,
                                    nullptr, nullptr, nullptr);
        SetWindowPos(edit, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_edit.SubclassWindow(edit);
        // What the room window does when the room opens.
        m_chat->ShowSystemNotices();
        m_chat->ShowRoomNotice();
        m_chat->ShowWhisperToSelf();
    }

    bool PanesReady()
    {
        return m_chat && m_chat->GetSafeHwnd() && chattest::PaneReady(*m_chat->GetPublicPane()) &&
               chattest::PaneReady(*m_chat->GetPrivatePane());
    }

    CChatOutputPane* Pane(const std::string& which)
    {
        if (!m_chat || !m_chat->GetSafeHwnd()) return nullptr;
        if (which == "1") return m_chat->GetPublicPane();
        return m_chat->GetPrivatePane();
    }

    chattest::ProgramFolder m_folder;
    std::string m_account, m_password;
    int m_loginPort, m_roomPort;
    int m_stage = 0;
    HWND m_frame = nullptr;
    HWND m_receiver = nullptr;
    CClientApplication m_app;
    // Made once the program folder's skin colours are loaded (the window copies them when made).
    std::unique_ptr<CWndChatWindow> m_chat;
    testsupport::RecordingHosts m_hosts;
    LineEdit m_edit;
    std::int32_t m_target = 0;
    bool m_private = false;
    std::u16string m_reply;
    bool m_replyOn = false;

    // The reply state the chat window reads, as the input bar keeps it.
    class ReplyBar : public IChatInputBar {
    public:
        explicit ReplyBar(Host* host) : m_host(host) { }
        const std::u16string* GetReplyText() const override { return m_host->m_replyOn ? &m_host->m_reply : nullptr; }
        bool IsCustomReply() const override { return true; }
        bool IsAutoScrollChecked() const override { return true; }
        void SelectChatTarget(std::int32_t userId, const std::u16string&) override { m_host->m_target = userId; }
        void OnReplyChoice(std::uintptr_t) override { }

    private:
        Host* m_host;
    };
    ReplyBar m_bar{this};
};

LRESULT LineEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        m_host->SendTyped();
        return 0;
    }
    if (message == WM_CHAR && (wParam == u'\r' || wParam == u'\n')) return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

void Host::SendTyped()
{
    const std::u16string typed = m_edit.GetWindowText();
    if (typed.empty()) return;
    const std::int32_t number = plat::Rand();
    const std::string n = std::to_string(number);
    const std::u16string key(n.begin(), n.end());
    // The input bar's escaping: only picture tags of this line's number are kept.
    const std::u16string wire = EscapeChatHtmlKeepMatchingImages(ReplaceMessageNumberPlaceholder(typed, number), key);
    std::u16string display = wire;
    CWndChatWindow::ExpandMessageCodes(display, m_chat.get(), number);
    m_chat->SendChat(m_frame, wire, m_private ? TRUE : FALSE, m_target, display, number);
    m_edit.SetWindowText(u"");
}

void Host::Command(const std::string& line)
{
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (verb == "ready") {
        if (!plat::ui::PumpUntil([this] { return PanesReady(); }, 60000)) return Answer("fail");
        return Answer("ready " + std::to_string(m_app.OwnUser()->userid));
    }
    if (verb == "knows") {
        CClientRoomObject* room = Room();
        return Answer(room && room->GetUser(std::stoi(arg)) ? "yes" : "no");
    }
    if (verb == "target") {
        const auto sp = arg.find(' ');
        m_target = std::stoi(arg.substr(0, sp));
        m_private = sp != std::string::npos && arg.substr(sp + 1) == "1";
        return Answer("ok");
    }
    if (verb == "type") {
        QWidget* widget = plat::ui::WidgetForWindow(m_edit.GetSafeHwnd());
        if (!widget) return Answer("fail");
        widget->setFocus();
        // One key event per character; those beyond ASCII carry only their text, as an input
        // method delivers them.
        const QString text = QString::fromUtf8(Unhex(arg).c_str());
        for (int i = 0; i < text.size(); ++i) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            const QString ch = text.mid(i, pair ? 2 : 1);
            if (pair) ++i;
            if (ch.size() == 1 && ch[0].unicode() < 0x7F && ch[0].unicode() >= 0x20)
                QTest::keyClick(widget, ch[0].toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, ch, Qt::NoModifier);
        }
        QTest::keyClick(widget, Qt::Key_Return);
        plat::ui::PumpMessages();
        return Answer("ok");
    }
    if (verb == "raw") {
        const std::u16string text = plat::Utf8ToUtf16(Unhex(arg));
        CClientRoomObject* room = Room();
        if (room)
            m_app.InputMsg()->SendChatMessage(room->roomid, m_private ? 2 : 1, static_cast<std::uint32_t>(m_target),
                                              text, 0, static_cast<std::uint32_t>(plat::Rand()));
        return Answer("ok");
    }
    if (verb == "later") {
        g_clock.Later(std::stoll(arg));
        return Answer("ok");
    }
    if (verb == "reply") {
        m_replyOn = arg != "-";
        m_reply = m_replyOn ? plat::Utf8ToUtf16(Unhex(arg)) : std::u16string();
        m_chat->SetInputBar(&m_bar);
        return Answer("ok");
    }
    if (verb == "divs" || verb == "body" || verb == "names" || verb == "title") {
        CChatOutputPane* pane = Pane(arg);
        if (!pane) return Answer("fail");
        if (verb == "names") return Answer("names " + chattest::PaneElementNames(*pane));
        if (verb == "title") return Answer("title " + Hex(chattest::PaneTitle(*pane)));
        if (verb == "body") {
            const chattest::PageDiv body = chattest::PaneBody(*pane);
            return Answer("body " + Hex(body.html) + " " + Hex(body.text));
        }
        const auto divs = chattest::PaneDivs(*pane);
        Answer("divs " + std::to_string(divs.size()));
        for (const auto& d : divs) Answer(Hex(d.html) + " " + Hex(d.text));
        return;
    }
    if (verb == "shot") {
        // Pictures load after their line is in the page: wait until every one has.
        auto loaded = [this](const char* which) {
            CChatOutputPane* pane = Pane(which);
            return pane &&
                   chattest::RunInPane(*pane, u"(function(){for(var i=0;i<document.images.length;i++)"
                                              u"if(!document.images[i].complete)return '0';return '1';})()") == u"1";
        };
        plat::ui::PumpUntil([&] { return loaded("1") && loaded("2"); }, 30000);
        // Then until each page has drawn two frames since (what the window shows has caught up).
        for (const char* which : {"1", "2"}) {
            CChatOutputPane* pane = Pane(which);
            if (!pane) continue;
            chattest::RunInPane(*pane, u"(function(){window.__shotFrames=0;requestAnimationFrame(function(){"
                                       u"requestAnimationFrame(function(){window.__shotFrames=2;});});return '1';})()");
            plat::ui::PumpUntil([&] { return chattest::RunInPane(*pane, u"String(window.__shotFrames)") == u"2"; },
                                30000);
        }
        plat::ui::PumpMessages();
        return Answer(plat::ui::SaveClientShot(m_frame, arg) ? "ok" : "fail");
    }
    Answer("unknown");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string account, password;
    int loginPort = 0, roomPort = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--account") account = argv[i + 1];
        if (a == "--password") password = argv[i + 1];
        if (a == "--login-port") loginPort = std::atoi(argv[i + 1]);
        if (a == "--room-port") roomPort = std::atoi(argv[i + 1]);
    }
    plat::SetClock(&g_clock);
    plat::ui::web::PrepareWebEngine();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char name[] = "chat_test_host";
    static char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    plat::ui::InstallMessagePump();

    Host host(account, password, loginPort, roomPort);
    if (!host.Start()) {
        Answer("fail start");
        return 1;
    }
    QSocketNotifier input(0, QSocketNotifier::Read);
    std::string pending;
    bool quit = false;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        // A command may wait in a nested loop: no second command starts meanwhile.
        input.setEnabled(false);
        char buf[8192];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            quit = true;
            QApplication::quit();
            return;
        }
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while (!quit && (nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (line == "quit") {
                quit = true;
                QApplication::quit();
                break;
            }
            host.Command(line);
        }
        input.setEnabled(!quit);
    });
    QApplication::exec();
    host.Stop();
    plat::SetClock(nullptr);
    return 0;
}
