// The watchman's rules, and the watchman over a real stand-in child process.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/system/system_info.h"
#include "core/watch/heartbeat.h"
#include "core/watch/memory_ceiling.h"
#include "core/watch/restart_policy.h"
#include "core/watch/watched_child.h"
#include "core/watch/watchman.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(RestartBackoff, DoublesFromOneSecondToAMinuteAndGoodRunningResetsIt) {
    RestartBackoff backoff;
    // One backoff object goes through all rows, so their order matters. The wait doubles up to a
    // cap of 60 s: 32 is followed by 60, not 64. A run of ten minutes starts again at 1 s, while
    // one of nine minutes does not.
    const std::vector<std::pair<milliseconds, long long>> cases = {
        // how long the run lasted, the wait after its failure (s)
        {seconds(0), 1},  {seconds(5), 2},  {seconds(1), 4},  {seconds(1), 8},
        {seconds(1), 16}, {seconds(1), 32}, {minutes(9), 60}, {seconds(1), 60},
        {minutes(10), 1}, {seconds(1), 2},  {minutes(30), 1},
    };
    for (const auto& [ran, wait] : cases) {
        EXPECT_EQ(backoff.nextWait(ran), seconds(wait)) << "after a run of " << ran.count();
    }
}

TEST(JudgeExit, OnlyZeroAndTheMissingModuleAreNotRestarted) {
    // The codes 0 and 3 have their special meaning only for a child that exited by itself. With
    // the signalled flag set the same numbers are failures.
    const std::vector<std::pair<ChildExit, EndKind>> cases = {
        {{false, 0}, EndKind::Chosen},    {{false, 3}, EndKind::ModuleMissing},
        {{false, 1}, EndKind::Failure},   {{false, 2}, EndKind::Failure},
        {{false, 255}, EndKind::Failure}, {{false, -1073741819}, EndKind::Failure},
        {{true, 9}, EndKind::Failure},    {{true, 11}, EndKind::Failure},
        {{true, 0}, EndKind::Failure},    {{true, 3}, EndKind::Failure},
    };
    for (const auto& [exit, kind] : cases) {
        EXPECT_EQ(judgeExit(exit), kind) << exit.signalled << " " << exit.code;
    }
}

TEST(BeatReader, ReadsBeatsSplitAnywhereAndTheEnding) {
    // The noise line between the two beats must be skipped without spoiling the beat after it.
    const std::string stream = formatBeat({1, 0, 7}) + "noise\n" + formatBeat({3, 2, 0});
    BeatReader reader;
    std::optional<Beat> last;
    for (char c : stream) {  // one byte at a time
        if (auto beat = reader.feed(std::string_view(&c, 1))) {
            // A beat is returned only by the call that completes its line, so the other calls give
            // nothing and the latest beat is kept here.
            last = beat;
        }
    }
    ASSERT_TRUE(last);
    EXPECT_EQ(last->windows, 3);
    EXPECT_EQ(last->downloads, 2);
    EXPECT_EQ(last->idleSeconds, 0);
    EXPECT_FALSE(reader.ending());
    EXPECT_FALSE(reader.feed(std::string(1000, 'x')));  // an endless line is dropped
    // The newline closes the dropped line, so the beat after it begins cleanly. It has no line end
    // of its own yet and is therefore not returned.
    EXPECT_FALSE(reader.feed("\nbeat windows=1"));
    EXPECT_FALSE(reader.ending());
    EXPECT_FALSE(reader.takeLoaded());
    // This piece ends the beat and begins the next word: the beat is returned at once, and "load"
    // stays buffered until the rest arrives.
    EXPECT_TRUE(reader.feed(" downloads=0 idle=5\nload"));
    EXPECT_FALSE(reader.takeLoaded());  // not a whole line yet
    // These words are no beats, so feed returns nothing for them. They are remembered and asked
    // for separately afterwards.
    EXPECT_FALSE(reader.feed("ed\nstaged\nend\n"));
    EXPECT_TRUE(reader.ending());
    EXPECT_TRUE(reader.takeLoaded());
    EXPECT_FALSE(reader.takeLoaded());  // told once
    EXPECT_TRUE(reader.takeStaged());
}

