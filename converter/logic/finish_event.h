// FinishEvent: an unnamed manual-reset event, not signalled at creation. It carries the news
// that a conversion has finished or was aborted to the waiting conversion.
#pragma once

#include <memory>

namespace mirvox {

enum class WaitResult { Signalled, TimedOut, Failed };

class FinishEvent {
public:
    // Raises ViewerError when the system cannot create the event.
    FinishEvent();
    ~FinishEvent();
    FinishEvent(const FinishEvent&) = delete;
    FinishEvent& operator=(const FinishEvent&) = delete;

    void set();
    void reset();
    WaitResult wait(unsigned milliseconds);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace mirvox
