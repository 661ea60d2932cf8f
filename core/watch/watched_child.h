// The browser process as the watchman runs it: started with the channel for its beats, in a
// process group (POSIX) or job object (Windows) of its own, so that it can be ended together
// with every process it started.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/watch/child_program.h"
#include "core/watch/restart_policy.h"

namespace kavrin {

struct WatchEvent {
    enum class Kind {
        Beat,       // bytes arrived on the channel
        Ended,      // the child has ended (and was reaped)
        StopAsked,  // the watchman itself was asked to stop (a signal, a console close)
        TimedOut,
    };
    Kind kind = Kind::TimedOut;
    std::string bytes;  // Beat
    ChildExit exit;     // Ended
};

class WatchedChild {
public:
    // Starts `program`; null, with `error` set, when it cannot be started.
    static std::unique_ptr<WatchedChild> start(const ChildProgram& program, std::string& error);
    virtual ~WatchedChild() = default;

    // Waits for the next event, at most `timeout`.
    virtual WatchEvent wait(std::chrono::milliseconds timeout) = 0;
    // Ends the child and every process it started, at once (a hung child included).
    virtual void endAll() = 0;
    // Asks the child and its processes to end (a stop asked of the watchman, passed on).
    virtual void askToEnd() = 0;
    // The resident memory of the child and every process it started, in bytes.
    virtual std::uint64_t memoryBytes() const = 0;
};

// From now on, stop requests to this process are caught and reported as StopAsked events.
void catchStopRequests();
// Waits up to `timeout` for a stop request; true when one came.
bool waitForStopRequest(std::chrono::milliseconds timeout);
// Ends this process as the caught stop request would have ended it.
[[noreturn]] void endAsStopRequested();

}  // namespace kavrin