TEST(MemoryCeiling, TwiceTheMedianOfTheFirstHourAndOneRestartUntilBelowAgain) {
    // A ceiling of 0 means that it is learnt. Until the hour is over samples are only collected,
    // and bytes() stays 0.
    MemoryCeiling learnt(0, minutes(60));
    EXPECT_FALSE(learnt.sample(100, minutes(1)));
    EXPECT_FALSE(learnt.sample(900, minutes(20)));  // far over, but still learning
    EXPECT_FALSE(learnt.sample(120, minutes(40)));
    EXPECT_EQ(learnt.bytes(), 0u);
    // The first sample past the hour still joins the median before the ceiling is fixed. With four
    // values the upper middle one counts: 130 gives 260, while the mean of the middle two, 125,
    // would give 250.
    EXPECT_FALSE(learnt.sample(130, minutes(61)));  // median of 100, 120, 130, 900 → 2 × 130
    EXPECT_EQ(learnt.bytes(), 260u);
    EXPECT_TRUE(learnt.sample(261, minutes(62)));

    MemoryCeiling given(200, minutes(60));
    EXPECT_EQ(given.bytes(), 200u);
    // A given ceiling applies from the first sample, without learning. Exactly 200 is not over it;
    // 201 is.
    EXPECT_FALSE(given.sample(200, minutes(0)));
    EXPECT_TRUE(given.sample(201, minutes(0)));
    EXPECT_TRUE(given.sample(300, minutes(1)));  // due until restarted
    // A restart disarms the ceiling until a sample falls below it: 300 passes, 150 arms it again,
    // and 250 is then due.
    given.restarted();
    EXPECT_FALSE(given.sample(300, minutes(2)));  // the fresh program is over too: no loop
    EXPECT_FALSE(given.sample(150, minutes(3)));
    EXPECT_TRUE(given.sample(250, minutes(4)));
}

TEST(QuietMoment, OnlyTheMainWindowNoDownloadAndNoInputForTheWhile) {
    // Each beat holds windows, downloads and idle seconds. Exactly 300 s meets the five minutes
    // and 299 s does not. Having no window at all is quiet too.
    const std::vector<std::pair<Beat, bool>> cases = {
        {{1, 0, 300}, true},  {{1, 0, 299}, false}, {{2, 0, 900}, false},
        {{1, 1, 900}, false}, {{0, 0, 900}, true},
    };
    for (const auto& [beat, quiet] : cases) {
        EXPECT_EQ(isQuietMoment(beat, minutes(5)), quiet) << formatBeat(beat);
    }
}

// The watchman over the stand-in child, with its messages and the child's log.
class WatchmanRun : public ::testing::Test {
protected:
    // Runs the watchman to its end with a comma-separated list of child behaviours, one for each
    // start, then collects its messages and the child's log. Both are appended to the fixture, so
    // a test that calls this again must clear them and remove the log file first, or earlier runs
    // are counted twice.
    int run(const std::string& runs, WatchSettings settings = {}) {
        const std::string name = "watch_stand_in";
#ifdef _WIN32
        settings.program.executable = exeFolder() + name + ".exe";
#else
        settings.program.executable = exeFolder() + name;
#endif
        settings.program.arguments = {"log=" + m_dir.path().string() + "/child.log",
                                      "runs=" + runs};
        // The temporary file vanishes when it is closed, so the messages are read back before
        // fclose. The rewind is needed because writing leaves the position at the end.
        std::FILE* out = std::tmpfile();
        const int code = runWatchman(settings, out);
        std::rewind(out);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
            m_messages.append(buffer, n);
        }
        std::fclose(out);
        std::ifstream log(m_dir.path() / "child.log");
        std::string word;
        // The log is pairs of a word and a time in milliseconds. Reading stops at the first
        // incomplete pair, and a log that was never written gives no entries.
        for (long long at; log >> word >> at;) {
            m_log.emplace_back(word, at);
        }
        return code;
    }

    // A ceiling the stand-in's 48 MB pass at once, sampled often; its beats tell 1000 s without
    // input, so every moment after the second window has gone is a quiet one.
    static WatchSettings lowCeiling() {
        WatchSettings settings;
        // 20 shifted by 20 bits is 20 MB, the figure the tests look for in the messages.
        settings.ceilingBytes = 20u << 20;
        settings.sampleEvery = milliseconds(200);
        settings.quietAfter = seconds(60);
        return settings;
    }

    // The times stay in log order, so for a word written once per run the index is the number of
    // the run.
    std::vector<long long> times(const std::string& word) const {
        std::vector<long long> found;
        for (const auto& [w, at] : m_log) {
            if (w == word) {
                found.push_back(at);
            }
        }
        return found;
    }

    int countOf(const std::string& text) const {
        int n = 0;
        for (auto at = m_messages.find(text); at != std::string::npos;
             at = m_messages.find(text, at + 1)) {
            ++n;
        }
        return n;
    }

    test::TempDir m_dir;
    std::string m_messages;
    std::vector<std::pair<std::string, long long>> m_log;
};

