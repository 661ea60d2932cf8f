// How a browser window gets its page back by itself: a failed main-frame load is tried again
// after 2 s, then after twice as long each time up to a minute, each wait spread a little so a
// hall of PCs does not reconnect in step; a page whose render process died is reloaded at once,
// unless it has died three times within five minutes.
#pragma once

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>

namespace kavrin {

// The waits between tries of a failing load.
class RetryBackoff {
public:
    // `random` gives numbers in [0, 1); the default draws from the system's generator.
    explicit RetryBackoff(std::function<double()> random = {});

    // The wait before the next try: 2 s, 4 s, 8 s ... 60 s, each times 0.8 to 1.2.
    std::chrono::milliseconds next();
    void reset() { m_failures = 0; }

private:
    std::function<double()> m_random;
    int m_failures = 0;
};

// Deaths of a page's render process, for telling a crash loop from a single crash.
class RenderCrashGuard {
public:
    using Clock = std::chrono::steady_clock;
    // Records a death; true while the page may be reloaded (fewer than three within five
    // minutes, this one included).
    bool allowReload(Clock::time_point now);
    // Three or more deaths within the last five minutes.
    bool looping(Clock::time_point now) const;

private:
    std::deque<Clock::time_point> m_deaths;
};

// The schedule of one window: at most one try pending, a countdown for the panel.
class PageRecovery : public QObject {
    Q_OBJECT
public:
    explicit PageRecovery(QObject* parent = nullptr);

    // A main-frame load of `url` failed: the next try is scheduled (replacing a pending one).
    void loadFailed(const QUrl& url);
    // The page loaded: nothing is pending, and the waits start again from the shortest (unless
    // the page is in a crash loop).
    void loadSucceeded();
    // A navigation started. A navigation to the address being tried is the try itself;
    // any other one (the user, the settings dialog) drops the pending try.
    void navigationStarted(const QUrl& url);
    // The page's render process died: true when the page may be reloaded now.
    bool renderProcessDied();

    // A try of this schedule is loading.
    bool trying() const { return m_trying; }
    bool pending() const { return m_retry.isActive(); }
    int secondsLeft() const;

signals:
    // Once a second while a try is pending, and when it is scheduled.
    void countdownChanged(int secondsLeft);
    // Time for the next try of `url`.
    void retryDue(const QUrl& url);

private:
    RetryBackoff m_backoff;
    RenderCrashGuard m_crashes;
    QTimer m_retry;
    QTimer m_tick;
    QUrl m_url;
    bool m_trying = false;
};

}  // namespace kavrin
