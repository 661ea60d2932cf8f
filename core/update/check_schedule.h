// When the program asks the dashboard's server for a new version: once after the dashboard has
// loaded, then every interval (6 hours unless the command line sets it), each wait spread at
// random by up to a fifth of the interval either way, so that a fleet started together does not
// ask together.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "core/system/command_line.h"

namespace kavrin::update {

inline constexpr std::chrono::seconds kDefaultCheckInterval{6 * 60 * 60};

// The interval the command line sets ("updateInterval": a whole number of seconds above 0), or
// the default.
std::chrono::seconds checkIntervalFrom(const CommandLine& options);

class CheckSchedule {
public:
    CheckSchedule(std::chrono::seconds interval, std::uint64_t seed);

    // The wait before the next check: the interval times a factor drawn evenly from 0.8 to 1.2.
    std::chrono::milliseconds nextWait();

    std::chrono::seconds interval() const { return m_interval; }

private:
    std::chrono::seconds m_interval;
    std::mt19937_64 m_random;
};

}  // namespace kavrin::update
