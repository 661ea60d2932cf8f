#include "bridge_dispatcher.h"

#include <QCoreApplication>

#include "hxapi.h"
#include "kavrin_page.h"
#include "reply_script.h"

namespace kavrin {

BridgeDispatcher& BridgeDispatcher::instance() {
    // Never destroyed: a call may still be running (a download, a command) when the program
    // ends, and the process takes the thread with it.
    static BridgeDispatcher* dispatcher = new BridgeDispatcher();
    return *dispatcher;
}

BridgeDispatcher::BridgeDispatcher() : m_thread([this] { run(); }) {
    m_thread.detach();
}

void BridgeDispatcher::post(KavrinPage* page, std::string name, std::string data,
                            std::string refusal) {
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(Call{page, std::move(name), std::move(data), std::move(refusal)});
    }
    m_wake.notify_one();
}

std::size_t BridgeDispatcher::pending() const {
    std::lock_guard lock(m_mutex);
    return m_calls.size() + m_running;
}

void BridgeDispatcher::run() {
    for (;;) {
        Call call;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_calls.empty(); });
            call = std::move(m_calls.front());
            m_calls.pop_front();
            m_running = 1;
        }
        std::optional<std::string> reply;
        if (!call.refusal.empty()) {
            reply = std::move(call.refusal);
        } else {
            reply = THXApi::dispatch(call.name, call.data);
        }
        if (reply) {
            deliver(call.page, std::move(*reply));
        }
        std::lock_guard lock(m_mutex);
        m_running = 0;
    }
}

void BridgeDispatcher::deliver(const QPointer<KavrinPage>& page, std::string reply) {
    bool first;
    {
        std::lock_guard lock(m_replyMutex);
        first = m_replies.empty();
        m_replies.push_back(Reply{page, std::move(reply)});
    }
    if (first) {
        QMetaObject::invokeMethod(
            qApp, [this] { deliverPending(); }, Qt::QueuedConnection);
    }
}

void BridgeDispatcher::deliverPending() {
    std::deque<Reply> replies;
    {
        std::lock_guard lock(m_replyMutex);
        replies.swap(m_replies);
    }
    for (const Reply& reply : replies) {
        // The reply goes to whatever page the window's main frame shows by now.
        if (reply.page) {
            reply.page->runJavaScript(QString::fromStdString(replyScript(reply.text)));
        }
    }
}

}  // namespace kavrin
