// The memory ceiling of the browser program (its process and every process it started), and the
// quiet moment at which a restart for it goes unnoticed.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/watch/heartbeat.h"

namespace kavrin {

class MemoryCeiling {
public:
    // `given` bytes (0: twice the median of the samples taken during `learnFor` from the first
    // sample on).
    MemoryCeiling(std::uint64_t given, std::chrono::milliseconds learnFor);

    // Takes a sample of the program's memory, `at` the time since the watch began. Returns true
    // when the program is over the ceiling and a restart is due. After a restart is due, the
    // next one is due only once a sample has been seen below the ceiling again: a ceiling that a
    // freshly started program already passes does not restart it over and over.
    bool sample(std::uint64_t bytes, std::chrono::milliseconds at);
    // Tells that the program was restarted for the ceiling.
    void restarted() { m_armed = false; }

    // The ceiling in bytes; 0 while it is still being learnt.
    std::uint64_t bytes() const { return m_ceiling; }

private:
    std::uint64_t m_ceiling;
    std::chrono::milliseconds m_learnFor;
    std::vector<std::uint64_t> m_samples;
    std::chrono::milliseconds m_firstSample{-1};
    bool m_armed = true;
};

// True when only the main window is open, no download runs and nobody gave input for `quietFor`.
bool isQuietMoment(const Beat& beat, std::chrono::milliseconds quietFor);

}  // namespace kavrin
