/*
 * Keeps one owner per channel: a move leaves kNone in the source, so the channel is closed once.
 */
#include "core/watch/beat_sender.h"

#include <cstdlib>
#include <utility>

namespace kavrin {

// Answers true only until fromEnvironment has removed the variable.
bool startedByWatchman() {
    return std::getenv(kWatchChannelVariable) != nullptr;
}

BeatSender::~BeatSender() {
    close();
}

BeatSender::BeatSender(BeatSender&& other) noexcept
    : m_channel(std::exchange(other.m_channel, kNone)) {}

BeatSender& BeatSender::operator=(BeatSender&& other) noexcept {
    if (this != &other) {
        close();
        m_channel = std::exchange(other.m_channel, kNone);
    }
    return *this;
}

}  // namespace kavrin