TEST_F(WatchmanRun, CrashLoopWaitsOneTwoFourSecondsAndEndsWithTheChosenEnding) {
    // The first three runs fail and are followed by waits of 1, 2 and 4 s. The fourth exits with
    // 0, which ends the watchman and becomes its own result.
    EXPECT_EQ(run("exit1,crash,exit7,exit0"), 0);
    const auto starts = times("start");
    ASSERT_EQ(starts.size(), 4u) << m_messages;
    const long long waits[] = {1000, 2000, 4000};
    for (int i = 0; i < 3; ++i) {
        // The gap between two starts holds the run itself as well as the wait. The wait is
        // therefore a strict lower bound, and 1.5 s are allowed on top for running and starting.
        const long long gap = starts[i + 1] - starts[i];
        EXPECT_GE(gap, waits[i]) << i;
        EXPECT_LT(gap, waits[i] + 1500) << i;
    }
    EXPECT_EQ(times("channel").size(), 4u);  // every run had its channel
    EXPECT_EQ(countOf("（退出码 1），1 秒后重新启动"), 1) << m_messages;
    EXPECT_EQ(countOf("（退出码 7），4 秒后重新启动"), 1) << m_messages;
#ifdef _WIN32
    EXPECT_EQ(countOf("（退出码 -1073741819），2 秒后重新启动"), 1) << m_messages;
#else
    EXPECT_EQ(countOf("（信号 11），2 秒后重新启动"), 1) << m_messages;
#endif
}

// Whether the process `pid` still runs.
bool processRuns(long long pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) {
        return false;
    }
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so opening it
    // proves nothing and the exit code has to decide.
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
#else
    // Signal 0 sends nothing and only tests that the process exists. A child that has ended but
    // has not been waited for still counts as existing.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
#endif
}

