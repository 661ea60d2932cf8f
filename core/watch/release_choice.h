// Which version of the program the watchman runs, and what it tells about each run, so that a
// new version is tried, kept when it runs well and left when it does not. Without one, the
// watchman always runs the program it was given.
#pragma once

#include <chrono>
#include <filesystem>

namespace kavrin {

class ReleaseChoice {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~ReleaseChoice() = default;

    // The folder whose program runs next.
    virtual std::filesystem::path programFolder() const = 0;
    // Before a start: makes a version waiting to be run the one to try. True when the folder to
    // run has changed.
    virtual bool beginPendingTrial() = 0;
    // True while a version waits to be run (the next start, or a quiet moment, switches to it).
    virtual bool versionWaiting() = 0;
    // True while a version is being tried: its failures are judged, not ended by choice.
    virtual bool trying() const = 0;

    virtual void childStarted(Clock::time_point at) = 0;
    virtual void dashboardLoaded(Clock::time_point at) = 0;
    virtual void childCrashed(Clock::time_point at) = 0;
    // Applies the trial's verdict when there is one. True when the folder to run has changed
    // (the version tried failed): the child is then started again from the version before.
    virtual bool settle(Clock::time_point now) = 0;
};

}  // namespace kavrin
