#include "client_commands.h"

#include "chat_host_driver.h"
#include "chat_view_probe.h"
#include "frame_test_access.h"

#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/ui/choose_font.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_internal.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "media/display/video_show_wnd.h"
#include "room/video_wnd_manager.h"
#include "room/wnd_main_room.h"
#include "room/wnd_video.h"
#include "room/wnd_room_control.h"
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

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace clientchannel {

namespace {
// Where answers go: standard output until the channel is served, then the copy of it that
// ServeStandardInput keeps for them alone.
int g_answers = 1;
}  // namespace

void Answer(const std::string& line)
{
    const std::string whole = line + "\n";
    for (std::size_t at = 0; at < whole.size();) {
        const ssize_t n = ::write(g_answers, whole.data() + at, whole.size() - at);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

namespace {

using chattest::HexOf;
using chattest::Unhex;

constexpr UINT kInputEditId = 1000;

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

HWND Below(HWND root, UINT id)
{
    std::vector<HWND> all;
    Walk(root, all);
    for (HWND h : all)
        if (h != root && IsWindowVisible(h) && GetDlgCtrlID(h) == static_cast<int>(id)) return h;
    return nullptr;
}

CClientRoomObject* Room()
{
    CClientApplication* session = CClientApplication::GetInstance();
    return session && session->RoomManager() ? session->RoomManager()->Room() : nullptr;
}

// A click with `button` at `point` of the window's client area. Answers "ok" once the click is
// done, or earlier when the click runs a loop of its own (a menu, a modal window).
void Click(HWND hwnd, POINT point, Qt::MouseButton button = Qt::LeftButton)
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
    QTest::mouseClick(widget, button, {}, QPoint(point.x, point.y));
    plat::ui::PumpMessages();
    if (!*answered) {
        *answered = true;
        Answer("ok");
    }
}

POINT Middle(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The item of the open menu (any of its open levels) whose command id is `id`.
void ChooseMenuItem(UINT id)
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

// Where a shown user list has a row whose cell reads `id`: the list's window and the row.
struct UserRow {
    HWND list = nullptr;
    int row = -1;
};

UserRow FindUserRow(HWND frame, const std::string& id)
{
    const std::u16string wanted = plat::Utf8ToUtf16(id);
    for (HWND h : VisibleWindows(frame)) {
        auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(h));
        if (!list) continue;
        CHeaderCtrl* header = list->GetHeaderCtrl();
        const int columns = std::max(header ? header->GetItemCount() : 1, 1);
        for (int row = 0; row < list->GetItemCount(); ++row)
            for (int column = 0; column < columns; ++column)
                if (list->GetItemText(row, column) == wanted) return UserRow{h, row};
    }
    return {};
}

void ClickUserRow(HWND frame, const std::string& id, Qt::MouseButton button)
{
    const UserRow found = FindUserRow(frame, id);
    auto* list = found.list ? dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(found.list)) : nullptr;
    if (!list) return Answer("error no user list row " + id);
    list->EnsureVisible(found.row, FALSE);
    RECT r{};
    if (!list->GetItemRect(found.row, &r, LVIR_BOUNDS)) return Answer("error row not shown");
    Click(found.list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, button);
}

// The pages a command names: 1 the public pane, 2 the private pane, 3 the broadcast view.
struct Page {
    CChatOutputPane* pane = nullptr;
    CChatOutputView* view = nullptr;
    explicit operator bool() const { return pane || view; }
};

template <typename Read>
auto OnPage(const Page& page, Read read)
{
    return page.pane ? read(*page.pane) : read(*page.view);
}

class Commands {
public:
    explicit Commands(CMainFrame* frame) : m_frame(frame) { }

    CWndMainRoom* RoomWindow() const { return m_frame ? Inside(*m_frame).RoomWindow() : nullptr; }
    CWndChatWindow* Chat() const { return RoomWindow() ? RoomWindow()->ChatWindow() : nullptr; }
    HWND FrameWindow() const { return m_frame ? m_frame->GetSafeHwnd() : nullptr; }

    bool PanesReady() const
    {
        CWndChatWindow* chat = Chat();
        return chat && chat->GetSafeHwnd() && chattest::PaneReady(*chat->GetPublicPane()) &&
               chattest::PaneReady(*chat->GetPrivatePane());
    }
    Page PageOf(const std::string& which) const
    {
        if (which == "3") {
            CWndMainRoom* room = RoomWindow();
            CChatOutputView* view = room ? room->BroadcastView() : nullptr;
            return Page{nullptr, view && view->GetSafeHwnd() ? view : nullptr};
        }
        CWndChatWindow* chat = Chat();
        if (!chat || !chat->GetSafeHwnd()) return {};
        CChatOutputPane* pane = chat->GetPrivatePane();
        if (which == "1") pane = chat->GetPublicPane();
        return Page{pane, nullptr};
    }
    HWND Control(UINT id) const
    {
        for (HWND h : VisibleWindows(FrameWindow()))
            if (GetDlgCtrlID(h) == static_cast<int>(id)) return h;
        return nullptr;
    }

    // One key event per character (those beyond ASCII carry only their text, as an input method
    // delivers them), then Enter when `send`.
    // The bar's edit, not the panes' views (which have the same id); null without one.
    QWidget* InputEdit()
    {
        CWndChatWindow* chat = Chat();
        const HWND edit =
            chat ? Below(::GetDlgItem(chat->GetSafeHwnd(), CWndChatWindow::kInputBarId), kInputEditId) : nullptr;
        return edit ? plat::ui::WidgetForWindow(edit) : nullptr;
    }

    void Erase(int count)
    {
        QWidget* widget = InputEdit();
        if (!widget) return Answer("error no control 1000");
        QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < count; ++i) QTest::keyClick(widget, Qt::Key_Backspace);
        plat::ui::PumpMessages();
        Answer("ok");
    }

    void Type(const std::string& utf8, bool send)
    {
        QWidget* widget = InputEdit();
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

    void Pick(const std::string& arg)
    {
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
        if (!plat::ui::PumpUntil([&] { return shown() != nullptr; }, 5000)) return Answer("error no popup " + word);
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
        Answer(gone ? "ok" : "error still shown");
    }

    void Font(const std::string& arg)
    {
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
        Click(button, Middle(button));
    }

    void Raw(const std::string& arg)
    {
        std::istringstream a(arg);
        std::uint32_t kind = 0, receiver = 0, number = 0;
        std::string hex;
        a >> kind >> receiver >> number >> hex;
        CClientRoomObject* room = Room();
        if (!room) return Answer("error no room");
        CClientApplication::GetInstance()->InputMsg()->SendChatMessage(
            room->roomid, static_cast<std::uint16_t>(kind), receiver, plat::Utf8ToUtf16(Unhex(hex)), 0, number);
        Answer("ok");
    }

    void Gift(const std::string& arg)
    {
        std::istringstream a(arg);
        int receiver = 0, gift = 0, count = 0, value = 0, kind = 0;
        if (!(a >> receiver >> gift >> count >> value >> kind)) return Answer("error no gift");
        if (!m_frame) return Answer("error no frame");
        // As the room's gift windows ask: through the room host the frame is to them.
        static_cast<IRoomHost&>(*m_frame).SendGift(receiver, gift, count, value, kind);
        plat::ui::PumpMessages();
        Answer("ok");
    }

    void Balances()
    {
        CWndMainRoom* room = RoomWindow();
        if (!room || !room->RoomControl().GetSafeHwnd()) return Answer("error no room");
        auto shown = [room](UINT id) {
            CWnd* field = room->RoomControl().GetDlgItem(id);
            return field ? HexOf(plat::Utf16ToUtf8(field->GetWindowText())) : std::string();
        };
        Answer("balances " + shown(CWndRoomControl::kMoneyField) + " " + shown(CWndRoomControl::kGiftMoneyField));
    }

    void LobbyShown()
    {
        if (!m_frame) return Answer("no");
        CWndLobby& lobby = Inside(*m_frame).Lobby();
        const bool shown = lobby.GetSafeHwnd() && lobby.IsWindowVisible() && !RoomWindow();
        Answer(shown ? "yes" : "no");
    }

    static void Boxes()
    {
        std::vector<std::string> lines;
        if (const char* path = std::getenv("ORMA_MSGBOX_LOG")) {
            std::ifstream in(path);
            std::string line;
            while (std::getline(in, line)) lines.push_back(line);
        }
        Answer("boxes " + std::to_string(lines.size()));
        for (const std::string& line : lines) Answer(HexOf(line));
    }

    void ReadPage(const std::string& verb, const std::string& which)
    {
        const Page page = PageOf(which);
        if (!page) return Answer("fail");
        if (verb == "names")
            return Answer("names " + OnPage(page, [](auto& p) { return chattest::PaneElementNames(p); }));
        if (verb == "title")
            return Answer("title " + HexOf(OnPage(page, [](auto& p) { return chattest::PaneTitle(p); })));
        if (verb == "body") {
            const chattest::PageDiv body = OnPage(page, [](auto& p) { return chattest::PaneBody(p); });
            return Answer("body " + HexOf(body.html) + " " + HexOf(body.text));
        }
        const auto divs = OnPage(page, [](auto& p) { return chattest::PaneDivs(p); });
        Answer("divs " + std::to_string(divs.size()));
        for (const auto& d : divs) Answer(HexOf(d.html) + " " + HexOf(d.text));
    }

    void Shot(const std::string& path)
    {
        // Pictures load after their line is in the page: wait until every one has.
        const std::u16string allLoaded = u"(function(){for(var i=0;i<document.images.length;i++)"
                                         u"if(!document.images[i].complete)return '0';return '1';})()";
        auto loaded = [&](const char* which) {
            const Page page = PageOf(which);
            return !page || OnPage(page, [&](auto& p) { return chattest::RunInPane(p, allLoaded); }) == u"1";
        };
        plat::ui::PumpUntil([&] { return loaded("1") && loaded("2") && loaded("3"); }, 30000);
        // Then until each page has drawn two frames since (what the window shows has caught up).
        for (const char* which : {"1", "2", "3"}) {
            const Page page = PageOf(which);
            if (!page) continue;
            OnPage(page, [](auto& p) {
                chattest::RunInPane(p, u"(function(){window.__shotFrames=0;requestAnimationFrame(function(){"
                                       u"requestAnimationFrame(function(){window.__shotFrames=2;});});return '1';})()");
                return plat::ui::PumpUntil(
                    [&p] { return chattest::RunInPane(p, u"String(window.__shotFrames)") == u"2"; }, 30000);
            });
        }
        plat::ui::PumpMessages();
        Answer(plat::ui::SaveClientShot(FrameWindow(), path) ? "ok" : "fail");
    }

    // The video window that shows the member, or null.
    CWndVideo* VideoWindow(const std::string& user) const
    {
        CWndMainRoom* room = RoomWindow();
        return room ? room->VideoManager().FindWindowByUser(std::atoi(user.c_str())) : nullptr;
    }

    // What the member's video window shows: whether it is the own preview, its title, whether a
    // display is built, how many pictures the display has shown and where its level meter stands.
    void DescribeVideo(const std::string& user)
    {
        CWndVideo* window = VideoWindow(user);
        if (!window || !window->GetSafeHwnd()) return Answer("error no window");
        char16_t title[128] = {};
        ::GetWindowTextW(::GetDlgItem(window->GetSafeHwnd(), CWndVideo::kTitle), title, 128);
        const HWND meter = ::GetDlgItem(window->GetSafeHwnd(), CWndVideo::kLevelMeter);
        const long level = meter ? static_cast<long>(::SendMessageW(meter, PBM_GETPOS, 0, 0)) : -1;
        CDSVideoShowWnd* display = window->Display();
        Answer("video " + user + " " + (window->IsSelf() ? "1 " : "0 ") + "t" + HexOf(plat::Utf16ToUtf8(title)) + " " +
               (display && display->IsBuilt() ? "1 " : "0 ") + std::to_string(display ? display->ShownCount() : 0) +
               " " + std::to_string(level));
    }

    // Saves the member's video area (control 1074, the display's view inside) as PNG.
    void SaveVideoArea(const std::string& arg)
    {
        std::istringstream a(arg);
        std::string user, path;
        a >> user >> path;
        CWndVideo* window = VideoWindow(user);
        const HWND area =
            window && window->GetSafeHwnd() ? ::GetDlgItem(window->GetSafeHwnd(), CWndVideo::kVideoArea) : nullptr;
        if (!area || path.empty()) return Answer("error no window");
        plat::ui::PumpMessages();
        Answer(plat::ui::SaveClientShot(area, path) ? "ok" : "fail");
    }

    void Run(const std::string& verb, const std::string& arg)
    {
        if (!m_frame) return Answer("error no frame");
        if (verb == "video") return DescribeVideo(arg);
        // The text of a shown control of the frame (the room control bar's buttons among them).
        if (verb == "text") {
            const HWND control = Control(static_cast<UINT>(std::stoul(arg)));
            char16_t text[256] = {};
            if (control) ::GetWindowTextW(control, text, 256);
            return Answer(control ? "text " + HexOf(plat::Utf16ToUtf8(text)) : "fail");
        }
        if (verb == "videoshot") return SaveVideoArea(arg);
        if (verb == "ready") {
            if (!plat::ui::PumpUntil([this] { return PanesReady(); }, 60000)) return Answer("fail");
            return Answer("ready " + std::to_string(CClientApplication::GetInstance()->OwnUser()->userid));
        }
        if (verb == "knows") {
            CClientRoomObject* room = Room();
            return Answer(room && room->GetUser(std::atoi(arg.c_str())) ? "yes" : "no");
        }
        if (verb == "has") return Answer(Control(static_cast<UINT>(std::stoul(arg))) ? "yes" : "no");
        if (verb == "type" || verb == "keys") return Type(Unhex(arg), verb == "type");
        if (verb == "erase") return Erase(std::atoi(arg.c_str()));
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
        if (verb == "row") return ClickUserRow(FrameWindow(), arg, Qt::LeftButton);
        if (verb == "rrow") return ClickUserRow(FrameWindow(), arg, Qt::RightButton);
        if (verb == "hasrow") return Answer(FindUserRow(FrameWindow(), arg).list ? "yes" : "no");
        if (verb == "pick") return Pick(arg);
        if (verb == "font") return Font(arg);
        if (verb == "raw") return Raw(arg);
        if (verb == "gift") return Gift(arg);
        if (verb == "balances") return Balances();
        if (verb == "lobby") return LobbyShown();
        if (verb == "boxes") return Boxes();
        if (verb == "seed") {
            plat::SRand(static_cast<std::uint32_t>(std::stoul(arg)));
            return Answer("ok");
        }
        if (verb == "divs" || verb == "body" || verb == "names" || verb == "title") return ReadPage(verb, arg);
        if (verb == "shot") return Shot(arg);
        Answer("unknown");
    }

private:
    CMainFrame* m_frame;
};

}  // namespace

ClientCommands::ClientCommands(std::function<CMainFrame*()> frame) : m_frame(std::move(frame)) { }

void ClientCommands::Add(const std::string& verb, Verb run) { m_own[verb] = std::move(run); }

void ClientCommands::Command(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::string arg;
    std::getline(in >> std::ws, arg);
    if (const auto own = m_own.find(verb); own != m_own.end()) return own->second(arg);
    Commands(m_frame ? m_frame() : nullptr).Run(verb, arg);
}

void ServeStandardInput(ClientCommands& commands, std::function<void()> quit)
{
    // The program's own prints to standard output (a failed send's note, say) go to standard
    // error from now on, so the driver reads nothing but answers.
    std::cout << std::flush;
    std::fflush(stdout);
    const int answers = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (answers >= 0 && ::dup2(2, 1) >= 0) g_answers = answers;
    auto* input = new QSocketNotifier(0, QSocketNotifier::Read, QCoreApplication::instance());
    auto pending = std::make_shared<std::string>();
    auto stopped = std::make_shared<bool>(false);
    QObject::connect(input, &QSocketNotifier::activated, [input, pending, stopped, &commands, quit] {
        char buf[8192];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            *stopped = true;
            input->setEnabled(false);
            quit();
            return;
        }
        pending->append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while (!*stopped && (nl = pending->find('\n')) != std::string::npos) {
            const std::string line = pending->substr(0, nl);
            pending->erase(0, nl + 1);
            if (line == "quit") {
                *stopped = true;
                input->setEnabled(false);
                quit();
                break;
            }
            commands.Command(line);
        }
    });
}

}  // namespace clientchannel
