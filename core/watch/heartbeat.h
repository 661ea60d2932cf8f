// The beat that the browser process sends its watchman from the window thread: the proof that
// the thread still answers, with what the watchman needs to pick a quiet moment for a restart.
// One line of text per beat; the line "end" says that the program is ending by choice, "loaded"
// that the main window has loaded the dashboard since this start, and "staged" that a new
// version has been verified and waits to be run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kavrin {

struct Beat {
    int windows = 0;            // top-level windows open, the main window included
    int downloads = 0;          // downloads running
    long long idleSeconds = 0;  // since the last keyboard or mouse input
};

std::string formatBeat(const Beat& beat);
inline constexpr std::string_view kEndingLine = "end\n";
inline constexpr std::string_view kLoadedLine = "loaded\n";
inline constexpr std::string_view kStagedLine = "staged\n";

// Reads beats from a byte stream that may split lines anywhere.
class BeatReader {
public:
    // Takes received bytes; returns the last complete beat among them, if any.
    std::optional<Beat> feed(std::string_view bytes);
    // True once the "end" line has arrived.
    bool ending() const { return m_ending; }
    // True once after each "loaded" or "staged" line that arrived.
    bool takeLoaded() { return std::exchange(m_loaded, false); }
    bool takeStaged() { return std::exchange(m_staged, false); }

private:
    std::string m_pending;
    bool m_ending = false;
    bool m_loaded = false;
    bool m_staged = false;
};

}  // namespace kavrin
