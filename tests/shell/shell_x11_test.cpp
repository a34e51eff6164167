// The test build of the client under a real X server (xvfb-run) with a tray host (trayer): it logs
// in as alice against the fake login server, and the journey is made with xdotool, xwininfo and
// the server's own pixels as a member's mouse and eyes: the frame centred with its title, the lobby inside it, the icon in
// the tray; a left click on the icon hides and shows the frame; a right click opens the tray menu
// at the pointer in the skin's menu colours; "退出" closes the frame, and shut-down runs in order
// with nothing written to the terminal.
// The navigation file arrives from the community's web fixture listed as line 0's second entry.
// And the real program, killed by SIGSEGV on the same server, leaves its dump and report.
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using app_test::Capture;
using app_test::TempDir;

// Waits (with a bound) until `done` holds; the journey's steps go through another process and the
// X server, so they are looked for rather than timed.
template <typename F>
bool WaitFor(F done, int boundMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// A child process with its standard input and output as pipes, and its error output in a file
// when one is named (the terminal as a member sees it: without the debugger output).
class Child {
public:
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const std::string& dir = "", const std::string& errorFile = "")
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (!errorFile.empty()) {
                const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (err < 0 || ::dup2(err, 2) < 0) ::_exit(126);
                ::unsetenv("ORMA_DEBUG_OUTPUT");
            }
            if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        return m_pid > 0;
    }
    // The rest of the first output line that starts with `prefix` ("" when none came in time).
    std::string LineStartingWith(const std::string& prefix, int boundMs = 15000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        for (;;) {
            std::size_t nl;
            while ((nl = m_buffer.find('\n')) != std::string::npos) {
                const std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(m_out, buf, sizeof buf);
            if (n <= 0) return "";
            m_buffer.append(buf, static_cast<std::size_t>(n));
        }
    }
    void Send(const std::string& line) { (void)!::write(m_in, line.data(), line.size()); }
    void Kill(int signal) { ::kill(m_pid, signal); }
    // The wait status once the process has ended; -1 when it did not within the bound.
    int WaitStatus(int boundMs)
    {
        int status = 0;
        if (!WaitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, boundMs)) return -1;
        m_pid = -1;
        return status;
    }
    // The exit code once the process has ended by itself; -1 when it did not within the bound.
    int WaitExit(int boundMs)
    {
        int status = 0;
        const bool ended = WaitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, boundMs);
        if (!ended) return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_in >= 0) ::close(m_in);
        if (m_out >= 0) ::close(m_out);
    }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
};

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

