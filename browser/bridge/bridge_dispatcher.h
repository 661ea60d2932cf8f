// The browser side's dispatcher: forwarded calls are handled on one thread of its own, one at
// a time, in arrival order, each to completion. Operations that may take long (a download, an
// external command, a modal box) run on a thread of their own instead, so that they hold back
// only the later callback-style calls of their own window: those wait, in order, until it has
// answered, while other windows' calls and `invoke` calls go on. Calls are handed over and taken
// in batches; replies wait in order for the window thread, which hands all replies for one
// document to its window's main frame in one script: to `$hxapi.currCallBack`, or for calls made
// through `hxapi.invoke`, to the calling frame's settle function with their call numbers. The
// script delivers nothing to a document of another origin, or to another document than the one
// that made the calls. While more calls are queued or running, the window thread gathers replies
// for up to a millisecond before it hands them on.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavrin {

class KavrinPage;
class PageApi;

// What marks a call made through `hxapi.invoke`: its number and its frame's key. Empty for a call
// whose reply goes to `$hxapi.currCallBack`.
struct InvokeTag {
    std::uint64_t number = 0;  // from 1
    std::string frameKey;
    bool empty() const { return number == 0; }
};

class BridgeDispatcher {
public:
    enum class Reply { ToPage, None };

    struct Call {
        QPointer<KavrinPage> page;
        std::string name;
        std::string data;
        // A call that cannot run is answered with this and runs nothing.
        std::string refusal;
        Reply reply = Reply::ToPage;
        InvokeTag invoke;
        std::string documentKey;  // the window's document that made the call
    };

    // Starts the thread that runs the calls on `api`, which must outlive the dispatcher.
    explicit BridgeDispatcher(const PageApi& api);
    // Drops the calls still queued or held back, waits for the one running and for the long
    // ones, and drops the replies not yet delivered. Window thread. The program never gets
    // here: a call may still be running (a download, a command) when it ends, and the process
    // takes the threads with it.
    ~BridgeDispatcher();
    BridgeDispatcher(const BridgeDispatcher&) = delete;
    BridgeDispatcher& operator=(const BridgeDispatcher&) = delete;

    // Queues a call from a page.
    void post(Call call);
    // Queues calls in this order, behind those already queued.
    void post(std::vector<Call> calls);

    // Calls queued, held back or running (for tests and benchmarks).
    std::size_t pending() const;

private:
    struct Answer {
        QPointer<KavrinPage> page;
        std::string text;
        InvokeTag invoke;
        std::string documentKey;
    };

    // What a window's callback-style calls wait for: a long call of the window that is still
    // running, and the calls behind it, in order.
    struct Lane {
        bool waiting = false;
        std::deque<Call> held;
    };

    void run();
    // Runs a call now, hands it to a thread of its own, or holds it back behind its window's
    // long call. Dispatcher thread only.
    void route(Call call);
    void runLong(Call call);
    void finishLong(const void* lane);
    // Lets the calls that waited for their window's long call go, in order.
    void releaseLanes();
    void answer(Call& call, std::optional<std::string> reply);
    std::optional<std::string> handle(const Call& call) const;
    void deliver(Answer answer);
    void deliverPending();

    const PageApi& m_api;

    std::mutex m_replyMutex;
    std::deque<Answer> m_replies;
    std::chrono::steady_clock::time_point m_firstReplyAt;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Call> m_calls;
    std::size_t m_running = 0;
    std::size_t m_held = 0;
    std::size_t m_long = 0;               // long calls running on threads of their own
    std::deque<const void*> m_released;   // lanes whose long call has answered
    std::map<const void*, Lane> m_lanes;  // dispatcher thread only
    bool m_stopping = false;
    // Deliveries waiting for the window thread; they end with this object.
    QObject m_delivery;
    std::thread m_thread;
};

}  // namespace kavrin
