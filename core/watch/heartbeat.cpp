/*
 * Writes beats as text lines and puts them together again from a stream cut anywhere. BeatReader
 * keeps the unfinished tail between calls and turns the fixed lines into flags.
 */
#include "core/watch/heartbeat.h"

#include <cstdio>
#include <cstdlib>

namespace kavrin {

namespace {

constexpr std::size_t kLongestLine = 256;

std::optional<Beat> parseBeat(const std::string& line) {
    Beat beat;
    if (std::sscanf(line.c_str(), "beat windows=%d downloads=%d idle=%lld", &beat.windows,
                    &beat.downloads, &beat.idleSeconds) != 3) {
        return std::nullopt;
    }
    return beat;
}

}  // namespace

std::string formatBeat(const Beat& beat) {
    char line[kLongestLine];
    std::snprintf(line, sizeof line, "beat windows=%d downloads=%d idle=%lld\n", beat.windows,
                  beat.downloads, beat.idleSeconds);
    return line;
}

std::optional<Beat> BeatReader::feed(std::string_view bytes) {
    m_pending.append(bytes);
    std::optional<Beat> last;
    std::size_t start = 0;
    for (std::size_t end; (end = m_pending.find('\n', start)) != std::string::npos;
         start = end + 1) {
        // Keeps the line feed, because the fixed lines are compared with theirs. After "loa", the
        // bytes "ded\nbe" set m_loaded and leave "be" pending.
        const std::string line = m_pending.substr(start, end - start + 1);
        if (line == kEndingLine) {
            m_ending = true;
        } else if (line == kLoadedLine) {
            m_loaded = true;
        } else if (line == kStagedLine) {
            m_staged = true;
        } else if (auto beat = parseBeat(line)) {
            // A later beat in the same bytes replaces an earlier one; lines of no known form are
            // skipped.
            last = beat;
        }
    }
    m_pending.erase(0, start);
    if (m_pending.size() > kLongestLine) {
        m_pending.clear();  // no line is that long: the rest is noise
    }
    return last;
}

}  // namespace kavrin