TEST_F(WatchmanRun, AChildThatStopsBeatingIsEndedWithItsProcessesAndStartedAgain) {
    WatchSettings settings;
    // A short limit keeps the test quick; the bounds on the gap between the starts below are built
    // from it.
    settings.hangLimit = milliseconds(1500);
    EXPECT_EQ(run("spawnhang,exit0", settings), 0);
    const auto starts = times("start");
    ASSERT_EQ(starts.size(), 2u) << m_messages;
    EXPECT_EQ(times("channel").size(), 2u);
    long long sleeper = 0;
    std::ifstream(m_dir.path() / "child.log.pid") >> sleeper;
    ASSERT_GT(sleeper, 0);
    bool gone = false;
    // The sleeper may take a moment to disappear, so it is asked for up to 50 times, 100 ms apart,
    // or about 5 s.
    for (int i = 0; i < 50 && !gone; ++i) {
        gone = !processRuns(sleeper);
        std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_TRUE(gone) << "the hung child's own process outlived it";
    // The gap is at least the 1.5 s without a beat plus the first backoff wait of 1 s. A further 3
    // s are allowed for ending the processes and starting anew.
    EXPECT_GE(starts[1] - starts[0], 1500 + 1000);
    EXPECT_LT(starts[1] - starts[0], 1500 + 1000 + 3000);
    // The limit of 1500 ms is told as 2 seconds.
    EXPECT_EQ(countOf("浏览器窗口 2 秒无响应，已结束浏览器进程，1 秒后重新启动"), 1) << m_messages;
}

// A watchman of its own (the stand-in in its watchman role), ended from outside as Task Manager
// or kill -9 ends it.
class WatchmanProcess {
public:
    explicit WatchmanProcess(const std::string& log) {
        const std::string self = exeFolder() + "watch_stand_in";
        const std::vector<std::string> args = {"watchman", "log=" + log, "runs=spawnhang"};
#ifdef _WIN32
        std::wstring line = L"\"" + std::wstring(self.begin(), self.end()) + L".exe\"";
        for (const auto& arg : args) {
            line += L" \"" + std::wstring(arg.begin(), arg.end()) + L"\"";
        }
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into its command line, so it gets the string's own buffer and
        // not a constant.
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                           &pi)) {
            // Only the process handle is needed later, to end the process and wait for it, so the
            // thread handle is closed at once.
            CloseHandle(pi.hThread);
            m_process = pi.hProcess;
        }
#else
        m_pid = ::fork();
        if (m_pid == 0) {
            // execv takes pointers to non-const text and a closing null pointer. The strings they
            // point into belong to self and args, which live until the new program replaces this
            // one.
            std::vector<char*> argv = {const_cast<char*>(self.c_str())};
            for (const auto& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(self.c_str(), argv.data());
            ::_exit(127);
        }
#endif
    }
    // A failed ASSERT leaves the test early, and this still ends the watchman. After an explicit
    // kill() it does nothing, because the handle or id has been cleared.
    ~WatchmanProcess() {
        kill();
    }
    // On Linux this tells that the fork succeeded. A failed exec shows only later, as a process
    // that ends with 127.
    bool started() const {
#ifdef _WIN32
        return m_process != nullptr;
#else
        return m_pid > 0;
#endif
    }
    // Waits for the end after killing, so the caller can go on to check what became of the child.
    // On Linux waitpid also removes the ended process from the process table.
    void kill() {
#ifdef _WIN32
        if (m_process) {
            TerminateProcess(m_process, 1);
            WaitForSingleObject(m_process, 5000);
            CloseHandle(m_process);
            m_process = nullptr;
        }
#else
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            // Once the process has been waited for, the system may give its number to another one,
            // so it must not be signalled again.
            m_pid = -1;
        }
#endif
    }

private:
#ifdef _WIN32
    HANDLE m_process = nullptr;
#else
    pid_t m_pid = -1;
#endif
};

// Waits up to about 10 s for a file that another process writes. A file that is missing or still
// empty leaves the id at 0, and 0 is also the answer when the time runs out.
long long readProcessId(const std::filesystem::path& file) {
    long long pid = 0;
    for (int i = 0; i < 100 && pid == 0; ++i) {
        std::ifstream(file) >> pid;
        if (pid == 0) {
            std::this_thread::sleep_for(milliseconds(100));
        }
    }
    return pid;
}

// Ends a process that a failed test left behind.
void endProcess(long long pid) {
#ifdef _WIN32
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
#else
    ::kill(static_cast<pid_t>(pid), SIGKILL);
#endif
}

