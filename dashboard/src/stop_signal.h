// Runs an action once when the process receives SIGINT or SIGTERM. Create it before any other
// thread starts, so that every thread leaves those signals to it.
#pragma once

#include <functional>
#include <memory>

namespace kavrin::dashboard {

class StopSignal {
public:
    explicit StopSignal(std::function<void()> onStop);
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

private:
    struct Waiter;
    std::unique_ptr<Waiter> m_waiter;
};

}  // namespace kavrin::dashboard
