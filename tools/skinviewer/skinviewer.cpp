// skinviewer: opens one window of a skin through the skinned window base, with every control
// the skin gives it, so a skin's windows can be looked at, tried and pictured without the program.
//
// Usage: skinviewer <window id or IDs name> [--skin <skin folder>] [--modal] [--size WxH]
//                   [--shot <file.png>] [--log] [--browser <address>] [--html]
//        skinviewer --demo panes|lists|trees [--skin <skin folder>] [--size WxH] [--shot <file.png>]
//   --skin   the folder holding main.skin and Resource.h (default: the skin beside the program)
//   --modal  runs the window as a modal dialog and prints "DoModal <result>" when it ends
//   --size   resizes the window after its creation (the window's limits still apply)
//   --shot   saves the client area after the first paint and quits; pixels outside the window's
//            shape are transparent in the picture
//   --log    prints every WM_COMMAND, WM_NOTIFY, WM_CHILD_MOUSE_BUTTON (0x474),
//            WM_CHILD_OWNER_DRAW (0x475), WM_VSCROLL and WM_HSCROLL the window receives, one line each
//   --browser  puts a browser pane where the user information window has it, (7, 30), 286 x 258,
//            and navigates it to the address; every WM_WEB_NAVIGATE it sends is printed as
//            "WM_WEB_NAVIGATE <address as written>", and links to the program's own schemes are
//            cancelled there (nothing else happens for them, as in the program)
//   --html   prepares the web engine and makes the skin's HTMLCTRL sections into HTML controls, as
//            the program does (without it those sections make no control)
//   --demo panes  two panes with a split bar, an animated picture and a rich edit, in a window of
//            their own (480 x 360 unless --size says otherwise)
//   --demo lists  a skinned 200-row report list with a self-drawn scroll bar beside it and the
//            small skinned controls, with the skin's images (640 x 420 unless --size says otherwise)
//   --demo trees  a skinned tree that grows skinned scroll bars when its rows overflow, a tree list
//            with three columns under a skinned header, and a thumbnail view of 40 pictures drawn by
//            the demo, band-selectable and reordered by dragging, with the skin's images (900 x 500
//            unless --size says otherwise)
// The window ends with its IDOK or IDCANCEL command (Enter, Esc) or when it is closed. Its self-drawn
// scroll bars get a range of 0..99 with a page of 30, and scroll it as an owner would, so they can
// be tried.
#include "platform/base/text.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/variant.h"
#include "platform/ui/web/web_engine.h"
#include "platform/ui/window_internal.h"
#include "skinui/lists_demo.h"
#include "skinui/panes_demo.h"
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"
#include "skinui/trees_demo.h"
#include "skinui/web/html_ctrl_creator.h"
#include "skinui/web/wnd_web_browser.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

constexpr UINT WM_VIEWER_SHOT = WM_APP + 0x51;

struct Options {
    std::string window;
    std::string skinFolder;
    bool modal = false;
    int width = 0;
    int height = 0;
    std::string shot;
    bool log = false;
    std::string browser;
    bool html = false;
    std::string demo;
};

// Where the user information window has its browser pane.
constexpr RECT kBrowserPlace{7, 30, 7 + 286, 30 + 258};

