// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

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
    const unsigned long long handle = std::strtoull(value.c_str(), &end, 10);
    SetEnvironmentVariableA(kWatchChannelVariable, nullptr);
    _putenv_s(kWatchChannelVariable, "");
    if (*end != '\0' || handle == 0) {
        return {};
    }
    // Not inherited by the processes this one starts.
    SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
    // A write that the pipe cannot take at once fails instead of waiting.
    DWORD mode = PIPE_NOWAIT;
    SetNamedPipeHandleState(reinterpret_cast<HANDLE>(handle), &mode, nullptr, nullptr);
    return BeatSender(static_cast<std::intptr_t>(handle));
}

void BeatSender::write(std::string_view line) {
    if (connected()) {
        DWORD written = 0;
        (void)WriteFile(reinterpret_cast<HANDLE>(m_channel), line.data(),
                        static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

void BeatSender::close() {
    if (connected()) {
        CloseHandle(reinterpret_cast<HANDLE>(m_channel));
        m_channel = kNone;
    }
}

}  // namespace kavrin
