/*
 * Gets the operating system's version by running a command and cleaning its decoded output, and a
 * file's version through a per-platform reader.
 */
#include "system_info.h"

#include "run_capture.h"
#include "text_codec.h"

namespace kavrin {

namespace {

std::vector<std::string> osVersionCommand() {
#ifdef _WIN32
    return {"cmd", "/c", "ver"};
#else
    return {"uname", "-srv"};
#endif
}

// Strips every byte up to 32 from both ends, control characters included: "\t a b \n" becomes "a
// b". The unsigned cast keeps UTF-8 bytes above 127 from comparing as negative and being trimmed.
std::string trimBlanks(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

std::string cleanOSVersionText(const std::string& captured) {
    std::string text = captured;
    // Each character is replaced singly, so a "\r\n" pair becomes "__".
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == ' ') {
            c = '_';
        }
    }
    return text;
}

std::string getOSVersion() {
    std::string captured;
    if (runAndCapture(osVersionCommand(), captured) < 0) {
        return {};
    }
    return cleanOSVersionText(AnsiCodec().decode(captured));
}

std::string readFileVersion(const std::string& path);  // per platform

std::string getFileVersion(const std::string& fileName) {
    std::string path = trimBlanks(fileName);
    // A name of nothing but blanks also selects the running program.
    if (path.empty()) {
        path = exePath();
    }
    return readFileVersion(path);
}

}  // namespace kavrin
