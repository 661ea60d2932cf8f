#include "core/system/device_identity.h"

#include <mutex>

#include "core/system/run_capture.h"
#include "core/text/ascii_case.h"
#include "core/text/md5_hex.h"
#include "core/text/text_codec.h"

namespace kavrin {

namespace {

std::mutex& queriesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::vector<DeviceQuery>>& queriesOverride() {
    static std::optional<std::vector<DeviceQuery>> queries;
    return queries;
}

std::vector<DeviceQuery> currentQueries() {
    {
        std::lock_guard lock(queriesMutex());
        if (queriesOverride()) {
            return *queriesOverride();
        }
    }
    return defaultDeviceQueries();
}

std::string runQuery(const DeviceQuery& query) {
    std::string text;
    for (const auto& command : query) {
        std::string captured;
        const int exitCode = runAndCapture(command, captured);
        if (exitCode < 0) {
            continue;  // could not be started
        }
        text = captured;
        if (exitCode == 0) {
            break;
        }
    }
    return text;
}

}  // namespace

void setDeviceQueries(std::optional<std::vector<DeviceQuery>> queries) {
    std::lock_guard lock(queriesMutex());
    queriesOverride() = std::move(queries);
}

std::string cleanDeviceText(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            clean += '_';
        } else if (c != ' ') {
            clean += c;
        }
    }
    return clean;
}

std::string deviceString() {
    const AnsiCodec codec;
    std::string text;
    for (const auto& query : currentQueries()) {
        text += codec.decode(runQuery(query));
    }
    return cleanDeviceText(text);
}

std::string lowerDigest(const std::string& text) {
    return asciiLowered(md5Hex(text));
}

}  // namespace kavrin
