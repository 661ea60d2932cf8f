#include "core/update/rollout.h"

#include <cstdint>

namespace kavrin::update {

namespace {

constexpr std::size_t kPositionDigits = 8;
constexpr double kPositions = 4294967296.0;  // 2^32

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<double> rolloutPosition(const std::string& hxDeviceId) {
    if (hxDeviceId.size() < kPositionDigits) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < kPositionDigits; ++i) {
        const int digit = hexValue(hxDeviceId[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return static_cast<double>(value) / kPositions;
}

bool takesRollout(const std::optional<double>& position, double rollout) {
    if (!position) {
        return rollout >= 1.0;
    }
    return *position < rollout;
}

}  // namespace kavrin::update
