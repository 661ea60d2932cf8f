/*
 * Runs forwarded calls off the window thread and brings their replies back to it. post() fills a
 * queue under m_mutex; run() takes it whole and passes each call to route(), which runs it, starts
 * a thread for it or parks it in its window's lane. Replies collect under m_replyMutex until
 * deliverPending(), on the window thread, joins them into scripts. A finished long call only names
 * its lane in m_released; the lanes themselves are touched by the dispatcher thread alone and need
 * no lock.
 */
#include "browser/bridge/bridge_dispatcher.h"

#include <QCoreApplication>
#include <QTimer>

#include "browser/windows/kavrin_page.h"
#include "core/api/page_api.h"
#include "core/api/reply_script.h"

namespace kavrin {

namespace {

// Replies for one window are joined into scripts of about this size.
constexpr std::size_t kReplyScriptSize = 1 << 20;

// While more calls are queued or running, replies wait up to this long for those that follow,
// so that a burst of calls is answered in a few scripts instead of one script for every few
// replies. A reply after which the dispatcher is idle goes at once.
constexpr std::chrono::milliseconds kReplyGathering{1};

}  // namespace

// m_thread is the last member declared, so everything run() uses is built before the thread
// starts.
BridgeDispatcher::BridgeDispatcher(const PageApi& api) : m_api(api), m_thread([this] { run(); }) {}

BridgeDispatcher::~BridgeDispatcher() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // Long calls run on detached threads that still use this object, so m_long is waited on in
    // place of a join.
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_long == 0; });
}

void BridgeDispatcher::post(Call call) {
    bool wake;
    {
        std::lock_guard lock(m_mutex);
        // The dispatcher sleeps only on an empty queue, so a call that joins others needs no
        // wake-up of its own: the one that found the queue empty sends it.
        wake = m_calls.empty();
        m_calls.push_back(std::move(call));
    }
    if (wake) {
        m_wake.notify_one();
    }
}

void BridgeDispatcher::post(std::vector<Call> calls) {
    if (calls.empty()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        for (Call& call : calls) {
            m_calls.push_back(std::move(call));
        }
    }
    m_wake.notify_one();
}

std::size_t BridgeDispatcher::pending() const {
    std::lock_guard lock(m_mutex);
    return m_calls.size() + m_running + m_held + m_long;
}

std::optional<std::string> BridgeDispatcher::handle(const Call& call) const {
    if (!call.refusal.empty()) {
        return call.refusal;
    }
    if (PageApi::isSynchronousName(call.name)) {
        return m_api.runSynchronous(call.name, call.data);
    }
    return m_api.dispatch(call.name, call.data);
}

void BridgeDispatcher::run() {
    std::deque<Call> batch;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock,
                        [this] { return !m_calls.empty() || !m_released.empty() || m_stopping; });
            // Looked at only between batches: calls still in m_calls are dropped, while a batch
            // already taken runs to its end.
            if (m_stopping) {
                return;
            }
            batch.swap(m_calls);
            m_running = batch.size();
        }
        releaseLanes();
        while (!batch.empty()) {
            Call call = std::move(batch.front());
            batch.pop_front();
            route(std::move(call));
            releaseLanes();
        }
    }
}

void BridgeDispatcher::route(Call call) {
    const void* key = call.page.data();
    const bool callbackStyle = call.invoke.empty();
    Lane* lane = callbackStyle ? &m_lanes[key] : nullptr;
    if (lane && lane->waiting) {
        lane->held.push_back(std::move(call));
        std::lock_guard lock(m_mutex);
        --m_running;
        ++m_held;
        return;
    }
    if (call.refusal.empty() && PageApi::mayTakeLong(call.name)) {
        if (lane) {
            lane->waiting = true;
        }
        {
            // Counted before the thread starts, so that pending() and the destructor cannot miss
            // the call.
            std::lock_guard lock(m_mutex);
            --m_running;
            ++m_long;
        }
        std::thread([this, call = std::move(call)]() mutable {
            runLong(std::move(call));
        }).detach();
        return;
    }
    if (lane && lane->held.empty()) {
        m_lanes.erase(key);
    }
    std::optional<std::string> reply = handle(call);
    {
        // Counted as done before the reply goes out, so that the last reply finds the dispatcher
        // idle and deliverPending() does not hold it back.
        std::lock_guard lock(m_mutex);
        --m_running;
    }
    answer(call, std::move(reply));
}

