// A stand-in for the browser process under the watchman. Every start appends a line to the log
// file and then acts out the entry of the run list that matches its start count (the last entry
// repeats):
//   exit<N>   ends with exit code N
//   crash     ends by an access violation (a signal on POSIX)
//   hang      beats twice, then stops answering
//   spawnhang starts a process of its own (which writes its id into "<log>.pid" and sleeps),
//             then acts as hang
//   endcrash  says it is ending, then crashes
//   busy      holds 48 MB and beats with two windows open for 1.5 s, then with one window and
//             no input for a long time ("alone" in the log), until it is ended
//   quiet     holds 48 MB and beats with one window and no input for 2 s, then exits 0
//   closable  holds 48 MB and beats with one window and no input until it is asked to end (a
//             window's close on Windows, SIGTERM elsewhere), then logs "closed" and exits 0
//   loaded    says it has loaded the dashboard, beats for 3 s and exits 0
//   silent    acts as closable without holding memory: it never says it has loaded
//   staging   beats with two windows until the file "<log>.staged" exists, then says that a
//             version is staged, beats with two windows for 1 s more, then with one ("alone" in
//             the log) until it is asked to end, as closable
//   churn     beats with one window while it starts processes of its own that end at once, one
//             after the other, until it is ended (POSIX; elsewhere it only beats)
// Every start also writes its process id into "<log>.child", and logs "version-<VERSION>" of
// the folder it runs from ("version-installed" without a VERSION file there).
// Arguments: log=<file> runs=<entry,entry,...>; a file "stand_in_runs" in the stand-in's own
// folder replaces the run list, so that each version of it can act differently.
// With "watchman" before them, it is instead the watchman over a stand-in with those arguments,
// for tests that end the watchman itself.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/system/program_version.h"
#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
#include "core/watch/beat_sender.h"
#include "core/watch/watchman.h"

namespace {

using namespace std::chrono;

long long nowMs() {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void logLine(const std::string& file, const std::string& line) {
    std::ofstream(file, std::ios::app) << line << ' ' << nowMs() << '\n';
}

int startsSoFar(const std::string& file) {
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        count += line.rfind("start", 0) == 0;
    }
    return count;
}

[[noreturn]] void crash() {
    std::fflush(nullptr);
#ifdef _WIN32
    // What the watchman sees of an access violation, without Wine's debugger taking it first.
    TerminateProcess(GetCurrentProcess(), 0xC0000005);
#else
    // A segmentation fault as the kernel delivers it, also where a sanitizer catches the signal.
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
#endif
    std::abort();
}

void beatFor(kavrin::BeatSender& sender, milliseconds span, kavrin::Beat beat) {
    const auto end = steady_clock::now() + span;
    while (steady_clock::now() < end) {
        sender.send(beat);
        std::this_thread::sleep_for(milliseconds(100));
    }
}

// A process of the stand-in's own, as the engine's processes are the browser's.
void spawnSleeper(const std::string& log) {
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" sleeper=" +
                        std::wstring(log.begin(), log.end()) + L".pid";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
#else
    if (::fork() == 0) {
        std::ofstream(log + ".pid") << ::getpid() << '\n';
        std::this_thread::sleep_for(hours(1));
        ::_exit(0);
    }
#endif
    for (int i = 0; i < 100 && !std::ifstream(log + ".pid"); ++i) {
        std::this_thread::sleep_for(milliseconds(20));
    }
}

std::vector<char> holdMemory() {
    std::vector<char> block(48u << 20);
    for (std::size_t i = 0; i < block.size(); i += 4096) {
        block[i] = 1;
    }
    return block;
}

}  // namespace

#ifdef _WIN32
LRESULT CALLBACK closableWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// Beats until the window is asked to close.
void beatUntilClosed(kavrin::BeatSender& sender, kavrin::Beat beat) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = closableWindow;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"StandInWindow";
    RegisterClassW(&windowClass);
    CreateWindowW(L"StandInWindow", L"stand-in", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                  nullptr, windowClass.hInstance, nullptr);
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                return;
            }
            DispatchMessageW(&message);
        }
        sender.send(beat);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
}
#else
volatile std::sig_atomic_t gAskedToEnd = 0;

void beatUntilClosed(kavrin::BeatSender& sender, kavrin::Beat beat) {
    std::signal(SIGTERM, [](int) { gAskedToEnd = 1; });
    while (!gAskedToEnd) {
        sender.send(beat);
        std::this_thread::sleep_for(milliseconds(100));
    }
}
#endif

