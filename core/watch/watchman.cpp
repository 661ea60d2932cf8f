/*
 * Keeps a child process running: starts it, follows its events, judges how each run ended, and
 * then returns an exit code or starts it again, at once or after a wait. Watch::run() is the loop.
 * In it nextProgram() picks what to start, watch() turns events and deadlines into one RunEnd, and
 * failedTrial(), finalCode() and waitAfter() decide, in that order, what follows. The memory
 * ceiling and the backoff belong to Watch, so they carry over from one run to the next. The
 * release choice may be null, and is tested before it is used.
 */
#include "core/watch/watchman.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "core/system/command_line.h"
#include "core/system/utf8_path.h"
#include "core/watch/heartbeat.h"
#include "core/watch/memory_ceiling.h"
#include "core/watch/restart_policy.h"
#include "core/watch/watched_child.h"

namespace kavrin {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr milliseconds kAskedEndWait{10000};
// How often a version's trial is judged while it runs.
constexpr milliseconds kTrialJudgedEvery{1000};

// Changes `value` only when the whole text is a number above zero: "2.5" gives 2500 ms, while "",
// "0", "-1" and "30s" leave the default as it was.
void fromEnvironment(const char* name, milliseconds& value) {
    if (const char* text = std::getenv(name)) {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (end != text && *end == '\0' && seconds > 0) {
            value = milliseconds(static_cast<long long>(seconds * 1000));
        }
    }
}

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// Rounds up, so that a message does not promise a shorter wait than the real one: 1500 ms gives 2,
// 1000 ms gives 1 and 0 stays 0.
long long wholeSeconds(milliseconds wait) {
    return (wait.count() + 999) / 1000;
}

// How one run of the child came to its end.
struct RunEnd {
    enum class Kind {
        Exited,
        Hung,
        OverCeiling,
        Switching,   // to the version waiting to be run, at a quiet moment
        RolledBack,  // the version tried failed its trial while it ran
        Stopped,
    } kind;
    // Filled in for Exited and Hung only; the other kinds leave it at its default, so it must not
    // be judged for them.
    ChildExit exit;
    bool saidEnding = false;
};

// Waits for the child's end; ends it all when it does not end within `patience`.
ChildExit awaitEnd(WatchedChild& child, milliseconds patience) {
    const auto start = Clock::now();
    bool ended = false;
    for (;;) {
        const milliseconds left = patience - since(start);
        // Once the patience is used up the rest is zero or negative, which wait() must not be
        // given; the child is then asked again with waits of 200 ms.
        const WatchEvent event = child.wait(left.count() > 0 ? left : milliseconds(200));
        if (event.kind == WatchEvent::Kind::Ended) {
            return event.exit;
        }
        if (!ended && since(start) >= patience) {
            child.endAll();
            ended = true;
        }
    }
}

class Watch {
public:
    // The settings are kept by reference and the release choice by pointer; both must outlive this
    // object.
    Watch(const WatchSettings& settings, std::FILE* messages, ReleaseChoice* releases)
        : m_settings(settings),
          m_messages(messages),
          m_releases(releases),
          m_ceiling(settings.ceilingBytes, settings.learnCeilingFor) {}

    // Each turn is one run of the child. The loop is left by an exit code that finalCode()
    // accepts, or by endAsStopRequested(), which ends the process from inside.
    int run() {
        catchStopRequests();
        for (;;) {
            const ChildProgram program = nextProgram();
            const auto started = Clock::now();
            std::string error;
            // The child is destroyed at the end of the turn, so what is left of its run is cleared
            // away before the next one starts.
            auto child = WatchedChild::start(program, error);
            std::optional<milliseconds> wait;
            if (!child) {
                // A start that failed counts as a run of no length, so the backoff sees no good
                // running in it.
                wait = m_backoff.nextWait(milliseconds(0));
                say("HXKavrin: 无法启动浏览器进程（%s），%lld 秒后重试\n", error.c_str(),
                    wholeSeconds(*wait));
            } else {
                if (m_releases) {
                    m_releases->childStarted(started);
                }
                const RunEnd end = watch(*child);
                if (end.kind == RunEnd::Kind::Stopped) {
                    endAsStopRequested();
                }
                // failedTrial() is called only when the run was not ended for a switch or a
                // rollback, so those two are not counted as crashes. None of the three cases asks
                // the backoff for a wait.
                if (end.kind == RunEnd::Kind::Switching || end.kind == RunEnd::Kind::RolledBack ||
                    failedTrial(end)) {
                    continue;  // the other version starts at once
                }
                if (auto code = finalCode(end, trying())) {
                    return *code;
                }
                wait = waitAfter(end, since(started));
            }
            // The wait can be cut short by a stop request. A wait of zero skips this, and a stop
            // is then noticed by the next run's first wait.
            if (wait->count() > 0 && waitForStopRequest(*wait)) {
                endAsStopRequested();
            }
        }
    }

private:
    template <typename... Args>
    void say(const char* format, Args... args) {
        // The arguments go to fprintf as they are, so their types must match the format, such as
        // long long for %lld. The flush brings the line out at once even when the stream is a file
        // or a pipe.
        std::fprintf(m_messages, format, args...);
        std::fflush(m_messages);
    }

