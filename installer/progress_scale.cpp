/*
 * Halves both numbers until the maximum fits an int: 6 GiB needs a shift of 2, giving 1610612736,
 * and position 3 GiB becomes 805306368.
 */
#include "installer/progress_scale.h"

#include <algorithm>
#include <climits>

namespace kavrin::installer {

BarProgress scaleProgress(std::uint64_t maximum, std::uint64_t position) {
    int shift = 0;
    while ((maximum >> shift) > static_cast<std::uint64_t>(INT_MAX)) {
        ++shift;
    }
    BarProgress bar;
    bar.maximum = std::max(static_cast<int>(maximum >> shift), 1);
    bar.position = static_cast<int>(std::min(position, maximum) >> shift);
    return bar;
}

}  // namespace kavrin::installer
