/*
 * Schedules the tries after failed loads and decides whether a dead render process gets a reload.
 * A failure starts the single-shot m_retry and the one-second m_tick; when m_retry fires, m_trying
 * marks the next navigation to m_url as the schedule's own. Success, failure or a different
 * navigation ends that state.
 */
#include "browser/windows/page_recovery.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kavrin {

namespace {
constexpr auto kFirstWait = std::chrono::milliseconds(2000);
constexpr auto kLongestWait = std::chrono::milliseconds(60000);
constexpr double kSpread = 0.2;
constexpr int kDeathsBeforeStop = 3;
constexpr auto kDeathWindow = std::chrono::minutes(5);

double systemRandom() {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}
}  // namespace

RetryBackoff::RetryBackoff(std::function<double()> random)
    : m_random(random ? std::move(random) : systemRandom) {}

std::chrono::milliseconds RetryBackoff::next() {
    auto wait = kFirstWait;
    // Ending at the limit keeps the doubling from overflowing after many failures. With five
    // failures behind it the wait grows from 2 s to 64 s and is then cut to 60 s.
    for (int i = 0; i < m_failures && wait < kLongestWait; ++i) {
        wait *= 2;
    }
    wait = std::min(wait, kLongestWait);
    ++m_failures;
    // A random value of 0 gives 0.8 and 0.5 gives 1.0, so the longest wait lies between 48 s and
    // 72 s.
    const double factor = 1.0 - kSpread + 2.0 * kSpread * m_random();
    return std::chrono::milliseconds(std::llround(static_cast<double>(wait.count()) * factor));
}

bool RenderCrashGuard::allowReload(Clock::time_point now) {
    m_deaths.push_back(now);
    while (!m_deaths.empty() && now - m_deaths.front() > kDeathWindow) {
        m_deaths.pop_front();
    }
    // The death just recorded counts, so the third within the window is the first to be refused.
    return static_cast<int>(m_deaths.size()) < kDeathsBeforeStop;
}

bool RenderCrashGuard::looping(Clock::time_point now) const {
    return std::count_if(m_deaths.begin(), m_deaths.end(), [now](Clock::time_point t) {
               return now - t <= kDeathWindow;
           }) >= kDeathsBeforeStop;
}

PageRecovery::PageRecovery(QObject* parent) : QObject(parent) {
    m_retry.setSingleShot(true);
    m_tick.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        m_tick.stop();
        // Set before the signal: a directly connected receiver may navigate at once, and
        // navigationStarted() must already know the try.
        m_trying = true;
        emit retryDue(m_url);
    });
    connect(&m_tick, &QTimer::timeout, this, [this] { emit countdownChanged(secondsLeft()); });
}

void PageRecovery::loadFailed(const QUrl& url) {
    m_trying = false;
    m_url = url;
    m_retry.start(m_backoff.next());
    m_tick.start();
    emit countdownChanged(secondsLeft());
}

void PageRecovery::loadSucceeded() {
    m_trying = false;
    m_retry.stop();
    m_tick.stop();
    // In a crash loop a page can load and die again, so a load alone does not shorten the waits.
    if (!m_crashes.looping(RenderCrashGuard::Clock::now())) {
        m_backoff.reset();
    }
}

void PageRecovery::navigationStarted(const QUrl& url) {
    if (m_trying && url == m_url) {
        return;
    }
    m_trying = false;
    m_retry.stop();
    m_tick.stop();
}

bool PageRecovery::renderProcessDied() {
    return m_crashes.allowReload(RenderCrashGuard::Clock::now());
}

int PageRecovery::secondsLeft() const {
    if (!m_retry.isActive()) {
        return 0;
    }
    // Rounds up, so 1 ms left still reads as 1 second.
    return (m_retry.remainingTime() + 999) / 1000;
}

}  // namespace kavrin
