#include <chrono>
#include <condition_variable>
#include <mutex>

#include "converter/logic/finish_event.h"

namespace mirvox {

struct TFinishEvent::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
};

TFinishEvent::TFinishEvent() : m_impl(std::make_unique<Impl>()) {}
TFinishEvent::~TFinishEvent() = default;

void TFinishEvent::set() {
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->signalled = true;
    }
    m_impl->changed.notify_all();
}

void TFinishEvent::reset() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->signalled = false;
}

TWaitResult TFinishEvent::wait(unsigned milliseconds) {
    std::unique_lock lock(m_impl->mutex);
    const bool signalled = m_impl->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                                    [this] { return m_impl->signalled; });
    return signalled ? TWaitResult::Signalled : TWaitResult::TimedOut;
}

}  // namespace mirvox
