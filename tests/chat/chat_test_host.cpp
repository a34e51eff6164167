// chat_test_host: one member's client for the two-member chat tests, the real client as start-up
// makes it (tests/support/client_start.h) over the chat test pack as its program folder
// (chat_test_pack.h): it logs in through the real session against the fake login server, makes
// the real main frame the receiver of the session's events and enters room 3001 with the frame's
// own EnterRoom. Everything the member does goes through the real room window with real input
// events. A driver talks to it over its standard input and output, one command a line, each
// answered by one line (or a counted block):
//
//   ready                      -> "ready <own id>" once the room window's panes are ready
//   knows <id>                 -> "yes" / "no": whether the member is in the room's user table
//   has <control id>           -> "yes" / "no": whether a visible window has that control id
//   type <hex UTF-8>           -> "ok" once the text was typed into control 1000 of the input bar
//                                 (control 10015), after a click into it as a member does, with
//                                 one key event per character, and Enter was pressed
//   keys <hex UTF-8>           -> "ok": the same without Enter
//   click <control id>         -> "ok": a left click at the middle of the control
//   clickat <control id> <x> <y> -> "ok": a left click at (x, y) of the control's client area
//   menu <item id>             -> "ok": a click on the item of the menu that is open now
//   row <user id>              -> "ok": a click on the user list's row that shows the id
//   hasrow <user id>           -> "yes" or "no": whether a shown user list has that row
//   seed <n>                   -> "ok": the process's random numbers start again from seed n
//   font <tenths> <rgb hex> <bold> -> "ok": the font dialog of button 1024 answered with that size,
//                                 colour (0xBBGGRR) and weight
//   pick <class word> <x> <y> [stays]
//                              -> "ok" once a move onto (x, y) of the shown popup whose window
//                                 class starts with the word and a click there have put it away
//                                 (with "stays": once the click is handled, for a popup that stays)
//   raw <kind> <receiver> <number> <hex UTF-8>
//                              -> "ok": the chat request with the text as it stands, as a modified
//                                 client would send it (kind 1 public, 2 private)
//   later <ms>                 -> "ok": the wall clock (which the send rules read) moves on
//   divs <1|2>                 -> "divs <n>" then n lines "<hex innerHTML> <hex textContent>"
//   body <1|2>                 -> "body <hex innerHTML> <hex textContent>"
//   names <1|2>                -> "names <name,name,...>" the element names under the body
//   title <1|2>                -> "title <hex>" the page's title
//   shot <path>                -> "ok" after saving the frame's picture as PNG
//   quit                       -> ends
// A command whose control, menu item or row is not there answers "error <what>" and does
// nothing. A click that opens a menu or a modal window answers once that loop runs, so the next
// command (a "menu", say) is served inside it.
//
// Usage: chat_test_host --account NAME --password PW --login-port N --room-port N
#include "chat_host_driver.h"
#include "chat_test_clock.h"
#include "chat_test_pack.h"
#include "chat_view_probe.h"
#include "client_start.h"
#include "frame_test_access.h"
#include "session_test_support.h"

#include "chat/chat_input_text.h"
#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/ui/choose_font.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_internal.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "room/wnd_main_room.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"
#include "shell/frame/main_frame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using chattest::Unhex;
const auto Hex = chattest::HexOf;

constexpr DWORD kRoom = 3001;
constexpr DWORD kLoopbackHostOrder = 0x7F000001;
constexpr UINT kInputEditId = 1000;

void Answer(const std::string& line) { std::cout << line << "\n" << std::flush; }

chattest::SteppedWallClock g_clock;

// The windows below `root` (itself included), depth first in z-order.
void Walk(HWND root, std::vector<HWND>& out)
{
    if (!root) return;
    out.push_back(root);
    for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) Walk(child, out);
}

// Every window of the program that shows now: the frame's tree, then the other top-level
// windows' (popups such as the emoticon box) trees.
std::vector<HWND> VisibleWindows(HWND frame)
{
    std::vector<HWND> all;
    Walk(frame, all);
    for (HWND top : plat::ui::detail::TopLevelWindows())
        if (top != frame) Walk(top, all);
    std::vector<HWND> shown;
    for (HWND h : all)
        if (IsWindow(h) && IsWindowVisible(h)) shown.push_back(h);
    return shown;
}

class Host {
public:
    Host(std::string account, std::string password, int loginPort, int roomPort)
        : m_account(std::move(account)), m_password(std::move(password)), m_loginPort(loginPort), m_roomPort(roomPort)
    { }

