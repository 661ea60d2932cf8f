// The watchman: runs the browser process as its child and starts it again when it fails.
//
// - A crash, a signal or an exit code that means failure: started again after 1 s, then twice
//   as long after each further failure up to 60 s; ten minutes of good running reset the wait.
// - No beat from the child's window thread for the hang limit (30 s): the child is ended with
//   every process it started, and started again like after a crash.
// - Memory over the ceiling: the child is restarted at the first quiet moment.
// - A chosen ending (exit code 0, or the child said it is ending) and the missing module (exit
//   code 3) end the watchman with that code.
// - A stop asked of the watchman is passed on to the child, and the watchman then ends as asked.
// - A new version (see ReleaseChoice) is switched to at a quiet moment, and left for the version
//   before when it fails its trial.
// Every restart is told on `messages`, one line with its reason.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "core/watch/child_program.h"
#include "core/watch/release_choice.h"

namespace kavrin {

struct CommandLine;

struct WatchSettings {
    ChildProgram program;
    std::chrono::milliseconds hangLimit{30000};
    std::chrono::milliseconds sampleEvery{30000};  // memory samples
    std::chrono::milliseconds learnCeilingFor{3600000};
    std::chrono::milliseconds quietAfter{300000};   // without input, for a ceiling restart
    std::uint64_t ceilingBytes = 0;                 // 0: learnt (twice the first hour's median)
    std::chrono::milliseconds endingGrace{30000};   // after "end", until the child is ended
    std::chrono::milliseconds loadDeadline{60000};  // for a new version to load the dashboard

    // The settings for `program`: the ceiling from the command-line parameter memLimit (MB);
    // the time limits may be shortened by environment variables (KAVRIN_WATCH_HANG_SECONDS,
    // _SAMPLE_SECONDS, _LEARN_SECONDS, _QUIET_SECONDS, _LOAD_SECONDS) for tests.
    static WatchSettings forProgram(ChildProgram program, const CommandLine& options);
};

// Runs the child until it ends by choice or for a missing module; returns the exit code the
// launcher ends with. With `releases`, the child runs from the folder it chooses: the program
// file of the same name there. A version waiting to be run is switched to at the next start or
// quiet moment; while one is tried, the missing module counts as a failure too.
int runWatchman(const WatchSettings& settings, std::FILE* messages,
                ReleaseChoice* releases = nullptr);

}  // namespace kavrin