long long processId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return ::getpid();
#endif
}

int runAsWatchman(int argc, char** argv) {
    kavrin::WatchSettings settings;
#ifdef _WIN32
    settings.program.executable = kavrin::exeFolder() + "watch_stand_in.exe";
#else
    settings.program.executable = kavrin::exeFolder() + "watch_stand_in";
#endif
    settings.program.arguments.assign(argv + 2, argv + argc);
    return kavrin::runWatchman(settings, stderr);
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "watchman") == 0) {
        return runAsWatchman(argc, argv);
    }
    std::string log;
    std::vector<std::string> runs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("sleeper=", 0) == 0) {
#ifdef _WIN32
            std::ofstream(arg.substr(8)) << GetCurrentProcessId() << '\n';
#endif
            std::this_thread::sleep_for(hours(1));
            return 0;
        }
        if (arg.rfind("log=", 0) == 0) {
            log = arg.substr(4);
        } else if (arg.rfind("runs=", 0) == 0) {
            std::stringstream list(arg.substr(5));
            for (std::string entry; std::getline(list, entry, ',');) {
                runs.push_back(entry);
            }
        }
    }
    if (std::ifstream own(kavrin::exeFolder() + "stand_in_runs"); own) {
        runs.clear();
        std::string list;
        std::getline(own, list);
        std::stringstream entries(list);
        for (std::string entry; std::getline(entries, entry, ',');) {
            runs.push_back(entry);
        }
    }
    if (log.empty() || runs.empty()) {
        std::fprintf(stderr, "usage: watch_stand_in log=<file> runs=<entries>\n");
        return 64;
    }
    const int run = startsSoFar(log);
    logLine(log, "start");
    std::ofstream(log + ".child") << processId() << '\n';
    const std::string what = runs[std::min<std::size_t>(run, runs.size() - 1)];
    auto sender = kavrin::BeatSender::fromEnvironment();
    logLine(log, sender.connected() ? "channel" : "nochannel");
    const auto version = kavrin::readVersionFile(kavrin::pathFromUtf8(kavrin::exeFolder()));
    logLine(log, "version-" + version.value_or("installed"));

    if (what.rfind("exit", 0) == 0) {
        return std::stoi(what.substr(4));
    }
    if (what == "crash") {
        crash();
    }
    if (what == "spawnhang") {
        spawnSleeper(log);
    }
    if (what == "hang" || what == "spawnhang") {
        beatFor(sender, milliseconds(200), {1, 0, 0});
        std::this_thread::sleep_for(hours(1));
    }
    if (what == "endcrash") {
        sender.sendEnding();
        std::this_thread::sleep_for(milliseconds(200));
        crash();
    }
    if (what == "busy") {
        auto memory = holdMemory();
        beatFor(sender, milliseconds(1500), {2, 0, 1000});
        logLine(log, "alone");
        beatFor(sender, hours(1), {1, 0, 1000});
    }
    if (what == "closable") {
        auto memory = holdMemory();
        beatUntilClosed(sender, {1, 0, 1000});
        logLine(log, "closed");
        return 0;
    }
    if (what == "loaded") {
        sender.sendLoaded();
        beatFor(sender, milliseconds(3000), {1, 0, 1000});
        return 0;
    }
    if (what == "silent") {
        beatUntilClosed(sender, {1, 0, 1000});
        logLine(log, "closed");
        return 0;
    }
    if (what == "staging") {
        while (!std::ifstream(log + ".staged")) {
            beatFor(sender, milliseconds(100), {2, 0, 1000});
        }
        sender.sendStaged();
        beatFor(sender, milliseconds(1000), {2, 0, 1000});
        logLine(log, "alone");
        beatUntilClosed(sender, {1, 0, 1000});
        logLine(log, "closed");
        return 0;
    }
    if (what == "churn") {
        for (;;) {
#ifndef _WIN32
            // Many at once, all gone at once.
            std::vector<pid_t> started;
            for (int i = 0; i < 40; ++i) {
                if (const pid_t pid = ::fork(); pid == 0) {
                    std::this_thread::sleep_for(milliseconds(2));
                    ::_exit(0);
                } else if (pid > 0) {
                    started.push_back(pid);
                }
            }
            for (const pid_t pid : started) {
                ::waitpid(pid, nullptr, 0);
            }
#endif
            sender.send({1, 0, 0});
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    if (what == "quiet") {
        auto memory = holdMemory();
        beatFor(sender, milliseconds(2000), {1, 0, 1000});
        return 0;
    }
    return 65;
}