    bool trying() const { return m_releases && m_releases->trying(); }

    // The program to start: the one of the settings, from the folder of the version to run.
    ChildProgram nextProgram() {
        ChildProgram program = m_settings.program;
        if (m_releases) {
            // Comes before programFolder() is asked, so that the folder is that of the version
            // chosen for this start.
            m_releases->beginPendingTrial();
            const auto name = pathFromUtf8(program.executable).filename();
            program.executable = pathToUtf8(m_releases->programFolder() / name);
        }
        return program;
    }

    // Counts a failed run against the version tried; true when that version has been left.
    bool failedTrial(const RunEnd& end) {
        if (!trying()) {
            return false;
        }
        // A run fails by hanging, or by an exit that was neither announced nor judged a chosen
        // one. Ceiling restarts do not count against the version.
        const bool failed = end.kind == RunEnd::Kind::Hung ||
                            (end.kind == RunEnd::Kind::Exited && !end.saidEnding &&
                             judgeExit(end.exit) != EndKind::Chosen);
        if (!failed) {
            return false;
        }
        const auto now = Clock::now();
        m_releases->childCrashed(now);
        // False means that the version stays on trial after this failure; the run is then handled
        // like an ordinary one, with the backoff's wait.
        return m_releases->settle(now);
    }

    // The launcher's exit code when the run's end is not to be restarted. A version on trial
    // that misses its module has failed, and is restarted like after a crash.
    static std::optional<int> finalCode(const RunEnd& end, bool trying) {
        if (end.kind != RunEnd::Kind::Exited) {
            return std::nullopt;
        }
        // Tested before the exit code is judged: a child that said it was ending and had to be
        // killed may leave a failure code, yet its ending was still chosen.
        if (end.saidEnding) {
            return kChosenEndingExitCode;  // whatever happened while it was ending
        }
        switch (judgeExit(end.exit)) {
            case EndKind::Chosen:
                return kChosenEndingExitCode;
            case EndKind::ModuleMissing:
                if (trying) {
                    // Leads to the empty result below, so the version is started again instead of
                    // ending the watchman.
                    break;
                }
                return kModuleMissingExitCode;
            case EndKind::Failure:
                break;
        }
        return std::nullopt;
    }

    // Tells why the child is started again, and returns the wait before it.
    milliseconds waitAfter(const RunEnd& end, milliseconds ranFor) {
        // A ceiling restart gets here too. It returns 0 without asking the backoff, so a planned
        // restart does not lengthen later waits.
        if (end.kind != RunEnd::Kind::Exited && end.kind != RunEnd::Kind::Hung) {
            return milliseconds(0);
        }
        const milliseconds wait = m_backoff.nextWait(ranFor);
        if (end.kind == RunEnd::Kind::Hung) {
            say("HXKavrin: 浏览器窗口 %lld 秒无响应，已结束浏览器进程，%lld 秒后重新启动\n",
                wholeSeconds(m_settings.hangLimit), wholeSeconds(wait));
        } else if (end.exit.signalled) {
            say("HXKavrin: 浏览器进程异常结束（信号 %d），%lld 秒后重新启动\n", end.exit.code,
                wholeSeconds(wait));
        } else {
            say("HXKavrin: 浏览器进程异常结束（退出码 %d），%lld 秒后重新启动\n", end.exit.code,
                wholeSeconds(wait));
        }
        return wait;
    }