    bool Start()
    {
        if (!m_folder.Load()) return false;
        // The room font as the login reads it (nothing saved yet: the defaults).
        chatinput::ReadRoomFont(plat::Utf8ToUtf16(m_folder.IniFile()), g_clientSettings.roomFont);
        CClientApplication* session = CClientApplication::GetInstance();
        if (!sessiontest::LogIn(session, m_loginPort, plat::Utf8ToUtf16(m_account), m_password,
                                [](const std::function<bool()>& done) { return plat::ui::PumpUntil(done, 30000); }))
            return false;
        // No navigation download: the tests have no web server for it.
        session->OwnUser()->nettype = 2;
        m_frame = std::make_unique<CMainFrame>();
        if (!m_frame->Create(128, 0x860B0000, nullptr)) return false;
        m_frame->ShowWindow(SW_SHOW);
        plat::ui::SetMainWindow(m_frame->GetSafeHwnd());
        session->SetReceiverWindow(m_frame->GetSafeHwnd());
        static_cast<IFrameHost&>(*m_frame).EnterRoom(kRoom, 0, kLoopbackHostOrder, static_cast<WORD>(m_roomPort), u"");
        return true;
    }

    void Stop()
    {
        CClientApplication* session = CClientApplication::GetInstance();
        if (m_frame && m_frame->GetSafeHwnd()) m_frame->DestroyWindow();
        m_frame.reset();
        session->SetReceiverWindow(nullptr);
        session->Shutdown();
        m_folder.Unload();
    }

    void Command(const std::string& line);

private:
    CWndMainRoom* RoomWindow() const { return m_frame ? Inside(*m_frame).RoomWindow() : nullptr; }
    CWndChatWindow* Chat() const { return RoomWindow() ? RoomWindow()->ChatWindow() : nullptr; }
    static CClientRoomObject* Room()
    {
        CClientApplication* session = CClientApplication::GetInstance();
        return session->RoomManager() ? session->RoomManager()->Room() : nullptr;
    }
    bool PanesReady() const
    {
        CWndChatWindow* chat = Chat();
        return chat && chat->GetSafeHwnd() && chattest::PaneReady(*chat->GetPublicPane()) &&
               chattest::PaneReady(*chat->GetPrivatePane());
    }
    CChatOutputPane* Pane(const std::string& which) const
    {
        CWndChatWindow* chat = Chat();
        if (!chat || !chat->GetSafeHwnd()) return nullptr;
        if (which == "1") return chat->GetPublicPane();
        return chat->GetPrivatePane();
    }
    static HWND Below(HWND root, UINT id)
    {
        std::vector<HWND> all;
        Walk(root, all);
        for (HWND h : all)
            if (h != root && IsWindowVisible(h) && GetDlgCtrlID(h) == static_cast<int>(id)) return h;
        return nullptr;
    }
    HWND Control(UINT id) const
    {
        for (HWND h : VisibleWindows(m_frame->GetSafeHwnd()))
            if (GetDlgCtrlID(h) == static_cast<int>(id)) return h;
        return nullptr;
    }

