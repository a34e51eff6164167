// A PulseAudio daemon of the test's own: a null sink "null" (its monitor a source) and a null
// source "orma_mic" ("Orma Microphone"), on a socket in a temporary folder that PULSE_SERVER
// names for this process and the pactl runs it makes. Nothing another test does with the
// machine's daemon reaches it, nor it theirs. The daemon ends with the object.
//
// Which thread calls: the test's main thread.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class PrivatePulse {
public:
    PrivatePulse()
    {
        std::string folder = "/tmp/orma-pulse-XXXXXX";
        if (!::mkdtemp(folder.data())) return;
        m_folder = folder;
        const std::string socket = m_folder + "/native";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setenv("PULSE_RUNTIME_PATH", m_folder.c_str(), 1);
            ::setenv("PULSE_STATE_PATH", m_folder.c_str(), 1);
            const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
            const std::string log = "file:" + m_folder + "/log";
            ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--system=false", "--use-pid-file=no",
                     "--exit-idle-time=-1", "--realtime=no", "--high-priority=no", "--disable-shm=yes",
                     ("--log-target=" + log).c_str(), "--load=module-null-sink sink_name=null rate=22050 channels=2",
                     "--load=module-null-source source_name=orma_mic description=\"Orma Microphone\"",
                     ("--load=" + native).c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_server = "unix:" + socket;
        const char* previous = std::getenv("PULSE_SERVER");
        m_previous = previous ? previous : "";
        m_hadPrevious = previous != nullptr;
        ::setenv("PULSE_SERVER", m_server.c_str(), 1);
        // The daemon answers once its modules are loaded; a few seconds at most.
        for (int i = 0; i < 200 && !m_ready; ++i) {
            m_ready = Pactl("set-default-sink null") == 0 && Pactl("set-default-source null.monitor") == 0;
            if (!m_ready) ::usleep(50 * 1000);
        }
    }
    ~PrivatePulse()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_hadPrevious)
            ::setenv("PULSE_SERVER", m_previous.c_str(), 1);
        else
            ::unsetenv("PULSE_SERVER");
        std::error_code ec;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
    }
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    bool Ready() const { return m_ready; }

    // pactl's exit status.
    static int Pactl(const std::string& arguments)
    {
        return std::system(("pactl " + arguments + " >/dev/null 2>&1").c_str());
    }
    // pactl's output, trailing newline removed.
    static std::string PactlOutput(const std::string& arguments)
    {
        std::string out;
        if (FILE* p = ::popen(("pactl " + arguments + " 2>/dev/null").c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    // The first channel's raw volume in pactl's "get-sink-volume"/"get-source-volume" answer
    // ("Volume: front-left: 32768 /  50% / ..."); -1 when it cannot be read.
    static long RawVolume(const std::string& answer)
    {
        const std::size_t colon = answer.find(':', answer.find("front-left"));
        if (colon == std::string::npos) return -1;
        return std::strtol(answer.c_str() + colon + 1, nullptr, 10);
    }

private:
    std::string m_folder;
    std::string m_server;
    std::string m_previous;
    bool m_hadPrevious = false;
    pid_t m_pid = -1;
    bool m_ready = false;
};

}  // namespace testsupport
