#include "core/update/release_trial.h"

namespace kavrin::update {

void ReleaseTrial::started(TrialClock::time_point at) {
    if (!m_firstStart) {
        m_firstStart = at;
    }
    m_lastStart = at;
    m_loadedSinceStart = false;
}

void ReleaseTrial::dashboardLoaded(TrialClock::time_point at) {
    if (m_lastStart && at >= *m_lastStart && at - *m_lastStart <= kLoadDeadline) {
        m_loadedSinceStart = true;
    }
}

void ReleaseTrial::crashed(TrialClock::time_point at) {
    m_crashes.push_back(at);
}

TrialJudgement ReleaseTrial::judge(TrialClock::time_point now) const {
    for (std::size_t i = 0; i + kCrashLimit <= m_crashes.size(); ++i) {
        if (m_crashes[i + kCrashLimit - 1] - m_crashes[i] <= kCrashWindow) {
            return {TrialVerdict::Bad, "十分钟内崩溃了 " + std::to_string(kCrashLimit) + " 次"};
        }
    }
    if (!m_lastStart) {
        return {};
    }
    if (!m_loadedSinceStart && now - *m_lastStart > kLoadDeadline) {
        return {TrialVerdict::Bad,
                "启动后 " + std::to_string(kLoadDeadline.count()) + " 秒内没有加载完看板"};
    }
    if (m_loadedSinceStart && now - *m_firstStart >= kTrialLength) {
        return {TrialVerdict::Good, {}};
    }
    return {};
}

}  // namespace kavrin::update
