/*
 * Lets one Hold at a time own a key: the constructor waits until the key is absent from m_held,
 * the destructor erases it.
 */
#include "core/files/keyed_locks.h"

namespace kavrin {

KeyedLocks::Hold::Hold(KeyedLocks& locks, std::string key) : m_locks(locks), m_key(std::move(key)) {
    std::unique_lock lock(m_locks.m_mutex);
    m_locks.m_freed.wait(lock, [this] { return m_locks.m_held.count(m_key) == 0; });
    m_locks.m_held.insert(m_key);
}

KeyedLocks::Hold::~Hold() {
    {
        std::lock_guard lock(m_locks.m_mutex);
        m_locks.m_held.erase(m_key);
    }
    // Waiters for different keys share one condition variable, so all are woken; waking one might
    // pick a waiter whose key is still held.
    m_locks.m_freed.notify_all();
}

}  // namespace kavrin