    // Watches one run of the child until it ends or must be ended.
    RunEnd watch(WatchedChild& child) {
        BeatReader reader;
        std::optional<Beat> beat;
        auto lastBeat = Clock::now();
        auto nextSample = lastBeat + m_settings.sampleEvery;
        bool overCeiling = false;
        bool versionWaiting = m_releases && m_releases->versionWaiting();
        for (;;) {
            const auto now = Clock::now();
            // Counted from the last bytes received. Once the child has said it is ending, the
            // grace period takes the place of the hang limit.
            const auto limit =
                lastBeat + (reader.ending() ? m_settings.endingGrace : m_settings.hangLimit);
            auto next = std::min(limit, nextSample);
            if (trying()) {
                // With the hang limit and the next sample both 30 s away, a trial still wakes the
                // loop after 1 s.
                next = std::min(next, now + kTrialJudgedEvery);
            }
            const WatchEvent event = child.wait(
                std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(next - now)));
            switch (event.kind) {
                case WatchEvent::Kind::Ended:
                    return {RunEnd::Kind::Exited, event.exit, reader.ending()};
                case WatchEvent::Kind::StopAsked:
                    endAsked(child);
                    return {RunEnd::Kind::Stopped, {}, false};
                case WatchEvent::Kind::Beat:
                    // The bytes may not complete a beat, and then the last one is kept. They still
                    // count as a sign of life: lastBeat moves either way, and gives a new limit on
                    // the next turn.
                    if (auto fresh = reader.feed(event.bytes)) {
                        beat = fresh;
                    }
                    lastBeat = Clock::now();
                    if (reader.takeLoaded() && m_releases) {
                        m_releases->dashboardLoaded(lastBeat);
                    }
                    if (reader.takeStaged() && m_releases) {
                        // Asked again only on this signal; otherwise the answer from the start of
                        // the run is used.
                        versionWaiting = m_releases->versionWaiting();
                    }
                    break;
                case WatchEvent::Kind::TimedOut:
                    break;
            }
            if (Clock::now() >= limit) {
                child.endAll();
                const ChildExit exit = awaitEnd(child, m_settings.hangLimit);
                // A child that overran its grace period had still chosen to end, so this is an
                // exit and not a hang, and finalCode() will not restart it.
                if (reader.ending()) {
                    return {RunEnd::Kind::Exited, exit, true};
                }
                return {RunEnd::Kind::Hung, exit, false};
            }
            if (trying() && !reader.ending() && m_releases->settle(Clock::now())) {
                endAsked(child);
                return {RunEnd::Kind::RolledBack, {}, false};
            }
            if (Clock::now() >= nextSample) {
                // Counted from now and not from the missed time, so a late turn is followed by one
                // sample, not by several in a row.
                nextSample = Clock::now() + m_settings.sampleEvery;
                if (beat && !reader.ending()) {
                    // sampleMemory() stands first so that it runs even when the flag is already
                    // set. Once true, the flag holds for the rest of this run, until a quiet
                    // moment comes.
                    overCeiling = sampleMemory(child) || overCeiling;
                }
            }
            if (overCeiling && beat && !reader.ending() &&
                isQuietMoment(*beat, m_settings.quietAfter)) {
                say("HXKavrin: 内存超过上限 %llu MB，趁空闲重新启动浏览器进程\n",
                    static_cast<unsigned long long>(m_ceiling.bytes() / kMegabyte));
                m_ceiling.restarted();
                endAsked(child);
                return {RunEnd::Kind::OverCeiling, {}, false};
            }
            if (versionWaiting && beat && !reader.ending() &&
                isQuietMoment(*beat, m_settings.quietAfter)) {
                say("HXKavrin: 新版本已准备好，趁空闲重新启动浏览器进程\n");
                endAsked(child);
                return {RunEnd::Kind::Switching, {}, false};
            }
        }
    }

    // Asks the child to end, and ends it when it does not.
    static void endAsked(WatchedChild& child) {
        child.askToEnd();
        awaitEnd(child, kAskedEndWait);
    }

    // True when the program has just passed its memory ceiling.
    bool sampleMemory(WatchedChild& child) {
        const std::uint64_t bytes = child.memoryBytes();
        // The time runs from the start of the watchman, not of this child, so restarts do not set
        // it back.
        if (!m_ceiling.sample(bytes, since(m_watchStart))) {
            return false;
        }
        if (!m_toldOver) {
            say("HXKavrin: 内存 %llu MB 超过上限 %llu MB，将在空闲时重新启动浏览器进程\n",
                static_cast<unsigned long long>(bytes / kMegabyte),
                static_cast<unsigned long long>(m_ceiling.bytes() / kMegabyte));
        }
        m_toldOver = true;
        return true;
    }

    const WatchSettings& m_settings;
    std::FILE* m_messages;
    ReleaseChoice* m_releases;
    RestartBackoff m_backoff;
    MemoryCeiling m_ceiling;
    const Clock::time_point m_watchStart = Clock::now();
    bool m_toldOver = false;
};

}  // namespace

WatchSettings WatchSettings::forProgram(ChildProgram program, const CommandLine& options) {
    WatchSettings settings;
    settings.program = std::move(program);
    const long long megabytes = options.memoryLimitMegabytes;
    // Zero or less leaves the ceiling at 0, which means that it is learnt. A limit of 512 gives
    // 536870912 bytes.
    if (megabytes > 0) {
        settings.ceilingBytes = static_cast<std::uint64_t>(megabytes) * kMegabyte;
    }
    fromEnvironment("KAVRIN_WATCH_HANG_SECONDS", settings.hangLimit);
    fromEnvironment("KAVRIN_WATCH_SAMPLE_SECONDS", settings.sampleEvery);
    fromEnvironment("KAVRIN_WATCH_LEARN_SECONDS", settings.learnCeilingFor);
    fromEnvironment("KAVRIN_WATCH_QUIET_SECONDS", settings.quietAfter);
    fromEnvironment("KAVRIN_WATCH_LOAD_SECONDS", settings.loadDeadline);
    return settings;
}

int runWatchman(const WatchSettings& settings, std::FILE* messages, ReleaseChoice* releases) {
    // The Watch lives until run() returns, so the references it keeps need to be valid only during
    // this call.
    return Watch(settings, messages, releases).run();
}

}  // namespace kavrin