bool endsWithin(long long pid, milliseconds wait) {
    for (auto end = std::chrono::steady_clock::now() + wait;
         std::chrono::steady_clock::now() < end;) {
        if (!processRuns(pid)) {
            return true;
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    // Looks once more after the deadline, so a process that ended during the last sleep still
    // counts as ended in time.
    return !processRuns(pid);
}

TEST_F(WatchmanRun, EndingTheWatchmanEndsTheBrowserProcess) {
    const std::string log = (m_dir.path() / "child.log").string();
    WatchmanProcess watchman(log);
    ASSERT_TRUE(watchman.started());
    // Both ids are read before the kill, since a watchman ended too early might not have started
    // its child yet.
    const long long child = readProcessId(log + ".child");
    const long long own = readProcessId(log + ".pid");  // the child's own process
    ASSERT_GT(child, 0);
    ASSERT_GT(own, 0);
    ASSERT_TRUE(processRuns(child));
    watchman.kill();
    EXPECT_TRUE(endsWithin(child, milliseconds(5000)))
        << "the browser process outlived its watchman";
#ifdef _WIN32
    // Every process of the job: the engine's processes are the browser's own.
    EXPECT_TRUE(endsWithin(own, milliseconds(5000)))
        << "a process of the job outlived the watchman";
#endif
    // The engine's processes end with their browser process on Linux; the stand-in's sleeper
    // does not.
    endProcess(child);
    endProcess(own);
}

TEST_F(WatchmanRun, ProcessesEndingWhileTheyAreCountedAreNoFailure) {
    // The program's processes come and go all the time; one that ends while the watchman reads
    // about it must not end the watchman.
    ChildProgram program;
    program.executable = exeFolder() + "watch_stand_in";
#ifdef _WIN32
    program.executable += ".exe";
#endif
    program.arguments = {"log=" + (m_dir.path() / "child.log").string(), "runs=churn"};
    std::string error;
    auto child = WatchedChild::start(program, error);
    ASSERT_TRUE(child) << error;
    const auto end = std::chrono::steady_clock::now() + seconds(3);
    std::uint64_t bytes = 0;
    // Asks for the memory without a pause for 3 s, so that many readings fall on the moment a
    // process ends. Keeping the largest makes one good reading enough for the check afterwards.
    EXPECT_NO_THROW({
        while (std::chrono::steady_clock::now() < end) {
            bytes = std::max(bytes, child->memoryBytes());
        }
    });
    EXPECT_GT(bytes, 0u);
    child->endAll();
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    // Other events may come before the ending, so the loop goes on until Ended arrives. The
    // deadline turns a child that never ends into a failed test instead of a hang.
    while (child->wait(seconds(1)).kind != WatchEvent::Kind::Ended) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the child was not ended";
    }
}

TEST_F(WatchmanRun, ChosenEndingsAndTheMissingModuleAreNotRestarted) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"exit0", 0}, {"exit3", 3}, {"endcrash", 0}};
    for (const auto& [runs, code] : cases) {
        // The fixture and the log file outlive a run, so each row has to start with both empty.
        m_log.clear();
        m_messages.clear();
        std::filesystem::remove(m_dir.path() / "child.log");
        // The added exit1 is a trap: a wrong restart would run it, leaving a second start in the
        // log and a message from the watchman.
        EXPECT_EQ(run(runs + ",exit1"), code) << runs;
        EXPECT_EQ(times("start").size(), 1u) << runs;
        EXPECT_EQ(m_messages, "") << runs;
    }
}

TEST_F(WatchmanRun, OverTheCeilingRestartsOnceAtTheFirstQuietMoment) {
    // The first run is over the ceiling from early on but has a second window open, so the restart
    // has to wait until the child logs "alone".
    EXPECT_EQ(run("busy,quiet", lowCeiling()), 0);
    const auto starts = times("start");
    ASSERT_EQ(starts.size(), 2u) << m_messages;
    const auto alone = times("alone");
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_GE(starts[1], alone[0]);  // not while the second window was open
    // The 3 s cover the next sample, the ending of the old child and the start of the new one.
    EXPECT_LT(starts[1] - alone[0], 3000);
    // Many samples are over the ceiling while the window is open, but the notice is given once.
    EXPECT_EQ(countOf("超过上限 20 MB，将在空闲时重新启动浏览器进程"), 1) << m_messages;
    EXPECT_EQ(countOf("内存超过上限 20 MB，趁空闲重新启动浏览器进程"), 1) << m_messages;
}

TEST_F(WatchmanRun, AQuietRestartAsksTheBrowserToEndBeforeEndingIt) {
    EXPECT_EQ(run("closable,exit0", lowCeiling()), 0);
    EXPECT_EQ(times("start").size(), 2u) << m_messages;
    // It closed as its close box would have closed it, and was not ended by force.
    EXPECT_EQ(times("closed").size(), 1u) << m_messages;
    EXPECT_EQ(countOf("内存超过上限 20 MB，趁空闲重新启动浏览器进程"), 1) << m_messages;
}

}  // namespace
}  // namespace kavrin
