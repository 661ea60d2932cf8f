// The browser process's end of the channel to its watchman. The watchman passes the channel
// (an inherited descriptor or handle) in an environment variable, never on the command line.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/watch/heartbeat.h"

namespace kavrin {

inline constexpr const char* kWatchChannelVariable = "KAVRIN_WATCH_CHANNEL";

// True when this process was started by the watchman as the browser process.
bool startedByWatchman();

class BeatSender {
public:
    // Takes the channel the watchman gave this process and removes the variable, so that the
    // processes this one starts do not inherit it. Without a watchman the sender sends nothing.
    static BeatSender fromEnvironment();

    BeatSender() = default;
    ~BeatSender();
    BeatSender(BeatSender&& other) noexcept;
    BeatSender& operator=(BeatSender&& other) noexcept;

    bool connected() const { return m_channel != kNone; }
    // Sends one beat. Never blocks: a beat the channel cannot take now is dropped.
    void send(const Beat& beat) { write(formatBeat(beat)); }
    // Says that the program is ending by choice.
    void sendEnding() { write(kEndingLine); }
    // Says that the main window has loaded the dashboard.
    void sendLoaded() { write(kLoadedLine); }
    // Says that a new version has been verified and waits to be run.
    void sendStaged() { write(kStagedLine); }

private:
    static constexpr std::intptr_t kNone = -1;
    explicit BeatSender(std::intptr_t channel) : m_channel(channel) {}
    void write(std::string_view line);
    void close();

    std::intptr_t m_channel = kNone;  // a descriptor, or a HANDLE on Windows
};

}  // namespace kavrin
