/*
 * Turns a device id into a fixed fraction and compares it with the share a version is offered to.
 */
#include "core/update/rollout.h"

#include <cstdint>

#include "core/text/code_points.h"

namespace kavrin::update {

namespace {

constexpr std::size_t kPositionDigits = 8;
constexpr double kPositions = 4294967296.0;  // 2^32

}  // namespace

std::optional<double> rolloutPosition(const std::string& hxDeviceId) {
    if (hxDeviceId.size() < kPositionDigits) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < kPositionDigits; ++i) {
        const int digit = hexDigitValue(hxDeviceId[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    // "80000000" gives 2147483648 / 2^32 = 0.5, and "ffffffff" stays just below 1, so a rollout of
    // 1.0 takes every position.
    return static_cast<double>(value) / kPositions;
}

bool takesRollout(const std::optional<double>& position, double rollout) {
    if (!position) {
        return rollout >= 1.0;
    }
    // Strictly below, so a rollout of 0 does not take even position 0.
    return *position < rollout;
}

}  // namespace kavrin::update
