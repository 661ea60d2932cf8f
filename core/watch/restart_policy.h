// How the watchman judges the end of the browser process, and how long it waits before it
// starts the process again.
#pragma once

#include <chrono>

namespace kavrin {

// How a child process ended.
struct ChildExit {
    bool signalled = false;  // ended by a signal (POSIX only; a crash on Windows is an exit code)
    int code = 0;            // the exit code, or the number of the signal
};

// Exit code of an ending the user chose: the main window closed, or the page ended the program.
inline constexpr int kChosenEndingExitCode = 0;
// Exit code when the browser module or the engine's libraries cannot be loaded.
inline constexpr int kModuleMissingExitCode = 3;

enum class EndKind {
    Chosen,         // not started again; the launcher ends with 0
    ModuleMissing,  // not started again; the launcher ends with 3 (the child said why)
    Failure,        // a crash, a signal or a failure code: started again
};

EndKind judgeExit(const ChildExit& exit);

// The wait before a start after a failure: 1 s, twice as long after each further failure, at
// most 60 s. A run that lasted ten minutes or more counts as good: its failure waits 1 s again.
class RestartBackoff {
public:
    static constexpr std::chrono::milliseconds kFirstWait{1000};
    static constexpr std::chrono::milliseconds kLongestWait{60000};
    static constexpr std::chrono::milliseconds kGoodRun{10 * 60 * 1000};

    // The wait after a failure of a run that lasted `ranFor`.
    std::chrono::milliseconds nextWait(std::chrono::milliseconds ranFor);

private:
    std::chrono::milliseconds m_next = kFirstWait;
};

}  // namespace kavrin
