/*
 * Builds names from a per-process seed and an atomic counter, so concurrent calls get different
 * numbers: with seed 123, "part" gives "part123-0", then "part123-1".
 */
#include "core/system/unique_name.h"

#include <atomic>
#include <random>

namespace kavrin {

std::string uniqueFileName(std::string_view prefix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned long long seed = [] {
        std::random_device random;
        return (static_cast<unsigned long long>(random()) << 32) ^ random();
    }();
    return std::string(prefix) + std::to_string(seed) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace kavrin
