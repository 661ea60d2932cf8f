// The browser side's dispatcher: forwarded calls are handled on one thread of its own, one at
// a time, in arrival order, each to completion; each reply is handed to the main frame of the
// calling window on the window thread.
#pragma once

#include <QPointer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace kavrin {

class KavrinPage;

class BridgeDispatcher {
public:
    // The process's dispatcher; it lives until the process ends.
    static BridgeDispatcher& instance();

    // Queues a call from a page. A refused call is answered with `refusal` and runs nothing.
    void post(KavrinPage* page, std::string name, std::string data, std::string refusal = {});

    // Calls queued or running (for tests and benchmarks).
    std::size_t pending() const;

private:
    struct Call {
        QPointer<KavrinPage> page;
        std::string name;
        std::string data;
        std::string refusal;
    };

    struct Reply {
        QPointer<KavrinPage> page;
        std::string text;
    };

    BridgeDispatcher();
    void run();
    // Replies wait in order for the window thread, which takes all that are there at once.
    void deliver(const QPointer<KavrinPage>& page, std::string reply);
    void deliverPending();

    std::mutex m_replyMutex;
    std::deque<Reply> m_replies;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Call> m_calls;
    std::size_t m_running = 0;
    std::thread m_thread;
};

}  // namespace kavrin
