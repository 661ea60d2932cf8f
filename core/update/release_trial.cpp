/*
 * Judges one version's trial from the time points of its starts, loads and crashes. A new start
 * waits for the dashboard afresh, while the first start and the crashes carry over from run to
 * run. Judging changes nothing, so it may be repeated.
 */
#include "core/update/release_trial.h"

#include <algorithm>

namespace kavrin::update {

namespace {

// Rounds up, so 1500 ms reads as 2 and 50 ms as 1, not 0.
long long secondsOf(std::chrono::milliseconds span) {
    return (span.count() + 999) / 1000;
}

long long minutesOf(std::chrono::milliseconds span) {
    return (span.count() + 59999) / 60000;
}

}  // namespace

void ReleaseTrial::started(TrialClock::time_point at) {
    if (!m_firstStart) {
        m_firstStart = at;
    }
    m_lastStart = at;
    m_loadedSinceStart = false;
}

void ReleaseTrial::dashboardLoaded(TrialClock::time_point at) {
    // A load exactly at the deadline still counts, matching the strict > in judge; a later one is
    // ignored.
    if (m_lastStart && at >= *m_lastStart && at - *m_lastStart <= m_limits.loadDeadline) {
        m_loadedSinceStart = true;
    }
}

void ReleaseTrial::crashed(TrialClock::time_point at) {
    m_crashes.push_back(at);
}

TrialJudgement ReleaseTrial::judge(TrialClock::time_point now) const {
    const std::size_t limit = std::max<std::size_t>(m_limits.crashLimit, 1);
    // With a limit of 3, crashes at minutes 0, 6, 11 and 14 fail on the second pass: 14 - 6 = 8,
    // within 10. This relies on crashes being recorded in time order.
    for (std::size_t i = 0; i + limit <= m_crashes.size(); ++i) {
        if (m_crashes[i + limit - 1] - m_crashes[i] <= m_limits.crashWindow) {
            return {TrialVerdict::Bad, std::to_string(minutesOf(m_limits.crashWindow)) +
                                           " 分钟内崩溃了 " + std::to_string(limit) + " 次"};
        }
    }
    if (!m_lastStart) {
        return {};
    }
    if (!m_loadedSinceStart && now - *m_lastStart > m_limits.loadDeadline) {
        return {TrialVerdict::Bad, "启动后 " + std::to_string(secondsOf(m_limits.loadDeadline)) +
                                       " 秒内没有加载完看板"};
    }
    if (m_loadedSinceStart && now - *m_firstStart >= m_limits.length) {
        return {TrialVerdict::Good, {}};
    }
    return {};
}

}  // namespace kavrin::update
