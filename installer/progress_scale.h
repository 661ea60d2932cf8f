// The installer's progress bar counts in int; sizes and positions are 64-bit byte counts.
#pragma once

#include <cstdint>

namespace kavrin::installer {

struct BarProgress {
    int maximum = 1;  // never 0, so that an empty entry shows a full bar rather than none
    int position = 0;
};

// Large sizes are scaled down by the same power of two; a position beyond the maximum leaves
// the bar at its end.
BarProgress scaleProgress(std::uint64_t maximum, std::uint64_t position);

}  // namespace kavrin::installer
