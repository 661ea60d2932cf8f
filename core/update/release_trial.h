// Trying a new version under watch: it must load the dashboard within 60 s of each start and
// must not crash three times within ten minutes; otherwise the program goes back to the version
// before. The rule is plain logic over the events the watchman sees.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kavrin::update {

using TrialClock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kLoadDeadline{60};
inline constexpr std::chrono::minutes kCrashWindow{10};
inline constexpr std::size_t kCrashLimit = 3;
// How long a version is watched before it is kept.
inline constexpr std::chrono::minutes kTrialLength{10};

// The limits above; tests shorten them.
struct TrialLimits {
    std::chrono::milliseconds loadDeadline = kLoadDeadline;
    std::chrono::milliseconds crashWindow = kCrashWindow;
    std::size_t crashLimit = kCrashLimit;
    std::chrono::milliseconds length = kTrialLength;
};

enum class TrialVerdict { Undecided, Good, Bad };

struct TrialJudgement {
    TrialVerdict verdict = TrialVerdict::Undecided;
    std::string reason;  // why it is bad
};

// The events of one version's trial.
class ReleaseTrial {
public:
    explicit ReleaseTrial(TrialLimits limits = {}) : m_limits(limits) {}

    void started(TrialClock::time_point at);
    void dashboardLoaded(TrialClock::time_point at);
    void crashed(TrialClock::time_point at);

    // Bad when three crashes came within ten minutes, or when the latest start has not loaded
    // the dashboard within 60 s; good once ten minutes have passed since the first start and the
    // latest start has loaded the dashboard; undecided before.
    TrialJudgement judge(TrialClock::time_point now) const;

private:
    TrialLimits m_limits;
    std::optional<TrialClock::time_point> m_firstStart;
    std::optional<TrialClock::time_point> m_lastStart;
    bool m_loadedSinceStart = false;
    std::vector<TrialClock::time_point> m_crashes;
};

}  // namespace kavrin::update