void Print(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Hex(unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

std::u16string ClassOf(HWND hwnd)
{
    char16_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return plat::ToLowerAscii(std::u16string_view(name));
}

// The notification's name by the class of the control that sent it.
std::string CommandName(HWND control, WORD code)
{
    const std::u16string cls = control ? ClassOf(control) : std::u16string();
    if (cls == u"button") {
        switch (code) {
        case 0: return "BN_CLICKED";
        case 5: return "BN_DOUBLECLICKED";
        case 6: return "BN_SETFOCUS";
        case 7: return "BN_KILLFOCUS";
        default: break;
        }
    } else if (cls == u"edit") {
        switch (code) {
        case 0x100: return "EN_SETFOCUS";
        case 0x200: return "EN_KILLFOCUS";
        case 0x300: return "EN_CHANGE";
        case 0x400: return "EN_UPDATE";
        case 0x500: return "EN_ERRSPACE";
        case 0x501: return "EN_MAXTEXT";
        default: break;
        }
    } else if (cls == u"combobox") {
        static const char* const names[] = {"CBN_ERRSPACE",  "CBN_SELCHANGE",  "CBN_DBLCLK",      "CBN_SETFOCUS",
                                            "CBN_KILLFOCUS", "CBN_EDITCHANGE", "CBN_EDITUPDATE",  "CBN_DROPDOWN",
                                            "CBN_CLOSEUP",   "CBN_SELENDOK",   "CBN_SELENDCANCEL"};
        if (code < 11) return names[code];
    } else if (cls == u"static") {
        if (code == 0) return "STN_CLICKED";
        if (code == 1) return "STN_DBLCLK";
    }
    return std::to_string(code);
}

std::string MouseName(UINT message)
{
    switch (message) {
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_RBUTTONDBLCLK: return "WM_RBUTTONDBLCLK";
    case WM_MBUTTONDOWN: return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP: return "WM_MBUTTONUP";
    case WM_MBUTTONDBLCLK: return "WM_MBUTTONDBLCLK";
    case WM_MOUSEWHEEL: return "WM_MOUSEWHEEL";
    default: return Hex(message);
    }
}

// The viewed window: the skin's window of the id asked for, as any window class of the program.
class ViewerWnd : public SkinKit::CSkinBaseWnd {
public:
    ViewerWnd(int id, const Options& options) : m_id(id), m_options(options) { }
    void SetSkinWindowID() override { m_skinWindowId = m_id; }
    bool ShotSaved() const { return m_shotSaved; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (m_options.log) LogMessage(message, wParam, lParam);
        switch (message) {
        case WM_CREATE: {
            const LRESULT r = CSkinBaseWnd::WindowProc(message, wParam, lParam);
            if (r == -1) return r;
            EnableDragResize(TRUE);
            GiveScrollBarsARange();
            if (m_options.width > 0) SetWindowPos(nullptr, 0, 0, m_options.width, m_options.height, SWP_NOMOVE);
            if (!m_options.browser.empty()) {
                m_pane = CreateWebBrowserPane(this, kBrowserPlace);
                if (!m_pane) {
                    std::fprintf(stderr, "skinviewer: the browser pane could not be made\n");
                    return -1;
                }
                m_pane->Navigate(plat::Utf8ToUtf16(m_options.browser).c_str());
            }
            return r;
        }
        case WM_WEB_NAVIGATE: {
            const std::u16string address = VariantText(reinterpret_cast<VARIANT*>(lParam));
            Print("WM_WEB_NAVIGATE " + plat::Utf16ToUtf8(address));
            if (plat::ui::web::IsProgramScheme(plat::ui::web::SchemeOf(address)))
                *reinterpret_cast<BOOL*>(wParam) = TRUE;
            return 0;
        }
        case WM_PAINT: {
            const LRESULT r = CSkinBaseWnd::WindowProc(message, wParam, lParam);
            if (!m_options.shot.empty() && !m_shotPosted && !wParam) {
                m_shotPosted = true;
                PostMessage(WM_VIEWER_SHOT);
            }
            return r;
        }
        case WM_VSCROLL:
        case WM_HSCROLL:
            if (auto* bar =
                    dynamic_cast<SkinKit::CScrollBarEx*>(CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam)))) {
                Scroll(*bar, LOWORD(wParam), HIWORD(wParam));
                return 0;
            }
            break;
        case WM_VIEWER_SHOT:
            m_shotSaved = SaveShot();
            Finish(m_shotSaved ? IDOK : IDABORT);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                Finish(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_DESTROY:
            if (!IsModal()) PostQuitMessage(0);
            break;
        default: break;
        }
        return CSkinBaseWnd::WindowProc(message, wParam, lParam);
    }

private:
    void GiveScrollBarsARange()
    {
        for (HWND child = GetWindow(m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (auto* bar = dynamic_cast<SkinKit::CScrollBarEx*>(CWnd::FromHandlePermanent(child)))
                bar->SetScrollInfo(SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 30, 0, 0});
        }
    }

    // What an owner does with a bar's notification: moves the position and hands it back.
    static void Scroll(SkinKit::CScrollBarEx& bar, WORD code, int position)
    {
        const SCROLLINFO& now = bar.GetScrollInfo();
        const int last = now.nMax - static_cast<int>(now.nPage) + 1;
        int pos = now.nPos;
        switch (code) {
        case SB_LINEUP: pos -= 1; break;
        case SB_LINEDOWN: pos += 1; break;
        case SB_PAGEUP: pos -= static_cast<int>(now.nPage); break;
        case SB_PAGEDOWN: pos += static_cast<int>(now.nPage); break;
        case SB_THUMBTRACK: pos = position; break;
        default: return;
        }
        bar.SetScrollInfo(SCROLLINFO{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, std::max(now.nMin, std::min(pos, last)), 0});
    }

    void Finish(int result)
    {
        if (IsModal())
            EndDialog(result);
        else
            DestroyWindow();
    }

    void LogMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COMMAND) {
            Print("WM_COMMAND " + std::to_string(static_cast<int>(static_cast<short>(LOWORD(wParam)))) + " " +
                  CommandName(reinterpret_cast<HWND>(lParam), HIWORD(wParam)));
        } else if (message == WM_NOTIFY && lParam) {
            const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
            Print("WM_NOTIFY " + std::to_string(static_cast<int>(nm->idFrom)) + " " +
                  std::to_string(static_cast<int>(nm->code)));
        } else if (message == SkinKit::WM_CHILD_MOUSE_BUTTON) {
            Print("WM_CHILD_MOUSE_BUTTON " + std::to_string(static_cast<int>(static_cast<short>(HIWORD(wParam)))) +
                  " " + MouseName(LOWORD(wParam)));
        } else if (message == SkinKit::WM_CHILD_OWNER_DRAW) {
            Print("WM_CHILD_OWNER_DRAW " + std::to_string(static_cast<int>(wParam)));
        } else if (message == WM_VSCROLL || message == WM_HSCROLL) {
            Print(std::string(message == WM_VSCROLL ? "WM_VSCROLL " : "WM_HSCROLL ") +
                  std::to_string(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))) + " " +
                  std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
        }
    }

    // The client area as it shows, children included; outside the shape transparent.
    bool SaveShot()
    {
        QImage picture = plat::ui::GrabClient(m_hWnd).convertToFormat(QImage::Format_ARGB32);
        const QRegion shape = plat::ui::WindowShape(m_hWnd);
        if (!shape.isEmpty()) {
            QImage masked(picture.size(), QImage::Format_ARGB32);
            masked.fill(Qt::transparent);
            QPainter p(&masked);
            p.setClipRegion(shape);
            p.drawImage(0, 0, picture);
            p.end();
            picture = masked;
        }
        const bool ok = picture.save(QString::fromStdString(m_options.shot), "PNG");
        if (!ok) std::fprintf(stderr, "skinviewer: cannot write %s\n", m_options.shot.c_str());
        return ok;
    }

    int m_id;
    const Options& m_options;
    bool m_shotPosted = false;
    bool m_shotSaved = false;
    std::unique_ptr<CWndWebBrowser> m_pane;
};

