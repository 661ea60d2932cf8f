// The dashboard server started as a child process on a free port of 127.0.0.1, and stopped
// (SIGTERM, then SIGKILL after a grace period) when the object goes away.
#pragma once

#include <sys/types.h>

#include <string>

namespace kavrin::dashboard::test {

class ServerProcess {
public:
    // Starts `program` with "--bind=127.0.0.1 --port=0" and waits until it prints the line
    // "listening on http://127.0.0.1:<port>". Throws std::runtime_error when it does not.
    explicit ServerProcess(const std::string& program);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return m_port; }

    // Sends SIGTERM and waits for the server to end; returns its exit code, or -1 when it had
    // to be killed or was already stopped.
    int stop();

private:
    pid_t m_pid = -1;
    int m_output = -1;  // read end of the child's standard output
    int m_port = 0;
};

}  // namespace kavrin::dashboard::test