    // A left click at `point` of the window's client area. Answers "ok" once the click is done,
    // or earlier when the click runs a loop of its own (a menu, a modal window).
    static void Click(HWND hwnd, POINT point)
    {
        QWidget* widget = plat::ui::WidgetForWindow(hwnd);
        if (!widget) return Answer("error no widget");
        auto answered = std::make_shared<bool>(false);
        QTimer::singleShot(0, [answered] {
            if (!*answered) {
                *answered = true;
                Answer("ok");
            }
        });
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(point.x, point.y));
        plat::ui::PumpMessages();
        if (!*answered) {
            *answered = true;
            Answer("ok");
        }
    }
    static POINT Middle(HWND hwnd)
    {
        RECT r{};
        GetClientRect(hwnd, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // One key event per character (those beyond ASCII carry only their text, as an input method
    // delivers them), then Enter when `send`.
    void Type(const std::string& utf8, bool send)
    {
        // The bar's edit, not the panes' views (which have the same id).
        CWndChatWindow* chat = Chat();
        const HWND edit =
            chat ? Below(::GetDlgItem(chat->GetSafeHwnd(), CWndChatWindow::kInputBarId), kInputEditId) : nullptr;
        QWidget* widget = edit ? plat::ui::WidgetForWindow(edit) : nullptr;
        if (!widget) return Answer("error no control 1000");
        // The member's click into the edit first, which gives it the focus keys follow.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        plat::ui::PumpMessages();
        const QString text = QString::fromUtf8(utf8.c_str());
        for (int i = 0; i < text.size(); ++i) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            const QString ch = text.mid(i, pair ? 2 : 1);
            if (pair) ++i;
            if (ch.size() == 1 && ch[0].unicode() < 0x7F && ch[0].unicode() >= 0x20)
                QTest::keyClick(widget, ch[0].toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, ch, Qt::NoModifier);
        }
        if (send) QTest::keyClick(widget, Qt::Key_Return);
        plat::ui::PumpMessages();
        Answer("ok");
    }

    // The item of the open menu (any of its open levels) whose command id is `id`.
    static void ChooseMenuItem(UINT id)
    {
        if (!plat::ui::PumpUntil([] { return !plat::ui::OpenMenus().empty(); }, 5000)) return Answer("error no menu");
        const std::vector<HMENU> menus = plat::ui::OpenMenus();
        const std::vector<HWND> windows = plat::ui::OpenMenuWindows();
        for (std::size_t level = 0; level < menus.size() && level < windows.size(); ++level) {
            const plat::ui::detail::MenuRecord* record = plat::ui::detail::FindMenu(menus[level]);
            if (!record) continue;
            for (std::size_t at = 0; at < record->items.size(); ++at) {
                const plat::ui::detail::MenuItem& item = record->items[at];
                if (item.IsPopup() || item.id != id) continue;
                RECT r{};
                if (!GetMenuItemRect(windows[level], menus[level], static_cast<UINT>(at), &r))
                    return Answer("error item not shown");
                POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ScreenToClient(windows[level], &middle);
                return Click(windows[level], middle);
            }
        }
        Answer("error no item " + std::to_string(id));
    }

    // The user list's row that shows the id in one of its columns.
    // Whether a shown user list has a row whose cell reads `id`.
    bool UserRowShown(const std::string& id) const
    {
        const std::u16string wanted = plat::Utf8ToUtf16(id);
        for (HWND h : VisibleWindows(m_frame->GetSafeHwnd())) {
            auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(h));
            if (!list) continue;
            CHeaderCtrl* header = list->GetHeaderCtrl();
            const int columns = std::max(header ? header->GetItemCount() : 1, 1);
            for (int row = 0; row < list->GetItemCount(); ++row)
                for (int column = 0; column < columns; ++column)
                    if (list->GetItemText(row, column) == wanted) return true;
        }
        return false;
    }

    void ClickUserRow(const std::string& id)
    {
        const std::u16string wanted = plat::Utf8ToUtf16(id);
        for (HWND h : VisibleWindows(m_frame->GetSafeHwnd())) {
            auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(h));
            if (!list) continue;
            CHeaderCtrl* header = list->GetHeaderCtrl();
            const int columns = header ? header->GetItemCount() : 1;
            for (int row = 0; row < list->GetItemCount(); ++row) {
                for (int column = 0; column < std::max(columns, 1); ++column) {
                    if (list->GetItemText(row, column) != wanted) continue;
                    list->EnsureVisible(row, FALSE);
                    RECT r{};
                    if (!list->GetItemRect(row, &r, LVIR_BOUNDS)) return Answer("error row not shown");
                    return Click(h, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                }
            }
        }
        Answer("error no user list row " + id);
    }

    chattest::ProgramFolder m_folder;
    std::string m_account, m_password;
    int m_loginPort, m_roomPort;
    std::unique_ptr<CMainFrame> m_frame;
};

