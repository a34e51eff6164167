// The driver's side of chat_test_host: starts a host as a child process on pipes and asks it one
// command at a time. Every wait is bounded in real time (a failure, not a timing).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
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

// One DIV of a pane: its markup and its text, as the page holds them.
struct Div {
    std::string html;
    std::string text;
};

class HostProcess {
public:
    HostProcess(const std::string& exe, const std::vector<std::string>& args)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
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
    bool ok() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
};

}  // namespace chattest