// The top-level windows as the X server lists them: id and geometry.
std::vector<std::pair<std::string, Geometry>> TopWindows()
{
    std::vector<std::pair<std::string, Geometry>> out;
    std::istringstream lines(Capture("xwininfo -root -children 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t id = line.find("0x");
        const std::size_t close = line.rfind(")");
        if (id == std::string::npos || close == std::string::npos) continue;
        Geometry g;
        if (std::sscanf(line.c_str() + close + 1, " %dx%d+%d+%d", &g.w, &g.h, &g.x, &g.y) != 4) continue;
        out.emplace_back(line.substr(id, line.find(' ', id) - id), g);
    }
    return out;
}

bool IsMapped(const std::string& window)
{
    return Capture("xwininfo -id " + window + " 2>/dev/null").find("Map State: IsViewable") != std::string::npos;
}

// The screen's pixels in a rectangle as 0xRRGGBB, row by row, read from the X server (empty when
// it cannot be read).
std::vector<unsigned> ScreenPixels(const Geometry& r)
{
    std::vector<unsigned> out;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), r.x, r.y, static_cast<unsigned>(r.w),
                              static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
    if (image) {
        // One 8-bit channel from a pixel by its mask.
        auto channel = [](unsigned long pixel, unsigned long mask) {
            if (!mask) return 0u;
            while (!(mask & 1)) {
                mask >>= 1;
                pixel >>= 1;
            }
            return static_cast<unsigned>((pixel & mask) * 255 / mask);
        };
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                out.push_back(channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                              channel(p, image->blue_mask));
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return out;
}

// The colour of one screen pixel as 0xRRGGBB (0xFFFFFFFF when it cannot be read).
unsigned Pixel(int x, int y)
{
    const std::vector<unsigned> one = ScreenPixels(Geometry{x, y, 1, 1});
    return one.empty() ? 0xFFFFFFFFu : one[0];
}

// Whether any pixel of a screen rectangle has the colour.
bool AnyPixel(const Geometry& r, unsigned rgb)
{
    const std::vector<unsigned> all = ScreenPixels(r);
    return std::find(all.begin(), all.end(), rgb) != all.end();
}

unsigned ConfigColour(const std::string& db, const std::string& key)
{
    const auto rows = app_test::CliRows(db, "SELECT value FROM config WHERE key='" + key + "'");
    return rows.empty() ? 0 : static_cast<unsigned>(std::stoul(rows[0][0]));
}

TEST(ShellX11, TheFrameItsTrayIconAndItsMenu)
{
    const fs::path run = app_test::kRunDir;
    TempDir dir;
    const fs::path folder = dir.path();

    Child tray;
    ASSERT_TRUE(tray.Start({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request"}));
    Child servers;
    ASSERT_TRUE(servers.Start({(run / "orma_fake_server").string(), "--config", (run / "fake_community.conf").string(),
                               "--log", (folder / "frames.log").string()}));
    const std::string loginPort = servers.LineStartingWith("login ");
    ASSERT_FALSE(loginPort.empty());
    Child web;
    ASSERT_TRUE(web.Start({"python3", app_test::kSourceDir + "/tests/fixtures/community_web/community_web.py", "--log",
                           (folder / "web.log").string()}));
    const std::string webPort = web.LineStartingWith("port ");
    ASSERT_FALSE(webPort.empty());
    ASSERT_EQ(web.LineStartingWith("ready"), "");
    web.Send(
        R"(route /nav/webnavigate.xml {"body": "<config><nav name=\"\" value=\"\"/></config>", "type": "text/xml"})"
        "\n");

    // The module folder: the test build, the generated data linked, the pack copied with the web
    // fixture as the navigation download's address of line 0, and the age notice switched off.
    app_test::MakeShellModuleFolder(folder);
    const std::string db = (folder / "resource/config.db").string();
    ASSERT_TRUE(app_test::ExecSql(db, "UPDATE server_lines SET host='http://127.0.0.1:" + webPort +
                                          "/nav' WHERE entry=1 AND line=0"));
    app_test::WriteNoRemindSetting(folder.string());

    // What the client writes to the terminal, from its start to its end.
    const fs::path terminal = folder / "stderr.txt";
    Child shell;
    ASSERT_TRUE(shell.Start({"./app_test_shell"},
                            {"ORMA_TEST_LOGIN=fake", "ORMA_TEST_LOGIN_PORT=" + loginPort,
                             "ORMA_TEST_REPORT=" + (folder / "report.txt").string(),
                             "ORMA_STARTUP_TRACE=" + (folder / "trace.txt").string()},
                            folder.string(), terminal.string()));
    ASSERT_TRUE(
        WaitFor([&] { return app_test::ReadText(folder / "report.txt").find("\ntray ") != std::string::npos; }, 40000))
        << app_test::ReadText(folder / "report.txt");
    std::istringstream report(app_test::ReadText(folder / "report.txt"));
    std::string word, frame, receiver, notify;
    Geometry frameRect, lobby, icon;
    int clientW = 0, clientH = 0;
    while (report >> word) {
        if (word == "frame") report >> frame;
        if (word == "receiver") report >> receiver;
        if (word == "notify") report >> notify;
        if (word == "framerect") {
            int r = 0, b = 0;
            report >> frameRect.x >> frameRect.y >> r >> b;
            frameRect.w = r - frameRect.x;
            frameRect.h = b - frameRect.y;
        }
        if (word == "lobby") report >> lobby.x >> lobby.y >> lobby.w >> lobby.h >> word >> clientW >> clientH;
        if (word == "tray") report >> icon.x >> icon.y >> icon.w >> icon.h;
    }
    // The session's events and the resource manager's notices both go to the frame.
    EXPECT_EQ(receiver, frame);
    EXPECT_EQ(notify, frame);
    EXPECT_EQ(lobby.x, 1);
    EXPECT_EQ(lobby.y, 1);
    EXPECT_EQ(lobby.w, clientW - 2);
    EXPECT_EQ(lobby.h, clientH - 2);

    // The title, read back from the X server, and the frame centred on the 1280 x 1024 screen.
    const auto name = app_test::CliRows(db, "SELECT value FROM config WHERE key='SZ_APPLICATION_NAME'");
    ASSERT_EQ(name.size(), 1u);
    const std::string title = name[0][0] + "--爱丽丝 (1001)";
    const std::string window = Capture("xdotool search --name '爱丽丝' 2>/dev/null | head -1");
    ASSERT_FALSE(window.empty()) << "no window titled " << title;
    const std::string id = window.substr(0, window.find('\n'));
    EXPECT_EQ(Capture("xdotool getwindowname " + id), title + "\n");
    EXPECT_EQ(frameRect.x, (1280 - frameRect.w) / 2);
    EXPECT_EQ(frameRect.y, (1024 - frameRect.h) / 2);

    // Left clicks on the icon hide the frame and show it again.
    const int ix = icon.x + icon.w / 2;
    const int iy = icon.y + icon.h / 2;
    ASSERT_TRUE(IsMapped(id));
    Capture("xdotool mousemove " + std::to_string(ix) + " " + std::to_string(iy) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return !IsMapped(id); }, 10000)) << "the frame stayed mapped";
    Capture("xdotool click 1");
    EXPECT_TRUE(WaitFor([&] { return IsMapped(id); }, 10000)) << "the frame stayed hidden";

    // A right click opens the tray menu with its right edge at the pointer.
    Capture("xdotool click 3");
    Geometry menu;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const auto& [wid, g] : TopWindows()) {
                if (g.x + g.w == ix && g.h > 40 && g.h < 120 && IsMapped(wid)) {
                    menu = g;
                    return true;
                }
            }
            return false;
        },
        10000))
        << "no menu at the pointer";
    // Three items of one height, which the font's line sets: each is a third of the menu, and
    // the middle row of a third lies inside its item whatever the height.
    auto middleOfItem = [&](int k) { return menu.y + menu.h * (2 * k + 1) / 6; };
    const Geometry firstItem{menu.x, menu.y + 1, menu.w, menu.h / 3 - 1};
    const Geometry firstItemRight{menu.x + menu.w / 2, firstItem.y, menu.w / 2, firstItem.h};
    // Drawn in the skin's menu colours once it has painted: the icon column, the background,
    // the text.
    const unsigned column = ConfigColour(db, "MENU_LEFT");
    EXPECT_TRUE(WaitFor([&] { return Pixel(menu.x + 10, middleOfItem(0)) == column; }, 10000))
        << std::hex << Pixel(menu.x + 10, middleOfItem(0)) << " for MENU_LEFT " << column;
    EXPECT_TRUE(AnyPixel(firstItemRight, ConfigColour(db, "MENU_BKG"))) << "no MENU_BKG";
    EXPECT_TRUE(AnyPixel(firstItem, ConfigColour(db, "MENU_TEXT"))) << "no text in MENU_TEXT";

    // "退出": the frame closes, the icon leaves the tray, the shut-down runs in order.
    Capture("xdotool mousemove " + std::to_string(menu.x + menu.w / 2) + " " + std::to_string(middleOfItem(2)) +
            " click 1");
    EXPECT_EQ(shell.WaitExit(30000), 0);
    std::string trace;
    for (int i = 1; i <= 19; ++i) trace += "InitInstance " + std::to_string(i) + "\n";
    for (int i = 1; i <= 9; ++i) trace += "ExitInstance " + std::to_string(i) + "\n";
    EXPECT_EQ(app_test::ReadText(folder / "trace.txt"), trace);
    // Nothing on the terminal: what the libraries said went to the debugger output, and no web
    // page was left behind its profile on the way out.
    EXPECT_EQ(app_test::ReadText(terminal), "");

    // The navigation file of the next start came from the fixture.
    EXPECT_EQ(app_test::ReadText(folder / "webnavigate.xml"), "<config><nav name=\"\" value=\"\"/></config>");
    EXPECT_NE(app_test::ReadText(folder / "web.log").find("/nav/webnavigate.xml"), std::string::npos);
    web.Send("quit\n");
}

}  // namespace

