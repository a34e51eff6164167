// A private program folder for the login-side windows: its own resource pack pointed at a fake
// login server (and, when given, the web fixture), the generated skin linked in, the session
// initialised, and the message boxes answered and recorded. One world per test process: the
// session, the settings block and the module folder are process-wide.
#pragma once

#include "client_start.h"
#include "modal_runs.h"

#include "app/config_values.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/web_engine.h"
#include "platform/ui/window_internal.h"
#include "session/client_application.h"
#include "shell/orma_app.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/web/html_ctrl_creator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "../platform/base/temp_dir.h"
#include "../session/closed_port.h"

namespace logintest {

namespace fs = std::filesystem;
using sessiontest::ClosedPort;

struct Box {
    std::u16string caption;
    std::u16string text;
};

// The browser window class (the logo page, the registration page) exists only with the engine.
inline void StartQt() { testsupport::StartQtWithWebEngine("login-test"); }

// The community web fixture started with a community file (its [web] pages and accounts), on a
// free port, logging every request line.
class WebFixture {
public:
    WebFixture(const std::string& communityFile, const std::string& logFile) : m_log(logFile)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(out[1], 1);
            std::vector<std::string> args = {
                "python3", ORMA_COMMUNITY_WEB_SCRIPT, "--community", communityFile, "--log", logFile};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp("python3", argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
        std::string text;
        while (text.find("ready\n") == std::string::npos) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0) break;
            char buf[256];
            const ssize_t r = ::read(m_out, buf, sizeof buf);
            if (r <= 0) break;
            text.append(buf, static_cast<std::size_t>(r));
        }
        const auto at = text.find("port ");
        if (at != std::string::npos && text.find("ready\n") != std::string::npos)
            m_port = std::atoi(text.c_str() + at + 5);
    }
    ~WebFixture()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }
    int port() const { return m_port; }
    // The request log's text (JSON lines with the raw path).
    std::string Log() const
    {
        std::ifstream in(m_log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_log;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_port = 0;
};

class World {
public:
    // `loginPort`: where the pack's login hosts point. `webLines`: lines of the community file's
    // [web] section; `accountLines`: further sections (accounts the web pages name). With `web`
    // the web fixture serves the community's pages and the pack points at it.
    World(int loginPort, bool web, const std::vector<std::string>& webLines = {}, const std::string& accountLines = {})
    {
        StartQt();
        const std::string conf = m_dir / "community.conf";
        auto write = [&](int webPort) {
            std::ofstream out(conf);
            out << "[community]\nhost = 127.0.0.1\nlogin_port = " << loginPort << "\nweb_port = " << webPort
                << "\n[web]\n";
            for (const auto& line : webLines) out << line << "\n";
            out << accountLines << "\n";
        };
        write(ClosedPort());
        if (web) {
            m_web = std::make_unique<WebFixture>(conf, m_dir / "web_requests.log");
            write(m_web->port());
        }
        const std::string command = "python3 '" + std::string(ORMA_SOURCE_DIR) + "/tools/gen_respack.py' --out '" +
                                    m_dir.path() + "' --community '" + conf + "' >/dev/null 2>&1";
        m_packMade = std::system(command.c_str()) == 0 && (!web || m_web->port() > 0);
        std::error_code ec;
        fs::create_symlink(std::string(ORMA_RUN_DIR) + "/Skins", m_dir / "Skins", ec);
        fs::create_directories(m_dir / "skins/ui", ec);
        plat::SetModuleFolder(m_dir.path());
        m_skinSet = SkinKit::SetSkinPath() == 0;
        // As start-up does: the skins' HTML controls (the logo page) are made.
        SkinKit::InstallHtmlCtrlCreator();
        COrmaApp::InitClientSettings();
        CClientApplication::GetInstance()->Init();
        plat::ui::SetMessageBoxHook([this](const plat::ui::MessageBoxCall& call) {
            boxes.push_back(Box{call.caption, call.text});
            return plat::ui::MessageBoxDefaultAnswer(call.type);
        });
    }
    ~World() { plat::ui::SetMessageBoxHook(nullptr); }

    bool ok() const { return m_packMade && m_skinSet; }
    const std::string& folder() const { return m_dir.path(); }
    std::string Path(const std::string& name) const { return m_dir / name; }
    WebFixture* web() const { return m_web.get(); }

    std::vector<Box> boxes;

private:
    platform_test::TempDir m_dir;
    std::unique_ptr<WebFixture> m_web;
    bool m_packMade = false;
    bool m_skinSet = false;
};

// Runs `window` modally; `inside` runs once it is visible. Returns the modal result.
template <typename W>
int RunModal(W& window, const std::function<void(HWND)>& inside)
{
    const int result = testsupport::DoModalInto(window, [&](HWND w) {
        inside(w);
        // A failed assertion ends the script early: the run ends too, so the test reports the
        // failure instead of waiting for its time-out.
        if (::testing::Test::HasFatalFailure() && window.GetSafeHwnd()) window.EndDialog(-1);
    });
    if (window.GetSafeHwnd()) window.DestroyWindow();
    return result;
}

inline QWidget* Widget(HWND hwnd) { return plat::ui::WidgetForWindow(hwnd); }

inline void Click(HWND window, int id)
{
    QWidget* w = Widget(GetDlgItem(window, id));
    ASSERT_NE(w, nullptr) << "control " << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The control that takes typing: a combo's edit, or the control itself.
inline HWND TypingTarget(HWND control)
{
    HWND child = ::GetWindow(control, GW_CHILD);
    return child ? child : control;
}

// Replaces the control's text by typing: select all, then the characters.
inline void Type(HWND window, int id, const QString& text)
{
    HWND target = TypingTarget(GetDlgItem(window, id));
    QWidget* w = Widget(target);
    ASSERT_NE(w, nullptr) << "control " << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, w->height() / 2));
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    for (QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(w, ch.toLatin1());
        } else {
            // A character no key stands for arrives as a key event with its text, as an input
            // method delivers it.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
}

inline std::u16string Text(HWND window, int id)
{
    char16_t buffer[512] = {};
    ::GetWindowTextW(GetDlgItem(window, id), buffer, 512);
    return buffer;
}

inline bool Pump(const std::function<bool()>& done, int boundMs = 60000) { return plat::ui::PumpUntil(done, boundMs); }

}  // namespace logintest
