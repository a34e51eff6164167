// The driver's side of a client process that serves the commands of
// tests/support/client_commands.h (chat_test_host, the test build of the client): starts it as a
// child process on pipes and asks it one command at a time. Every wait is bounded in real time (a
// failure, not a timing).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace chattest {

inline std::string HexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string Unhex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// What a member's video window shows ("video" command); `ok` false when there is none.
struct VideoView {
    bool ok = false;
    bool self = false;
    std::string title;
    bool display = false;
    std::uint64_t shown = 0;
    long level = -1;
};

// One DIV of a pane: its markup and its text, as the page holds them.
struct Div {
    std::string html;
    std::string text;
};

class HostProcess {
public:
    // `env` adds "NAME=value" entries to the child's environment; `dir` is its working folder.
    HostProcess(const std::string& exe, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                const std::string& dir = {})
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<std::string> all = {exe};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~HostProcess()
    {
        if (m_pid > 0) {
            Send("quit");
            int status = 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (::waitpid(m_pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end) {
                pollfd p{m_out, POLLIN, 0};
                if (::poll(&p, 1, 100) > 0) {
                    char buf[256];
                    if (::read(m_out, buf, sizeof buf) <= 0) ::poll(nullptr, 0, 20);
                }
            }
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
        if (m_in >= 0) ::close(m_in);
        if (m_out >= 0) ::close(m_out);
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool Send(const std::string& command)
    {
        const std::string line = command + "\n";
        return m_in >= 0 && ::write(m_in, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    // The next line the host writes; empty after `boundMs` of real time or at its end.
    std::string ReadLine(int boundMs = 120000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        for (;;) {
            const auto nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::read(m_out, buf, sizeof buf);
            if (n <= 0) return {};
            m_buffer.append(buf, static_cast<std::size_t>(n));
        }
    }
    std::string Ask(const std::string& command, int boundMs = 120000)
    {
        if (!Send(command)) return {};
        return ReadLine(boundMs);
    }
    // Sends a line of typed text (UTF-8).
    std::string Type(const std::string& text) { return Ask("type " + HexOf(text)); }
    std::vector<Div> Divs(int pane)
    {
        std::vector<Div> out;
        const std::string head = Ask("divs " + std::to_string(pane));
        if (head.rfind("divs ", 0) != 0) return out;
        const int n = std::stoi(head.substr(5));
        for (int i = 0; i < n; ++i) {
            const std::string line = ReadLine();
            const auto sp = line.find(' ');
            out.push_back(Div{Unhex(line.substr(0, sp)), sp == std::string::npos ? "" : Unhex(line.substr(sp + 1))});
        }
        return out;
    }
    Div Body(int pane)
    {
        const std::string line = Ask("body " + std::to_string(pane));
        if (line.rfind("body ", 0) != 0) return {};
        const std::string rest = line.substr(5);
        const auto sp = rest.find(' ');
        return Div{Unhex(rest.substr(0, sp)), sp == std::string::npos ? "" : Unhex(rest.substr(sp + 1))};
    }
    // The texts the control bar's money and gift-money fields show ({"error", ""} without a room).
    std::pair<std::string, std::string> Balances()
    {
        const std::string line = Ask("balances");
        if (line.rfind("balances ", 0) != 0) return {"error", ""};
        const std::string rest = line.substr(9);
        const auto sp = rest.find(' ');
        return {Unhex(rest.substr(0, sp)), sp == std::string::npos ? "" : Unhex(rest.substr(sp + 1))};
    }
    // The lines of the host's message-box log.
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> out;
        const std::string head = Ask("boxes");
        if (head.rfind("boxes ", 0) != 0) return out;
        const int n = std::stoi(head.substr(6));
        for (int i = 0; i < n; ++i) out.push_back(Unhex(ReadLine()));
        return out;
    }
    // A command of the member menu of a user list row: a right click on the row, then the item.
    std::string UserMenu(std::uint32_t userId, unsigned item)
    {
        const std::string opened = Ask("rrow " + std::to_string(userId));
        if (opened != "ok") return opened;
        return Ask("menu " + std::to_string(item));
    }
    // Takes or leaves a microphone through the control bar's menu: a click on its button 1043,
    // then on the item (100001 "上公麦", 100005 leaving).
    std::string Microphone(unsigned item)
    {
        const std::string opened = Ask("click 1043");
        if (opened != "ok") return opened;
        return Ask("menu " + std::to_string(item));
    }
    // The text of a shown control of the frame ("(none)" when there is no such control).
    std::string Text(unsigned controlId)
    {
        const std::string line = Ask("text " + std::to_string(controlId));
        return line.rfind("text ", 0) == 0 ? Unhex(line.substr(5)) : "(none)";
    }
    VideoView Video(std::uint32_t userId)
    {
        VideoView v;
        const std::string line = Ask("video " + std::to_string(userId));
        if (line.rfind("video ", 0) != 0) return v;
        std::istringstream in(line.substr(6));
        std::uint32_t user = 0;
        int self = 0, display = 0;
        std::string title;
        if (!(in >> user >> self >> title >> display >> v.shown >> v.level)) return v;
        v.ok = true;
        v.self = self != 0;
        v.title = Unhex(title.substr(1));
        v.display = display != 0;
        return v;
    }
    bool ok() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
};

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Little-endian 32-bit words, as bodies on the wire hold them.
inline std::string Words(std::initializer_list<std::uint32_t> words)
{
    std::string out;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) out += static_cast<char>((w >> (8 * i)) & 0xFF);
    return out;
}

// Asks again (bounded real time: another process answers) until `done` holds.
template <typename Done>
bool Eventually(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits (asking again) until some DIV of the pane satisfies `match`; returns it.
template <typename Match>
bool WaitDiv(HostProcess& host, int pane, Match match, Div* found = nullptr, int tries = 200)
{
    for (int i = 0; i < tries; ++i) {
        for (const Div& d : host.Divs(pane))
            if (match(d)) {
                if (found) *found = d;
                return true;
            }
    }
    return false;
}

// A pane's lines' markup, one a line, for a failure's message.
inline std::string Dump(HostProcess& host, int pane)
{
    std::string out;
    for (const Div& d : host.Divs(pane)) out += d.html + "\n";
    return out;
}

}  // namespace chattest