// ---- the demos' window ------------------------------------------------------------------------
struct DemoWindow {
    const Options* options = nullptr;
    HWND hwnd = nullptr;
    CWnd* demo = nullptr;
    bool shotSaved = false;
};
DemoWindow g_demo;

LRESULT DemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (g_demo.demo && IsWindow(g_demo.demo->GetSafeHwnd()))
            g_demo.demo->MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_VIEWER_SHOT: {
        const QImage picture = plat::ui::GrabClient(hwnd);
        g_demo.shotSaved = picture.save(QString::fromStdString(g_demo.options->shot), "PNG");
        if (!g_demo.shotSaved) std::fprintf(stderr, "skinviewer: cannot write %s\n", g_demo.options->shot.c_str());
        DestroyWindow(hwnd);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        g_demo.demo = nullptr;  // it goes with its window
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

int RunDemo(const Options& options)
{
    struct DemoKind {
        const char* name;
        const char16_t* title;
        int width, height;
        CWnd* (*build)(HWND parent);
    };
    static const DemoKind kinds[] = {
        {"panes", u"面板演示", 480, 360, [](HWND p) -> CWnd* { return BuildPanesDemo(p); }},
        {"lists", u"列表演示", 640, 420, [](HWND p) -> CWnd* { return BuildListsDemo(p); }},
        {"trees", u"树与缩略图演示", 900, 500, [](HWND p) -> CWnd* { return BuildTreesDemo(p); }},
    };
    const DemoKind* kind = &kinds[0];
    for (const DemoKind& k : kinds)
        if (options.demo == k.name) kind = &k;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DemoProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = u"SkinViewerDemo";
    RegisterClassW(&wc);
    const int width = options.width > 0 ? options.width : kind->width;
    const int height = options.height > 0 ? options.height : kind->height;
    g_demo.options = &options;
    g_demo.hwnd = CreateWindowExW(0, wc.lpszClassName, kind->title, WS_POPUP | WS_CLIPCHILDREN, 0, 0, width, height,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!g_demo.hwnd) return 1;
    g_demo.demo = kind->build(g_demo.hwnd);
    if (!g_demo.demo) {
        std::fprintf(stderr, "skinviewer: the %s demo could not be made\n", options.demo.c_str());
        DestroyWindow(g_demo.hwnd);
        return 1;
    }
    CWnd::FromHandle(g_demo.hwnd)->CenterWindow();
    ShowWindow(g_demo.hwnd, SW_SHOW);
    UpdateWindow(g_demo.hwnd);
    if (!options.shot.empty()) PostMessageW(g_demo.hwnd, WM_VIEWER_SHOT, 0, 0);
    plat::ui::RunMessageLoop();
    return options.shot.empty() || g_demo.shotSaved ? 0 : 1;
}

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s <window id or IDs name> [--skin <skin folder>] [--modal] [--size WxH] "
                 "[--shot <file.png>] [--log] [--browser <address>] [--html]\n"
                 "       %s --demo panes|lists|trees [--skin <skin folder>] [--size WxH] [--shot <file.png>]\n",
                 program, program);
    return 2;
}

