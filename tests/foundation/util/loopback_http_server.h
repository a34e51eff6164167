// A small HTTP/1.1 server on 127.0.0.1 (ephemeral port) for download tests. Each path answers
// in one of a few ways: a status with a body, a stall (never answers), a body cut in the middle
// (the connection closes after half of the announced length), or an answer after a delay.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Accepts connections on one thread and answers each on a worker thread of its own, following a
// table of routes keyed by path. Set fills the table and Requests reads the hit counts, both under
// mutex_, so a test may call them while downloads run. Serve copies its route out of the table, so
// a later Set does not alter an answer already chosen. The destructor sets stopping_, wakes the
// sleeping workers and the acceptor, and joins the acceptor before the workers.
class LoopbackHttpServer {
public:
    enum class Mode { Answer, Stall, Cut, Delay };
    struct Route {
        Route() = default;
        Route(int s, std::string b, Mode m = Mode::Answer, int delay = 0, std::string loc = {})
            : status(s), body(std::move(b)), mode(m), delayMs(delay), location(std::move(loc))
        { }
        int status = 200;
        std::string body;
        Mode mode = Mode::Answer;
        // Read in Delay mode only.
        int delayMs = 0;
        std::string location;  // for redirects
    };

    LoopbackHttpServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname reads the choice back.
        addr.sin_port = 0;
        // On failure port_ stays 0, which is what ok() tests.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(listener_, 16) != 0) {
            return;
        }
        socklen_t len = sizeof(addr);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (::pipe(wake_) != 0) return;
        // Started last, because AcceptLoop polls both the listener and the pipe.
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackHttpServer()
    {
        {
            // Set under the mutex, so a worker that has just tested stopping_ and is about to
            // sleep cannot miss the notification.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        // The acceptor sleeps in poll, where cv_ cannot reach it; a byte in the pipe wakes it.
        if (wake_[1] >= 0) {
            const char b = 1;
            (void)!::write(wake_[1], &b, 1);
        }
        // After this join nothing can append to workers_, so the loop below needs no lock.
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& t : workers_) t.join();
        ::close(listener_);
        if (wake_[0] >= 0) ::close(wake_[0]);
        if (wake_[1] >= 0) ::close(wake_[1]);
    }

    bool ok() const { return port_ != 0; }
    int port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void Set(const std::string& path, Route route)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = std::move(route);
    }
    int Requests(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A path never requested gets an entry of 0 here, hence the method is not const.
        return hits_[path];
    }

private:
    void AcceptLoop()
    {
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            // Tested before the listener, so a stop wins over a connection that is also pending.
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            const int conn = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) continue;
            // The descriptor is captured by value; Serve owns it from here and closes it.
            workers_.emplace_back([this, conn] { Serve(conn); });
        }
    }

    static bool SendAll(int fd, const char* data, std::size_t length)
    {
        while (length > 0) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE
            // could end the test process.
            const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
            if (n <= 0) return false;
            // send may take only part of the data, so the loop continues with the rest.
            data += n;
            length -= static_cast<std::size_t>(n);
        }
        return true;
    }

    void Serve(int conn)
    {
        std::string request;
        char buf[2048];
        // The blank line that ends the headers may arrive split over two reads, so the whole text
        // gathered so far is searched.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{conn, POLLIN, 0};
            // Five seconds without data end the reading, which also keeps the destructor's join
            // from waiting on a silent client.
            if (::poll(&p, 1, 5000) <= 0) break;
            const ssize_t n = ::recv(conn, buf, sizeof(buf), 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        std::string path;
        const std::size_t sp1 = request.find(' ');
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4.
        // Without two spaces it stays empty.
        const std::size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
        if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);

        Route route;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted before the answer, so stalled, cut and unknown paths are counted too.
            ++hits_[path];
            auto it = routes_.find(path);
            if (it != routes_.end()) {
                route = it->second;
            } else {
                route.status = 404;
                route.body = "not here";
            }
        }
        if (route.mode == Mode::Stall || route.mode == Mode::Delay) {
            std::unique_lock<std::mutex> lock(mutex_);
            if (route.mode == Mode::Stall) {
                // Waiting releases the mutex, so other workers, Set and Requests go on meanwhile.
                cv_.wait(lock, [this] { return stopping_; });
            } else {
                // A stop ends the delay early, and the answer is still sent.
                cv_.wait_for(lock, std::chrono::milliseconds(route.delayMs), [this] { return stopping_; });
            }
            if (stopping_ && route.mode == Mode::Stall) {
                ::close(conn);
                return;
            }
        }
        std::string head =
            "HTTP/1.1 " + std::to_string(route.status) + (route.status == 200 ? " OK" : " Other") + "\r\n";
        // The full size is announced in Cut mode too: with a 9-byte body the client is told 9 and
        // receives 4.
        head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
        if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (SendAll(conn, head.data(), head.size())) {
            const std::size_t sent = route.mode == Mode::Cut ? route.body.size() / 2 : route.body.size();
            SendAll(conn, route.body.data(), sent);
        }
        ::shutdown(conn, SHUT_RDWR);
        ::close(conn);
    }

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> workers_;  // touched by the acceptor only until it has been joined
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> hits_;
};
