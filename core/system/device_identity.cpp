/*
 * Builds one text from the output of several commands and offers a lower-case digest for texts.
 * Each query's output is decoded on its own, the results are joined in query order without a
 * separator, and the clean-up runs once over the whole.
 */
#include "core/system/device_identity.h"

#include "core/system/run_capture.h"
#include "core/text/ascii_case.h"
#include "core/text/md5_hex.h"
#include "core/text/text_codec.h"

namespace kavrin {

namespace {

std::string runQuery(const DeviceQuery& query) {
    std::string text;
    for (const auto& command : query) {
        std::string captured;
        const int exitCode = runAndCapture(command, captured);
        if (exitCode < 0) {
            // A negative code leaves `text` with the output of an earlier command that did start.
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

DeviceIdentity::DeviceIdentity(std::vector<DeviceQuery> queries) : m_queries(std::move(queries)) {}

// For example, "ID\r\nA B\r\n" becomes "ID__AB__": CR and LF each give their own underscore.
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

std::string DeviceIdentity::deviceString() const {
    const AnsiCodec codec;
    std::string text;
    for (const auto& query : m_queries) {
        text += codec.decode(runQuery(query));
    }
    return cleanDeviceText(text);
}

std::string lowerDigest(const std::string& text) {
    return asciiLowered(md5Hex(text));
}

}  // namespace kavrin
