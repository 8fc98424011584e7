#pragma once

#include "core/Json.h"
#include "crash/Envelope.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A tiny HTTP/1.1 report server on 127.0.0.1 for tests: it records every request
// and answers each with the configured status and headers.
class StandInServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers; // lower-case names
        tessivar::Bytes body;
    };

    StandInServer();
    ~StandInServer();

    int port() const { return m_port; }
    // A DSN for project 42 on this server.
    std::string dsn() const;

    void answer_with(int status, std::map<std::string, std::string> headers = {});

    // Waits until `count` requests arrived; false on time-out.
    bool wait_for(std::size_t count, std::chrono::milliseconds timeout);
    std::vector<Request> requests();
    // Every envelope received so far, parsed.
    std::vector<tessivar::crash::Envelope> envelopes();

private:
    void serve();
    void handle(int client);

    int m_listener{-1};
    int m_stop[2]{-1, -1};
    int m_port{0};
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Request> m_requests;
    int m_status{200};
    std::map<std::string, std::string> m_headers;
    std::thread m_thread;
};

// Items of one type across envelopes, payloads parsed as JSON.
std::vector<tessivar::Json> json_items(const std::vector<tessivar::crash::Envelope>& envelopes,
                                       const std::string& type);
