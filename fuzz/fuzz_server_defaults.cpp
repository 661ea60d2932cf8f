// parseServerDefaults on arbitrary settings texts: the values are trimmed, hold no line break,
// match a plain line split, and the text written for them reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "installer/server_defaults.h"

using namespace kavrin::installer;

namespace {

// CR, LF and CR LF each end a line, and text after the last break counts as a line only if it
// holds a character. So "a\r\nb" gives "a" and "b", "a\n" gives just "a", "\n" gives one empty
// line and an empty text gives none.
std::vector<std::string> referenceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            open = false;
            // Skips the LF of a CR LF pair; otherwise "h\r\n80" would yield an empty second line,
            // and the port would be compared with that instead of "80".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            current += c;
            open = true;
        }
    }
    if (open) {
        lines.push_back(current);
    }
    return lines;
}

std::string trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // The cast keeps bytes from 0x80 up, as in UTF-8 text: where char is signed they are negative
    // and would be trimmed as blanks.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ServerDefaults got = parseServerDefaults(text);
    const auto lines = referenceLines(text);
    // A line that is absent must read as an empty value, not as an error.
    FUZZ_CHECK(got.host == (lines.empty() ? std::string() : trim(lines[0])));
    FUZZ_CHECK(got.port == (lines.size() < 2 ? std::string() : trim(lines[1])));
    for (const std::string* value : {&got.host, &got.port}) {
        FUZZ_CHECK(value->find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(value->empty() || static_cast<unsigned char>(value->front()) > ' ');
        FUZZ_CHECK(value->empty() || static_cast<unsigned char>(value->back()) > ' ');
    }
    // Holds because the values are already trimmed and free of line breaks.
    const ServerDefaults again = parseServerDefaults(serverDefaultsText(got.host, got.port));
    FUZZ_CHECK(again.host == got.host);
    FUZZ_CHECK(again.port == got.port);
    return 0;
}