void BridgeDispatcher::runLong(Call call) {
    std::optional<std::string> reply = handle(call);
    const void* key = call.page.data();
    const bool callbackStyle = call.invoke.empty();
    // The answer goes before the lane is released, so the replies of the calls held behind this
    // one follow its own.
    answer(call, std::move(reply));
    {
        std::lock_guard lock(m_mutex);
        --m_long;
        if (callbackStyle) {
            m_released.push_back(key);
        }
        // Under the lock: once it is released, the dispatcher may be gone.
        m_wake.notify_all();
    }
}

void BridgeDispatcher::releaseLanes() {
    std::deque<const void*> released;
    {
        std::lock_guard lock(m_mutex);
        released.swap(m_released);
    }
    for (const void* key : released) {
        auto it = m_lanes.find(key);
        if (it == m_lanes.end()) {
            continue;
        }
        // The held calls are moved out first, because route() fills the lane's queue again when
        // one of them is long: of a, L, b with L long, a runs, L starts and b is held once more.
        std::deque<Call> held;
        held.swap(it->second.held);
        it->second.waiting = false;
        {
            std::lock_guard lock(m_mutex);
            m_held -= held.size();
            m_running += held.size();
        }
        // In order; a long one among them holds back those behind it again.
        while (!held.empty()) {
            Call call = std::move(held.front());
            held.pop_front();
            route(std::move(call));
        }
        // Looked up again because route() may have erased the lane, which makes the old iterator
        // invalid.
        if (auto lane = m_lanes.find(key);
            lane != m_lanes.end() && !lane->second.waiting && lane->second.held.empty()) {
            m_lanes.erase(lane);
        }
    }
}

void BridgeDispatcher::answer(Call& call, std::optional<std::string> reply) {
    if (reply && call.reply == Reply::ToPage) {
        deliver(Answer{call.page, std::move(*reply), std::move(call.invoke),
                       std::move(call.documentKey)});
    }
}

void BridgeDispatcher::deliver(Answer answer) {
    bool first;
    {
        std::lock_guard lock(m_replyMutex);
        first = m_replies.empty();
        if (first) {
            m_firstReplyAt = std::chrono::steady_clock::now();
        }
        m_replies.push_back(std::move(answer));
    }
    // Only the reply that finds the list empty schedules a delivery; those that come before it
    // runs are taken along.
    if (first) {
        QMetaObject::invokeMethod(
            &m_delivery, [this] { deliverPending(); }, Qt::QueuedConnection);
    }
}

void BridgeDispatcher::deliverPending() {
    // Replies gather while calls are queued or running here, not while a long one runs.
    const bool busy = [this] {
        std::lock_guard lock(m_mutex);
        return m_calls.size() + m_running > 0;
    }();
    std::deque<Answer> replies;
    {
        std::lock_guard lock(m_replyMutex);
        const auto waited = std::chrono::steady_clock::now() - m_firstReplyAt;
        if (busy && waited < kReplyGathering) {
            // Rounded up so that the timer is not set short: 0.3 ms after the first reply, the
            // remaining 0.7 ms becomes 1 ms. The replies stay in the list, so deliver() schedules
            // no second delivery meanwhile.
            const auto rest =
                std::chrono::ceil<std::chrono::milliseconds>(kReplyGathering - waited);
            QTimer::singleShot(rest, Qt::PreciseTimer, &m_delivery, [this] { deliverPending(); });
            return;
        }
        replies.swap(m_replies);
    }
    // The replies that follow each other for one document are joined into one script; the
    // script hands them over only if the window's main frame still shows that document.
    const auto dashboard = m_api.dashboard().get();
    if (!dashboard) {
        return;
    }
    const std::string origin = dashboard->webOrigin();
    auto it = replies.begin();
    while (it != replies.end()) {
        ReplyBatch batch(origin, it->documentKey);
        std::size_t size = 0;
        auto end = it;
        // The size is tested before a reply is added, so replies stay whole and a script can pass
        // the limit: of three 600 KiB replies for one document, two share a script and the third
        // begins the next.
        for (; end != replies.end() && end->page == it->page &&
               end->documentKey == it->documentKey && size < kReplyScriptSize;
             ++end) {
            size += end->text.size();
            if (end->invoke.empty()) {
                batch.addCallback(end->text);
            } else {
                batch.addSettle(end->invoke.frameKey, end->invoke.number, end->text);
            }
        }
        if (it->page) {
            it->page->runJavaScript(QString::fromStdString(batch.script()));
        }
        it = end;
    }
}

}  // namespace kavrin
