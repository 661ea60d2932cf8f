/*
 * Times the parts of a bridge call in isolation by running each as a small closure through
 * microsPerCall and printing a row for it. The thread hand-over needs a live worker, so it has its
 * own function, which times the round trip with the same helper.
 */
#include "native_breakdown.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/api/page_api.h"
#include "core/api/reply_script.h"
#include "core/origin/bridge_access.h"
#include "core/store/item_store.h"

namespace kavrin::bench {

namespace {

// A batch is timed as a whole, which spreads the cost of the two clock reads: 10000 us for a batch
// gives 2.00 us per call.
constexpr int kBatch = 5000;

// Microseconds per call of `step`, median of three batches.
double microsPerCall(const std::function<void()>& step) {
    std::vector<double> batches;
    for (int b = 0; b < 3; ++b) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) {
            step();
        }
        const std::chrono::duration<double, std::micro> elapsed =
            std::chrono::steady_clock::now() - start;
        batches.push_back(elapsed.count() / kBatch);
    }
    std::sort(batches.begin(), batches.end());
    // The middle of three sorted values, so one disturbed batch does not count: 2.1, 9.0 and 2.0
    // give 2.1.
    return batches[1];
}

// One hand-over to a waiting thread and back, as the dispatcher's queue does it.
double threadHandOverMicros() {
    std::mutex mutex;
    std::condition_variable wake;
    // Both counters are guarded by the mutex. Equal means idle; `posted` one ahead of `done` means
    // a job is pending.
    int posted = 0;
    int done = 0;
    bool stop = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // The predicate also catches a job posted before the worker first waits.
            wake.wait(lock, [&] { return stop || posted > done; });
            if (stop) {
                return;
            }
            ++done;
            wake.notify_all();
        }
    });
    const double micros = microsPerCall([&] {
        std::unique_lock lock(mutex);
        ++posted;
        wake.notify_all();
        // Waiting releases the mutex, without which the worker could not take the job.
        wake.wait(lock, [&] { return done == posted; });
    });
    {
        // Set under the lock, so the worker cannot miss the wake-up between testing `stop` and
        // going to sleep. The join must follow before the captured locals go out of scope.
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_all();
    worker.join();
    return micros;
}

void row(const char* step, double micros) {
    std::printf("  %-52s %8.2f us\n", step, micros);
}

}  // namespace

void printNativeBreakdown(const PageApi& api, const std::string& key,
                          const std::string& frameOrigin) {
    const std::string request = toJsonText(Json{{"key", key}});
    // Fetched once up front, so the conversion and script rows exclude the operation itself.
    const std::string reply = api.getItem(request);
    const QString qrequest = QString::fromStdString(request);
    // Volatile writes keep the compiler from discarding results that nothing else uses.
    volatile std::size_t sink = 0;

    std::printf("\nbrowser-side steps of one call, measured natively (per call):\n");
    row("PageApi::getItem (whole operation)",
        microsPerCall([&] { sink = sink + api.getItem(request).size(); }));
    const ItemStore& store = api.store();
    // The result is dereferenced directly, so `key` must name a stored item.
    row("  ItemStore::read (status, open, read, decode)",
        microsPerCall([&] { sink = sink + store.read(key)->size(); }));
    row("  parse request + serialise reply (JSON)", microsPerCall([&] {
            Json parsed = parseJsonOrNull(request);
            Json envelope{{"_data", parsed}, {"errcode", 0}, {"content", "x"}};
            sink = sink + toJsonText(envelope).size();
        }));
    row("isCallerAdmitted (per call)", microsPerCall([&] {
            sink = sink + isCallerAdmitted(CallerOrigins{frameOrigin, frameOrigin},
                                           api.dashboard().get());
        }));
    row("QString <-> std::string of request and reply", microsPerCall([&] {
            sink = sink + qrequest.toStdString().size() + QString::fromStdString(reply).size();
        }));
    row("replyScript of the reply",
        microsPerCall([&] { sink = sink + replyScript(reply).size(); }));
    row("thread hand-over and back (mutex + condition variable)", threadHandOverMicros());
}

}  // namespace kavrin::bench
