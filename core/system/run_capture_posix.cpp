/*
 * Starts a child with posix_spawnp and, if asked, collects its output through a pipe. The
 * descriptor and folder changes are queued as file actions that the child carries out in the order
 * added. The parent then drops its own write end, reads to the end of the pipe and only then waits
 * for the exit code; an uncaptured child is waited for on a detached thread.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/system/run_capture.h"
#include "core/system/system_info.h"
#include "core/system/unique_fd.h"

extern char** environ;

namespace kavrin {

namespace {

// Owns posix_spawn's file actions.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

int exitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        // A child ended by a signal gives 128 plus its number, as shells do: signal 9 gives 137.
        return 128 + WTERMSIG(status);
    }
    return -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    // A signal handled in this process can interrupt the wait, which is then started again.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return exitCodeOf(status);
}

}  // namespace

int runAndCapture(const std::vector<std::string>& command, std::string& capturedText, int,
                  bool waitAndCapture, const std::string& workDir) {
    if (command.empty() || command.front().empty()) {
        return -1;
    }
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 do not
    // carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);

    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (waitAndCapture) {
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Has to follow the action that opens /dev/null on standard output, since it copies that
        // descriptor.
        posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO);
    }
    std::string folder = workDir;
    if (folder.empty()) {
        folder = exeFolder();
        // Drops the trailing slash but keeps the root folder "/" whole.
        if (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
    }
    posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());

    // The pointers borrow the strings of `command`, and the list must end with a null pointer.
    std::vector<char*> argv;
    for (const auto& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    // While the parent held its write end, the read loop would never see the end of the pipe.
    writeEnd.reset();  // reading ends when the child's copies are gone

    if (!waitAndCapture) {
        // Someone must wait for the child, or it would stay a zombie after its exit; the thread
        // takes `pid` by value because this call returns at once.
        std::thread([pid] { waitFor(pid); }).detach();
        return 0;
    }

    // Cleared only once the child has started, so a failed start leaves the caller's text as it
    // was.
    capturedText.clear();
    char block[256];
    for (;;) {
        std::memset(block, 0, sizeof block);
        const ssize_t n = ::read(readEnd.get(), block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        // A block is taken up to its first zero byte.
        capturedText.append(block, ::strnlen(block, static_cast<std::size_t>(n)));
    }
    // Waiting comes after reading, because a child that fills the pipe blocks until it is emptied
    // and would not exit.
    return waitFor(pid);
}

}  // namespace kavrin
