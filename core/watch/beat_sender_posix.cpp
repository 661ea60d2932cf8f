#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/watch/beat_sender.h"

namespace kavrin {

BeatSender BeatSender::fromEnvironment() {
    const char* value = std::getenv(kWatchChannelVariable);
    if (!value) {
        return {};
    }
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    ::unsetenv(kWatchChannelVariable);
    if (*end != '\0' || fd < 3 || ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) != 0) {
        return {};
    }
    return BeatSender(fd);
}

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
