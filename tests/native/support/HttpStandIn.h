#pragma once

// A stand-in HTTP host on 127.0.0.1 for tests that fetch: each connection is
// answered by a handler, one connection at a time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tessivar::testing {

// A stand-in for the list's host on 127.0.0.1: answers each connection with the
// handler, one connection at a time.
class StandInServer {
public:
    using Handler = std::function<void(int fd, const std::atomic<bool>& stopping)>;

    explicit StandInServer(Handler handler) : m_handler(std::move(handler)) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_listener, 8) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("stand-in server: cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~StandInServer() {
        m_stopping = true;
        m_thread.join();
        close(m_listener);
    }

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    std::string request() const {
        std::lock_guard lock(m_mutex);
        return m_request;
    }

private:
    void serve() {
        while (!m_stopping) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0)
                continue;
            int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            read_request(fd);
            m_handler(fd, m_stopping);
            close(fd);
        }
    }

    void read_request(int fd) {
        std::string text;
        char buffer[4096];
        while (text.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{fd, POLLIN, 0};
            if (poll(&readable, 1, 2000) <= 0)
                break;
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        std::lock_guard lock(m_mutex);
        m_request = text;
    }

    Handler m_handler;
    int m_listener{-1};
    int m_port{0};
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::string m_request;
    std::thread m_thread;
};

inline void send_all(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

inline std::string head(int status, const std::string& content_type, std::size_t length) {
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: " + content_type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

inline StandInServer::Handler answer(int status, std::string content_type, std::string body) {
    return [=](int fd, const std::atomic<bool>&) {
        send_all(fd, head(status, content_type, body.size()) + body);
    };
}

inline void wait_until_stopped(const std::atomic<bool>& stopping) {
    while (!stopping)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace tessivar::testing