namespace {

// The real program on the X server, killed by SIGSEGV while its login window shows: the crash
// filter installed at start-up and locked once Qt has started still answers, with the dump beside
// the program and the reporter's line.
TEST(ShellX11, TheRealProgramKilledBySegvLeavesItsDumpAndReport)
{
    const fs::path run = app_test::kRunDir;
    TempDir dir;
    const fs::path folder = dir.path();
    // The reporter writes its log beside itself: a copy, not a link into the run folder.
    fs::copy_file(run / "orma", folder / "orma");
    fs::copy_file(run / "dmprpt.exe", folder / "dmprpt.exe");
    for (const char* name : {"Skins", "skins", "resource", "icons"})
        fs::create_directory_symlink(run / name, folder / name);
    app_test::WriteNoRemindSetting(folder.string());
    // The reporter is the program's child: it comes back to this process when the program is gone.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    Child program;
    ASSERT_TRUE(program.Start({"./orma"},
                              {"ORMA_STARTUP_TRACE=" + (folder / "trace.txt").string(),
                               "ORMA_MSGBOX_SCRIPT=", "ORMA_MSGBOX_LOG=" + (folder / "box.log").string()},
                              folder.string()));
    ASSERT_TRUE(WaitFor([&] {
        return app_test::ReadText(folder / "trace.txt").find("InitInstance 14\n") != std::string::npos;
    })) << app_test::ReadText(folder / "trace.txt");
    ASSERT_TRUE(WaitFor([] { return !Capture("xdotool search --name '视频社区' 2>/dev/null").empty(); }));
    program.Kill(SIGSEGV);
    const int status = program.WaitStatus(20000);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // The reporter has run and gone.
    int reporter = 0;
    while (::waitpid(-1, &reporter, 0) > 0) {
    }
    std::string dump;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".dmp") dump = entry.path().filename().string();
    ASSERT_FALSE(dump.empty()) << "no dump";
    EXPECT_GT(fs::file_size(folder / dump), 0u);
    const std::string log = app_test::ReadText(folder / "crashreports.log");
    // The line names the dump by the configured program name; the file on disk carries the
    // executable's own name with the same version and time.
    const std::string stamp = dump.substr(dump.find('-'));
    EXPECT_NE(log.find(stamp + "\n"), std::string::npos) << log << " / " << dump;
    EXPECT_NE(log.find(";end\t"), std::string::npos) << log;
}

}  // namespace
