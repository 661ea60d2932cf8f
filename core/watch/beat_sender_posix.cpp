/*
 * Takes the channel's descriptor number from the environment and sends lines over it as a socket.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/watch/beat_sender.h"

namespace kavrin {

BeatSender BeatSender::fromEnvironment() {
    const char* found = std::getenv(kWatchChannelVariable);
    if (!found) {
        return {};
    }
    const std::string value = found;  // removing the variable may free its text
    char* end = nullptr;
    const long fd = std::strtol(value.c_str(), &end, 10);
    ::unsetenv(kWatchChannelVariable);
    // Turns away trailing text ("7x") and the standard streams 0 to 2; fcntl fails for a number
    // that is not open.
    if (*end != '\0' || fd < 3 || ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) != 0) {
        return {};
    }
    return BeatSender(fd);
}

// MSG_NOSIGNAL keeps a watchman that has gone from killing this process with SIGPIPE.
void BeatSender::write(std::string_view line) {
    if (connected()) {
        (void)::send(static_cast<int>(m_channel), line.data(), line.size(),
                     MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

void BeatSender::close() {
    if (connected()) {
        ::close(static_cast<int>(m_channel));
        m_channel = kNone;
    }
}

}  // namespace kavrin
