/*
 * Starts the server with its standard output on a pipe and learns the port from the first line it
 * prints. stop() ends the child and closes the pipe; the constructor's failure path and the
 * destructor both go through it.
 */
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "dashboard/tests/server_process.h"

namespace kavrin::dashboard::test {
namespace {

constexpr int kStartTimeoutMs = 10000;

// Reads one line from `fd`, waiting at most until the start timeout runs out.
std::string readLine(int fd) {
    std::string line;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (true) {
        // Worked out afresh for each byte, so a server that trickles output cannot stretch the
        // total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("dashboard_server did not report its port in time");
        }
        // Reading byte by byte takes nothing beyond the newline out of the pipe.
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got <= 0) {
            throw std::runtime_error("dashboard_server ended before reporting its port: " + line);
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
}

}  // namespace

ServerProcess::ServerProcess(const std::string& program) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        throw std::runtime_error("cannot create a pipe");
    }
    m_pid = fork();
    if (m_pid == 0) {
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
#endif
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl(program.c_str(), program.c_str(), "--bind=127.0.0.1", "--port=0",
              static_cast<char*>(nullptr));
        // Reached when execl fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent; the parent then sees the pipe end without a line.
        _exit(127);
    }
    // The parent must give up its write end, or read() would never report the end of output after
    // the child dies.
    close(pipeEnds[1]);
    m_output = pipeEnds[0];
    if (m_pid < 0) {
        close(m_output);
        throw std::runtime_error("cannot start " + program);
    }
    try {
        const std::string line = readLine(m_output);
        const std::string prefix = "listening on http://127.0.0.1:";
        if (line.rfind(prefix, 0) != 0) {
            throw std::runtime_error("unexpected first line from dashboard_server: " + line);
        }
        m_port = std::stoi(line.substr(prefix.size()));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the child and the
        // pipe are released here.
        stop();
        throw;
    }
}

ServerProcess::~ServerProcess() {
    stop();
}

// Resetting m_pid and m_output makes a second call harmless: it sends no signal and returns -1.
int ServerProcess::stop() {
    int exitCode = -1;
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // With WNOHANG, 0 means the child is still running. Each round sleeps 100 ms, and after 50
        // rounds SIGKILL follows with a blocking wait, so that no zombie is left.
        for (int waited = 0; waitpid(m_pid, &status, WNOHANG) == 0; ++waited) {
            if (waited == 50) {  // five seconds
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // False for a child ended by a signal, which leaves the result at -1.
        if (WIFEXITED(status)) {
            exitCode = WEXITSTATUS(status);
        }
        m_pid = -1;
    }
    if (m_output >= 0) {
        close(m_output);
        m_output = -1;
    }
    return exitCode;
}

}  // namespace kavrin::dashboard::test
