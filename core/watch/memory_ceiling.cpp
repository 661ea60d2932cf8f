/*
 * Learns a ceiling from the first samples when none is given, then compares each sample with it.
 */
#include "core/watch/memory_ceiling.h"

#include <algorithm>

namespace kavrin {

MemoryCeiling::MemoryCeiling(std::uint64_t given, std::chrono::milliseconds learnFor)
    : m_ceiling(given), m_learnFor(learnFor) {}

bool MemoryCeiling::sample(std::uint64_t bytes, std::chrono::milliseconds at) {
    if (m_ceiling == 0) {
        if (m_firstSample.count() < 0) {
            m_firstSample = at;
        }
        m_samples.push_back(bytes);
        if (at - m_firstSample < m_learnFor) {
            return false;
        }
        // Samples of 300, 100 and 200 MB give 2 * 200 = 400 MB; an even count takes the upper
        // middle.
        auto middle = m_samples.begin() + static_cast<std::ptrdiff_t>(m_samples.size() / 2);
        std::nth_element(m_samples.begin(), middle, m_samples.end());
        m_ceiling = 2 * *middle;
        m_samples = {};
    }
    if (bytes <= m_ceiling) {
        m_armed = true;
        return false;
    }
    // Stays true on further samples above the ceiling until restarted() is called.
    return m_armed;
}

bool isQuietMoment(const Beat& beat, std::chrono::milliseconds quietFor) {
    return beat.windows <= 1 && beat.downloads == 0 &&
           std::chrono::seconds(beat.idleSeconds) >= quietFor;
}

}  // namespace kavrin
