/*
 * Starts the child with one end of a socket pair and turns its exit, a stop signal or bytes on the
 * socket into one event per wait. The signal handlers only set flags and write to a shared pipe,
 * which poll watches beside the socket, so a signal that comes just before poll still wakes it.
 * catchStopRequests has to run before the first wait, because it creates that pipe and installs
 * the handlers. Signals and memory sums reach beyond the child by following the parents listed in
 * /proc.
 */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/system/unique_fd.h"
#include "core/watch/beat_sender.h"
#include "core/watch/watched_child.h"

extern char** environ;

namespace kavrin {

namespace {

// The signal handlers' one way out: a byte written into a pipe that wakes the waits up.
int gWakePipe[2] = {-1, -1};
// Cleared once wait has reported the stop; gLastStopSignal keeps the number for
// endAsStopRequested.
volatile sig_atomic_t gStopSignal = 0;  // a stop request not yet reported
volatile sig_atomic_t gLastStopSignal = 0;
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe does not block: when it is full the byte is lost, but the unread ones wake poll anyway.
// errno is put back because the interrupted code may be about to read it.
void wake() {
    const int saved = errno;
    const char byte = 1;
    (void)!::write(gWakePipe[1], &byte, 1);
    errno = saved;
}

void onStopSignal(int signal) {
    gStopSignal = signal;
    gLastStopSignal = signal;
    wake();
}

void onChildSignal(int) {
    wake();
}

// Ends only because the pipe is non-blocking. The bytes carry no meaning; the flags and waitpid
// tell what happened.
void drainWakePipe() {
    char drain[64];
    while (::read(gWakePipe[0], drain, sizeof drain) > 0) {
    }
}

bool stopPending() {
    return gStopSignal != 0;
}

// A small file of /proc, read whole. A process may end while its file is read: then the read
// fails, and that is no error of the watchman's (a file stream would throw from inside its
// buffer there).
std::string readProcFile(const char* path) {
    std::string text;
    const UniqueFd file(::open(path, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return text;
    }
    char buffer[1024];
    for (ssize_t n; (n = ::read(file.get(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Parent of every process, from /proc.
std::map<pid_t, pid_t> parentsOfAll() {
    std::map<pid_t, pid_t> parents;
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return parents;
    }
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0) {
            continue;
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const std::string text = readProcFile(path);
        // The program name in parentheses may itself hold spaces and brackets, so the fields are
        // read after the last one: "12 (a) b) S 7" skips the state S and gives parent 7.
        const auto close = text.rfind(')');
        int ppid = 0;
        if (close != std::string::npos &&
            std::sscanf(text.c_str() + close + 1, " %*c %d", &ppid) == 1) {
            parents[static_cast<pid_t>(pid)] = ppid;
        }
    }
    ::closedir(proc);
    return parents;
}

// The process and all its descendants.
std::vector<pid_t> processTree(pid_t root) {
    const auto parents = parentsOfAll();
    std::vector<pid_t> tree{root};
    // The list grows while it is walked, which finds grandchildren: from 10, child 11 is added,
    // and at 11 its child 12. An index is used because push_back may move the elements.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, ppid] : parents) {
            if (ppid == tree[i]) {
                tree.push_back(pid);
            }
        }
    }
    return tree;
}

// The second number in statm counts resident pages: 2500 pages of 4096 bytes are 10,240,000 bytes.
// A process that has ended meanwhile counts as 0.
std::uint64_t residentBytes(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (std::sscanf(readProcFile(path).c_str(), "%llu %llu", &size, &resident) != 2) {
        return 0;
    }
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

class PosixChild : public WatchedChild {
public:
    PosixChild(pid_t pid, int channel) : m_pid(pid), m_channel(channel) {}
    ~PosixChild() override {
        // A killed child stays a zombie until waitpid collects it. Once reaped, its pid may be
        // given to another process, so it is left alone.
        if (!m_reaped) {
            endAll();
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

    WatchEvent wait(std::chrono::milliseconds timeout) override {
        // Looked at before sleeping, since an earlier call may have drained the wake-up byte. An
        // ending goes before bytes still unread on the channel.
        if (auto ended = reap()) {
            return *ended;
        }
        if (stopPending()) {
            gStopSignal = 0;
            return {WatchEvent::Kind::StopAsked, {}, {}};
        }
        // SIGCHLD and the stop signals wake the poll up through the pipe.
        pollfd fds[2] = {{gWakePipe[0], POLLIN, 0}, {m_channel.get(), POLLIN, 0}};
        // A closed channel is left out, or its hang-up would make each later poll return at once.
        const int n = ::poll(fds, m_channel.get() >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
        if (n > 0 && (fds[0].revents & POLLIN)) {
            drainWakePipe();
        }
        if (auto ended = reap()) {
            return *ended;
        }
        if (stopPending()) {
            gStopSignal = 0;
            return {WatchEvent::Kind::StopAsked, {}, {}};
        }
        if (n > 0 && m_channel.get() >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[4096];
            const ssize_t got = ::recv(m_channel.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                return {WatchEvent::Kind::Beat, std::string(buffer, static_cast<size_t>(got)), {}};
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                m_channel.reset();  // the child closed its end: it is ending
            }
        }
        // Also reached on an early wake-up with nothing to report, such as the channel's closing,
        // so TimedOut does not prove that the whole timeout has passed.
        return {};
    }

    void endAll() override { signalAll(SIGKILL); }
    void askToEnd() override { signalAll(SIGTERM); }

    std::uint64_t memoryBytes() const override {
        std::uint64_t total = 0;
        for (pid_t pid : processTree(m_pid)) {
            total += residentBytes(pid);
        }
        return total;
    }

private:
    // Reports the ending once; WNOHANG makes it return at once while the child still runs.
    std::optional<WatchEvent> reap() {
        if (m_reaped) {
            return std::nullopt;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
            return std::nullopt;
        }
        m_reaped = true;
        WatchEvent event{WatchEvent::Kind::Ended, {}, {}};
        if (WIFSIGNALED(status)) {
            event.exit = {true, WTERMSIG(status)};
        } else {
            event.exit = {false, WEXITSTATUS(status)};
        }
        return event;
    }

    // The child's process group, and every descendant that left it.
    void signalAll(int signal) {
        // With the child reaped, its orphans have another parent and cannot be traced from m_pid;
        // the negative pid still addresses the group.
        if (m_reaped) {
            ::kill(-m_pid, signal);  // what is left of the group
            return;
        }
        // Gathered before the first signal: once the child dies, its children get another parent
        // and the tree falls apart.
        const auto tree = processTree(m_pid);
        ::kill(-m_pid, signal);
        for (pid_t pid : tree) {
            ::kill(pid, signal);
        }
    }

    pid_t m_pid;
    UniqueFd m_channel;
    bool m_reaped = false;
};

}  // namespace

std::unique_ptr<WatchedChild> WatchedChild::start(const ChildProgram& program, std::string& error) {
    int pair[2];
    // Both ends close on exec; the child lifts that for its own end only.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    UniqueFd ours(pair[0]);
    // Closed in the watchman when start returns; held open, it would keep recv from seeing the end
    // of the stream.
    UniqueFd theirs(pair[1]);

    // Everything the child needs is built before fork: after it only async-signal-safe calls.
    std::vector<std::string> argStore{program.executable};
    argStore.insert(argStore.end(), program.arguments.begin(), program.arguments.end());
    std::vector<char*> argv;
    // argv points into argStore, which must not change from here to execve.
    for (auto& a : argStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string channelEntry =
        std::string(kWatchChannelVariable) + "=" + std::to_string(theirs.get());
    std::vector<std::string> entries = program.environment;
    entries.push_back(channelEntry);
    // An entry given replaces the watchman's own of the same name.
    const auto isReplaced = [&entries](const char* entry) {
        for (const std::string& given : entries) {
            // Counts the "=" too: "LANG=C" compares 5 characters, so LANGUAGE= is kept. An entry
            // needs its "=": without one the length is 0 and every variable matches.
            const std::size_t nameEnd = given.find('=') + 1;
            if (std::strncmp(entry, given.c_str(), nameEnd) == 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        if (!isReplaced(*e)) {
            envp.push_back(*e);
        }
    }
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const int childEnd = theirs.get();
    const char* folder = program.folder.empty() ? nullptr : program.folder.c_str();

    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // no browser outlives its watchman
        // The watchman may have died before prctl took hold, and then no death signal would come;
        // a changed parent shows it.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        for (int s : kStopSignals) {
            ::signal(s, SIG_DFL);
        }
        ::signal(SIGCHLD, SIG_DFL);
        // The signal mask survives exec, so a signal blocked in the watchman would stay blocked in
        // the browser.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::fcntl(childEnd, F_SETFD, 0);  // the channel is inherited through exec
        // A failure from here on reaches the caller as a child that ended with 127, not as null.
        if (folder && ::chdir(folder) != 0) {
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here: the child may not have run yet
    return std::make_unique<PosixChild>(pid, ours.release());
}

void catchStopRequests() {
    // Later calls do nothing. If the pipe cannot be made, no handler is installed and the signals
    // keep their former effect.
    if (gWakePipe[0] >= 0 || ::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kStopSignals) {
        ::sigaction(s, &action, nullptr);
    }
    action.sa_handler = onChildSignal;
    // A child that is merely stopped or continued then causes no wake-up.
    action.sa_flags = SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &action, nullptr);
}

bool waitForStopRequest(std::chrono::milliseconds timeout) {
    // The fixed end keeps early wake-ups, such as SIGCHLD, from prolonging the wait. The request
    // stays pending, so a following WatchedChild::wait can still report it.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!stopPending()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd fd{gWakePipe[0], POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) > 0) {
            drainWakePipe();
        }
    }
    return true;
}

void endAsStopRequested() {
    // Raising the signal with its default action shows this process's parent the true cause.
    // Should raise return, the code is the shell's form, 128 + 15 = 143 for SIGTERM.
    const int signal = gLastStopSignal != 0 ? gLastStopSignal : SIGTERM;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace kavrin
