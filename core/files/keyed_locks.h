// Locks by name: while one holder has a name, others who ask for the same name wait; other
// names go on at once.
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace kavrin {

class KeyedLocks {
public:
    // Holds one name until it goes.
    class Hold {
    public:
        Hold(KeyedLocks& locks, std::string key);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        KeyedLocks& m_locks;
        std::string m_key;
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::set<std::string> m_held;
};

}  // namespace kavrin
