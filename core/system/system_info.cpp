/*
 * Finds the data folder and obtains version texts, leaving the platform-specific work to functions
 * defined per platform. The system version comes from a child process whose output is decoded and
 * then cleaned.
 */
#include "core/system/system_info.h"

#include <filesystem>

#include "core/system/run_capture.h"
#include "core/system/utf8_path.h"
#include "core/text/text_codec.h"
#include "core/text/text_trim.h"

namespace kavrin {

namespace {

std::vector<std::string> osVersionCommand() {
#ifdef _WIN32
    return {"cmd", "/c", "ver"};
#else
    return {"uname", "-srv"};
#endif
}

}  // namespace

std::string cleanOSVersionText(const std::string& captured) {
    std::string text = captured;
    // Characters are replaced one for one, so "a b\r\n" becomes "a_b__".
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == ' ') {
            c = '_';
        }
    }
    return text;
}

std::string getOSVersion() {
    std::string captured;
    // Only a negative result counts as failure; the output is used even when the command exits
    // with a positive code.
    if (runAndCapture(osVersionCommand(), captured) < 0) {
        return {};
    }
    return cleanOSVersionText(AnsiCodec().decode(captured));
}

std::string readFileVersion(const std::string& path);  // per platform

std::string dataFolder() {
    std::string folder = environmentText(kInstallationVariable);
    std::error_code error;
    // The error_code overload keeps a failed lookup from throwing; such a folder falls back to
    // exeFolder().
    if (folder.empty() || !std::filesystem::is_directory(pathFromUtf8(folder), error)) {
        return exeFolder();
    }
    if (folder.back() != '/' && folder.back() != kPathSeparator) {
        folder += kPathSeparator;
    }
    return folder;
}

std::string getFileVersion(const std::string& fileName) {
    std::string path = trimControl(fileName);
    if (path.empty()) {
        path = exePath();
    }
    return readFileVersion(path);
}

}  // namespace kavrin
