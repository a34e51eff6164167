// A client of the inspection channel for the tests: blocking socket calls on a worker thread while
// the UI thread pumps, so the channel is served as in the program.
#pragma once

#include "platform/ui/ui_loop.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace inspecttest {

// Guards a worker against a channel that never answers (the test fails instead of hanging).
constexpr int kGuardSeconds = 60;
constexpr int kGuardMs = kGuardSeconds * 1000;

inline int Connect(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval guard{kGuardSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof(guard));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof(addr.sun_path) - 1));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends everything; false once the peer stops taking it.
inline bool SendAll(int fd, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One line with its "\n"; what came before the end when the connection ends first.
inline std::string ReadLine(int fd)
{
    std::string line;
    char c = 0;
    while (::recv(fd, &c, 1, 0) == 1) {
        line.push_back(c);
        if (c == '\n') break;
    }
    return line;
}

// True when the peer ended the connection (and sent nothing more). A peer that ends it with our
// bytes unread resets it.
inline bool EndsHere(int fd)
{
    char c = 0;
    const ssize_t n = ::recv(fd, &c, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

// Runs `work` on a worker thread while the UI thread serves the channel; false when the guard ran
// out first.
inline bool OnWorker(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    const bool finished = plat::ui::PumpUntil([&] { return done.load(); }, kGuardMs + 5000);
    worker.join();
    return finished;
}

// One request on a connection of its own: the answer line.
inline std::string Ask(const std::string& path, const std::string& request)
{
    std::string answer;
    OnWorker([&] {
        const int fd = Connect(path);
        if (fd < 0) return;
        if (SendAll(fd, request + "\n")) answer = ReadLine(fd);
        ::close(fd);
    });
    return answer;
}

// The answer as JSON (an empty object when it is not one line of a JSON object).
inline QJsonObject Json(const std::string& line)
{
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
    return doc.object();
}

}  // namespace inspecttest
