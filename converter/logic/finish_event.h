// TFinishEvent: an unnamed manual-reset event, not signalled at creation. It carries the news
// that a conversion has finished or was aborted to the waiting conversion.
#pragma once

#include <memory>

namespace mirvox {

enum class TWaitResult { Signalled, TimedOut, Failed };

class TFinishEvent {
public:
    // Raises ViewerError when the system cannot create the event.
    TFinishEvent();
    ~TFinishEvent();
    TFinishEvent(const TFinishEvent&) = delete;
    TFinishEvent& operator=(const TFinishEvent&) = delete;

    void set();
    void reset();
    TWaitResult wait(unsigned milliseconds);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace mirvox
