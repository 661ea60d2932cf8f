// Running work on the window thread from the bridge dispatcher and waiting for its result.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <type_traits>

namespace kavrin {

// Returns what the work returns and rethrows what it throws, on the calling thread. From another
// thread this needs a running event loop on the window thread, or the wait does not end.
template <typename Work>
auto runOnGui(Work work) -> std::invoke_result_t<Work> {
    using Result = std::invoke_result_t<Work>;
    // Queuing here and then waiting would block the very thread that has to run the work.
    if (QThread::currentThread() == qApp->thread()) {
        return work();
    }
    std::promise<Result> promise;
    auto future = promise.get_future();
    // Capturing by reference holds because the caller's stack frame stays in get() until the
    // promise is set.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    promise.set_value();
                } else {
                    promise.set_value(work());
                }
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    return future.get();
}

}  // namespace kavrin
