/*
 * Builds the manual-reset event from a flag, a mutex and a condition variable: set raises the flag
 * for all waiters, and it stays up until reset.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "converter/logic/finish_event.h"

namespace mirvox {

struct FinishEvent::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
};

FinishEvent::FinishEvent() : m_impl(std::make_unique<Impl>()) {}
FinishEvent::~FinishEvent() = default;

void FinishEvent::set() {
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->signalled = true;
    }
    m_impl->changed.notify_all();
}

void FinishEvent::reset() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->signalled = false;
}

WaitResult FinishEvent::wait(unsigned milliseconds) {
    std::unique_lock lock(m_impl->mutex);
    // The flag is tested before sleeping and after waking, so an earlier set is seen at once and a
    // spurious wake-up does not count.
    const bool signalled = m_impl->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                                    [this] { return m_impl->signalled; });
    return signalled ? WaitResult::Signalled : WaitResult::TimedOut;
}

}  // namespace mirvox