void Host::Command(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::string arg;
    std::getline(in >> std::ws, arg);
    if (verb == "ready") {
        if (!plat::ui::PumpUntil([this] { return PanesReady(); }, 60000)) return Answer("fail");
        return Answer("ready " + std::to_string(CClientApplication::GetInstance()->OwnUser()->userid));
    }
    if (verb == "knows") {
        CClientRoomObject* room = Room();
        return Answer(room && room->GetUser(std::stoi(arg)) ? "yes" : "no");
    }
    if (verb == "has") return Answer(Control(static_cast<UINT>(std::stoul(arg))) ? "yes" : "no");
    if (verb == "type" || verb == "keys") return Type(Unhex(arg), verb == "type");
    if (verb == "click" || verb == "clickat") {
        std::istringstream a(arg);
        UINT id = 0;
        POINT point{};
        a >> id;
        const HWND target = Control(id);
        if (!target) return Answer("error no control " + std::to_string(id));
        if (verb == "click") return Click(target, Middle(target));
        if (!(a >> point.x >> point.y)) return Answer("error no point");
        return Click(target, point);
    }
    if (verb == "menu") return ChooseMenuItem(static_cast<UINT>(std::stoul(arg)));
    if (verb == "row") return ClickUserRow(arg);
    if (verb == "pick") {
        // A pointer move onto a point of the shown popup whose window class starts with the word
        // given, then a click there, as a member picks a cell; answers once the popup has gone
        // (the pick is posted to the bar, which puts the box away), or "error" when it stays.
        std::istringstream a(arg);
        std::string word;
        POINT point{};
        if (!(a >> word >> point.x >> point.y)) return Answer("error no point");
        std::string stays;
        a >> stays;
        // The popup may still be on its way (a click answers as soon as it runs a loop).
        auto shown = [&word]() -> HWND {
            for (HWND top : plat::ui::detail::TopLevelWindows()) {
                char16_t name[128] = {};
                GetClassNameW(top, name, 128);
                const std::string cls = plat::Utf16ToUtf8(name);
                if (IsWindowVisible(top) && cls.compare(0, word.size() + 1, word + " ") == 0 &&
                    plat::ui::WidgetForWindow(top))
                    return top;
            }
            return nullptr;
        };
        if (plat::ui::PumpUntil([&] { return shown() != nullptr; }, 5000)) {
            const HWND top = shown();
            QWidget* widget = plat::ui::WidgetForWindow(top);
            // Two moves: the first may only hand the mouse from the box to its page.
            for (const QPoint at : {QPoint(point.x - 1, point.y), QPoint(point.x, point.y)}) {
                QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(widget, &move);
                plat::ui::PumpMessages();
            }
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(point.x, point.y));
            if (stays == "stays") {
                plat::ui::PumpMessages();
                return Answer("ok");
            }
            const bool gone = plat::ui::PumpUntil([top] { return !IsWindowVisible(top); }, 5000);
            return Answer(gone ? "ok" : "error still shown");
        }
        return Answer("error no popup " + word);
    }
    if (verb == "hasrow") return Answer(UserRowShown(arg) ? "yes" : "no");
    if (verb == "font") {
        // The member's choice in the font dialog (size in tenths of a point, colour 0xBBGGRR, bold
        // 0 or 1), then a click on the bar's font button (1024), which opens it.
        std::istringstream a(arg);
        int tenths = 0, bold = 0;
        unsigned long colour = 0;
        if (!(a >> tenths >> std::hex >> colour >> std::dec >> bold)) return Answer("error no font");
        plat::ui::SetChooseFontHook([tenths, colour, bold](CHOOSEFONTW& cf) {
            if (!cf.lpLogFont) return false;
            cf.lpLogFont->lfWeight = bold ? 700 : 400;
            cf.iPointSize = tenths;
            cf.rgbColors = static_cast<COLORREF>(colour);
            return true;
        });
        const HWND button = Control(1024);
        if (!button) return Answer("error no control 1024");
        return Click(button, Middle(button));
    }
    if (verb == "raw") {
        std::istringstream a(arg);
        std::uint32_t kind = 0, receiver = 0, number = 0;
        std::string hex;
        a >> kind >> receiver >> number >> hex;
        CClientRoomObject* room = Room();
        if (!room) return Answer("error no room");
        CClientApplication::GetInstance()->InputMsg()->SendChatMessage(
            room->roomid, static_cast<std::uint16_t>(kind), receiver, plat::Utf8ToUtf16(Unhex(hex)), 0, number);
        return Answer("ok");
    }
    if (verb == "seed") {
        plat::SRand(static_cast<std::uint32_t>(std::stoul(arg)));
        return Answer("ok");
    }
    if (verb == "later") {
        g_clock.Later(std::stoll(arg));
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
        return Answer(plat::ui::SaveClientShot(m_frame->GetSafeHwnd(), arg) ? "ok" : "fail");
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
    if (!testsupport::StartClient("chat_test_host")) {
        Answer("fail start");
        return 1;
    }
    Host host(account, password, loginPort, roomPort);
    if (!host.Start()) {
        Answer("fail start");
        host.Stop();
        return 1;
    }
    // Commands are read whenever the loop runs, nested loops included: a click that opens a menu
    // answers from inside the menu's loop, and the driver's next command chooses its item there.
    QSocketNotifier input(0, QSocketNotifier::Read);
    std::string pending;
    bool quit = false;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[8192];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            quit = true;
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while (!quit && (nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            // Ends the loop without asking the windows to close (the frame would only hide).
            if (line == "quit") {
                quit = true;
                input.setEnabled(false);
                QCoreApplication::exit(0);
                break;
            }
            host.Command(line);
        }
    });
    QApplication::exec();
    host.Stop();
    plat::SetClock(nullptr);
    return 0;
}
