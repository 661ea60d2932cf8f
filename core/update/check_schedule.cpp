/*
 * Reads the check interval from the command line, with the default for unusable text, and draws
 * each wait from the schedule's own generator, so the same seed and interval repeat the same
 * waits.
 */
#include "core/update/check_schedule.h"

#include <limits>

namespace kavrin::update {

namespace {

constexpr double kSpread = 0.2;  // a fifth either way
constexpr std::int64_t kMaxIntervalSeconds = 366LL * 24 * 60 * 60;

}  // namespace

std::chrono::seconds checkIntervalFrom(const CommandLine& options) {
    const std::string& text = options.updateInterval;
    // At most nine digits and nothing else, so std::stoll below can neither throw nor overflow.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return kDefaultCheckInterval;
    }
    const std::int64_t seconds = std::stoll(text);
    if (seconds <= 0 || seconds > kMaxIntervalSeconds) {
        return kDefaultCheckInterval;
    }
    return std::chrono::seconds(seconds);
}

CheckSchedule::CheckSchedule(std::chrono::seconds interval, std::uint64_t seed)
    : m_interval(interval), m_random(seed) {}

std::chrono::milliseconds CheckSchedule::nextWait() {
    std::uniform_real_distribution<double> factor(1.0 - kSpread, 1.0 + kSpread);
    // For 21600 seconds the result lies between 17,280,000 and 25,920,000 ms.
    const double ms = static_cast<double>(m_interval.count()) * 1000.0 * factor(m_random);
    return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

}  // namespace kavrin::update
