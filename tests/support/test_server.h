// A local HTTP server on a loopback address (127.0.0.1 unless told) and a free port, running in
// a thread for one test.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace kavrin::test {

class TestServer {
public:
    TestServer() {
        // Browsers keep several connections open; each must not hold a worker for long.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        m_server.set_keep_alive_timeout(1);
    }
    ~TestServer() { stop(); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    httplib::Server& routes() { return m_server; }

    // Its addresses name `host` (default: the address it listens on).
    void setHost(const std::string& host) { m_host = host; }

    // Starts serving on a free port, or on `port` when given, of the loopback address `bind`;
    // returns the port.
    int start(int port = 0, const std::string& bind = "127.0.0.1") {
        if (m_host.empty()) {
            m_host = bind;
        }
        if (port > 0) {
            m_server.bind_to_port(bind, port);
            m_port = port;
        } else {
            m_port = m_server.bind_to_any_port(bind);
        }
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return m_port;
    }
    void stop() {
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }
    int port() const { return m_port; }
    std::string url(const std::string& path) const {
        return "http://" + (m_host.empty() ? std::string("127.0.0.1") : m_host) + ":" +
               std::to_string(m_port) + path;
    }

    // Serves an HTML text at a path.
    void page(const std::string& path, const std::string& html) {
        m_server.Get(path, [html](const httplib::Request&, httplib::Response& res) {
            res.set_content(html, "text/html; charset=utf-8");
        });
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_host;
};

// A port on which nothing listens: bound once to learn a free number, then closed.
inline int refusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace kavrin::test
