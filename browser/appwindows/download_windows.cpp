/*
 * Joins a download to its window through a DownloadState that both sides own. begin gives the
 * caller a view for reporting progress and reading the cancel flag, and queues the delayed window
 * on the application's thread. Destroying the view marks the download as finished, so the caller
 * must keep it for as long as the download runs and no longer.
 */
#include "browser/appwindows/download_windows.h"

#include <QCoreApplication>
#include <QTimer>

#include "browser/appwindows/download_window.h"

namespace kavrin {

namespace {

// One download's side of the shared state.
class WindowedDownload : public DownloadView {
public:
    explicit WindowedDownload(std::shared_ptr<DownloadState> state) : m_state(std::move(state)) {}
    ~WindowedDownload() override { m_state->finished = true; }
    void progress(long long received, long long total) override {
        // Relaxed order is enough because the counts are just displayed; a reader may briefly pair
        // a new count with an old total.
        m_state->received.store(received, std::memory_order_relaxed);
        m_state->total.store(total, std::memory_order_relaxed);
    }
    bool cancelled() const override { return m_state->cancelled; }

private:
    std::shared_ptr<DownloadState> m_state;
};

}  // namespace

DownloadWindows::DownloadWindows(std::chrono::milliseconds delay) : m_delay(delay) {}

std::unique_ptr<DownloadView> DownloadWindows::begin(const std::string& name) {
    auto state = std::make_shared<DownloadState>();
    state->name = name;
    // Without an application object no window appears, but the returned view works as usual.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const int delay = static_cast<int>(m_delay.count());
        // The timer needs a thread with an event loop, which the caller's may lack. The delay
        // therefore starts when this queued call runs.
        QMetaObject::invokeMethod(
            app,
            [app, state, delay] {
                QTimer::singleShot(delay, app, [state] {
                    // With a delay of 1000 ms, a download that ends after 400 ms shows nothing.
                    if (!state->finished) {
                        (new DownloadWindow(state))->show();
                    }
                });
            },
            Qt::QueuedConnection);
    }
    return std::make_unique<WindowedDownload>(std::move(state));
}

DownloadWindows& downloadWindows() {
    static DownloadWindows windows;
    return windows;
}

}  // namespace kavrin
