/*
 * Runs a small HTTP server on a loopback port in a background thread, so that a test can send
 * reports to it and then look at what arrived. The constructor binds, listens and starts the
 * thread, which polls the listener and a stop pipe and deals with one connection at a time. Each
 * request whose header block arrives in full is answered with the configured status and headers,
 * then stored, and waiting callers are woken. One mutex guards the stored requests and the answer
 * settings, which the test thread and the server thread share.
 */
#include "StandInServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

StandInServer::StandInServer() {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the kernel pick a free one, so servers in parallel test runs
    // do not collide.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 16) != 0)
        throw std::runtime_error("stand-in server: cannot listen");
    // Reads back the port the kernel chose; dsn() needs the real number.
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    if (pipe2(m_stop, O_CLOEXEC) != 0)
        throw std::runtime_error("stand-in server: no pipe");
    // Started last, because serve() reads m_listener and m_stop without the lock and needs both in
    // place.
    m_thread = std::thread([this] { serve(); });
}

// The byte makes the pipe's read end readable, which wakes a poll that has no time-out. The
// descriptors are closed only after the join, since the thread uses them until it returns.
StandInServer::~StandInServer() {
    (void)!write(m_stop[1], "x", 1);
    m_thread.join();
    close(m_listener);
    close(m_stop[0]);
    close(m_stop[1]);
}

std::string StandInServer::dsn() const {
    return "http://0123456789abcdef0123456789abcdef@127.0.0.1:" + std::to_string(m_port) + "/42";
}

void StandInServer::answer_with(int status, std::map<std::string, std::string> headers) {
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_headers = std::move(headers);
}

bool StandInServer::wait_for(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The predicate is tested before sleeping and after each wake-up, so requests that came before
    // the call count too.
    return m_arrived.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

std::vector<StandInServer::Request> StandInServer::requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<tessivar::crash::Envelope> StandInServer::envelopes() {
    std::vector<tessivar::crash::Envelope> list;
    // requests() hands back a copy, so parsing happens without holding the lock. Bodies that do
    // not parse are skipped, and the list can be shorter than the number of requests.
    for (const auto& request : requests()) {
        auto parsed = tessivar::crash::Envelope::parse(request.body);
        if (!parsed.is_error())
            list.push_back(parsed.release_value());
    }
    return list;
}

void StandInServer::serve() {
    while (true) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Looked at before the listener, so a connection still in the queue does not delay the
        // shutdown.
        if (fds[1].revents)
            return;
        int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            handle(client);
            close(client);
        }
    }
}

void StandInServer::handle(int client) {
    std::string data;
    char buffer[65536];
    std::size_t header_end = std::string::npos;
    // The header block may come in several pieces, so the search runs over everything received so
    // far. A client that closes before the blank line leaves no record.
    while (header_end == std::string::npos) {
        auto n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        data.append(buffer, static_cast<std::size_t>(n));
        header_end = data.find("\r\n\r\n");
    }
    Request request;
    std::string head = data.substr(0, header_end);
    auto first_line_end = head.find("\r\n");
    auto request_line = head.substr(0, first_line_end);
    auto space = request_line.find(' ');
    request.method = request_line.substr(0, space);
    // For "POST /a/b HTTP/1.1" the first space is at 4 and the next at 9, so the path starts at 5
    // and is 9 - 4 - 1 = 4 characters long.
    request.path = request_line.substr(space + 1, request_line.find(' ', space + 1) - space - 1);
    std::size_t position = first_line_end == std::string::npos ? head.size() : first_line_end + 2;
    while (position < head.size()) {
        auto end = head.find("\r\n", position);
        if (end == std::string::npos)
            end = head.size();
        auto line = head.substr(position, end - position);
        auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            // Lower-casing lets the "content-length" lookup below match however the client spelt
            // it. A repeated header keeps its last value.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            auto value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            request.headers[name] = value;
        }
        // Steps over the line break; after the last line this lands past the end of head and stops
        // the loop.
        position = end + 2;
    }
    std::size_t length = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end())
        length = std::stoul(it->second);
    // The reads above may already have taken in part of the body, or all of it.
    std::string body = data.substr(header_end + 4);
    while (body.size() < length) {
        auto n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    request.body.assign(body.begin(), body.end());

    std::string response;
    {
        std::lock_guard lock(m_mutex);
        response = "HTTP/1.1 " + std::to_string(m_status) +
                   " Stand-in\r\nContent-Length: 2\r\nConnection: close\r\n";
        for (const auto& [name, value] : m_headers)
            response += name + ": " + value + "\r\n";
        response += "\r\n{}";
    }
    // MSG_NOSIGNAL turns a client that has gone away into an error return instead of a SIGPIPE
    // that would end the test program.
    send(client, response.data(), response.size(), MSG_NOSIGNAL);
    {
        std::lock_guard lock(m_mutex);
        // Stored after the answer is sent, so a client can have its reply before the request shows
        // up here; call wait_for() before reading requests().
        m_requests.push_back(std::move(request));
    }
    m_arrived.notify_all();
}

std::vector<tessivar::Json> json_items(const std::vector<tessivar::crash::Envelope>& envelopes,
                                       const std::string& type) {
    std::vector<tessivar::Json> items;
    for (const auto& envelope : envelopes) {
        for (const auto& item : envelope.items()) {
            // With exceptions turned off, a payload that is not JSON is added as a discarded value
            // instead of throwing, so the count still matches the items of that type.
            if (item.type() == type)
                items.push_back(
                    tessivar::Json::parse(item.payload.begin(), item.payload.end(), nullptr, false));
        }
    }
    return items;
}
