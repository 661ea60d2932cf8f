/*
 * Turns the installer's settings text into a host and a port and back. The parser cuts the text
 * into views of its lines, then copies the first two out trimmed; the writer ends each value with
 * CR LF. A written pair parses back unchanged as long as neither value holds a line break or has
 * blanks or control characters at its ends.
 */
#include "installer/server_defaults.h"

#include <vector>

namespace kavrin::installer {

namespace {

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over CR LF as one break: in "a\r\nb" the break is at 1 and the next line starts at
        // 3. A step of 1 would add an empty line and move the port from the second line to the
        // third.
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::string trimmed(std::string_view text) {
    // The cast matters where char is signed: bytes of UTF-8 text above 0x7F would be negative
    // there and count as blank.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

}  // namespace

ServerDefaults parseServerDefaults(std::string_view text) {
    const auto lines = splitLines(text);
    ServerDefaults defaults;
    if (!lines.empty()) {
        defaults.host = trimmed(lines[0]);
    }
    if (lines.size() >= 2) {
        defaults.port = trimmed(lines[1]);
    }
    return defaults;
}

std::string serverDefaultsText(const std::string& host, const std::string& port) {
    return host + "\r\n" + port + "\r\n";
}

}  // namespace kavrin::installer
