/*
 * Blocks SIGINT and SIGTERM and has one thread wait for them, so the action runs as ordinary code
 * and not inside a signal handler.
 */
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "dashboard/src/stop_signal.h"

namespace kavrin::dashboard {

struct StopSignal::Waiter {
    sigset_t signals{};
    std::atomic<bool> leaving{false};
    std::thread thread;
};

StopSignal::StopSignal(std::function<void()> onStop) : m_waiter(std::make_unique<Waiter>()) {
    sigemptyset(&m_waiter->signals);
    sigaddset(&m_waiter->signals, SIGINT);
    sigaddset(&m_waiter->signals, SIGTERM);
    // Must come before the thread is created: new threads inherit the mask, and sigwait needs the
    // signals blocked.
    pthread_sigmask(SIG_BLOCK, &m_waiter->signals, nullptr);
    m_waiter->thread = std::thread([waiter = m_waiter.get(), onStop = std::move(onStop)] {
        int received = 0;
        sigwait(&waiter->signals, &received);
        if (!waiter->leaving) {
            onStop();
        }
    });
}

StopSignal::~StopSignal() {
    // Set before the wake-up signal, so that the waiter does not take it for a real stop and run
    // onStop.
    m_waiter->leaving = true;
    // Wakes the waiter when no signal came (the server ended on its own).
    pthread_kill(m_waiter->thread.native_handle(), SIGTERM);
    m_waiter->thread.join();
}

}  // namespace kavrin::dashboard