bool ParseArguments(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        if (a == "--skin") {
            if (!next(&o->skinFolder)) return false;
        } else if (a == "--shot") {
            if (!next(&o->shot)) return false;
        } else if (a == "--size") {
            std::string size;
            if (!next(&size) || std::sscanf(size.c_str(), "%dx%d", &o->width, &o->height) != 2 || o->width < 1 ||
                o->height < 1) {
                return false;
            }
        } else if (a == "--browser") {
            if (!next(&o->browser) || o->browser.empty()) return false;
        } else if (a == "--demo") {
            if (!next(&o->demo) || (o->demo != "panes" && o->demo != "lists" && o->demo != "trees")) return false;
        } else if (a == "--html") {
            o->html = true;
        } else if (a == "--modal") {
            o->modal = true;
        } else if (a == "--log") {
            o->log = true;
        } else if (!a.empty() && a[0] != '-' && o->window.empty()) {
            o->window = a;
        } else {
            return false;
        }
    }
    if (!o->demo.empty())
        return o->window.empty() && o->browser.empty() && !o->html && !o->modal &&
               (o->demo != "panes" || o->skinFolder.empty());
    return !o->window.empty();
}

// A window id written in digits, else the value "Resource.h" gives the name; -1 for neither.
int WindowIdOf(const std::string& text)
{
    if (text.find_first_not_of("0123456789") == std::string::npos && text.size() < 10) return std::atoi(text.c_str());
    return SkinKit::GetResourceValue(plat::Utf8ToUtf16(text));
}

std::u16string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return plat::Utf8ToUtf16(ec ? path : p.string());
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, &options)) return Usage(argv[0]);
    // The engine is prepared before the application exists, and only when a page is shown.
    if (!options.browser.empty() || options.html) plat::ui::web::PrepareWebEngine();
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();
    if (options.html) SkinKit::InstallHtmlCtrlCreator();
    if (options.demo == "panes") {
        const int status = RunDemo(options);
        plat::ui::PumpMessages();
        return status;
    }

    const int loaded = options.skinFolder.empty()
                           ? SkinKit::SetSkinPath()
                           : SkinKit::LoadSkinFile(AbsolutePath(options.skinFolder + "/main.skin"));
    if (loaded != SkinKit::kSkinOk) {
        std::fprintf(stderr, "skinviewer: the skin did not load (%d)\n", loaded);
        return 1;
    }
    if (options.demo == "lists" || options.demo == "trees") {
        // The lists and trees demos show the skin's images.
        const int status = RunDemo(options);
        plat::ui::PumpMessages();
        SkinKit::ReleaseSkin();
        return status;
    }
    const int id = WindowIdOf(options.window);
    if (id < 0) {
        std::fprintf(stderr, "skinviewer: \"%s\" is no window of the skin\n", options.window.c_str());
        SkinKit::ReleaseSkin();
        return 1;
    }

    int status = 0;
    {
        ViewerWnd wnd(id, options);
        if (options.modal) {
            const int result = wnd.DoModal();
            Print("DoModal " + std::to_string(result));
            if (result == -1) status = 1;
        } else if (!wnd.Create(static_cast<UINT>(id), WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX,
                               nullptr)) {
            std::fprintf(stderr, "skinviewer: window %d could not be created\n", id);
            status = 1;
        } else {
            wnd.CenterWindow();
            wnd.ShowWindow(SW_SHOW);
            plat::ui::RunMessageLoop();
        }
        if (!options.shot.empty() && status == 0 && !wnd.ShotSaved()) status = 1;
    }
    plat::ui::PumpMessages();
    SkinKit::ReleaseSkin();
    return status;
}
