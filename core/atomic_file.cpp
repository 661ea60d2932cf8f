/*
 * Converts between UTF-8 strings and filesystem paths and reads a file's bytes whole.
 */
#include "atomic_file.h"

#include <fstream>

namespace kavrin {

// The char8_t string makes the path constructor take the bytes as UTF-8 rather than in the
// platform's narrow encoding.
std::filesystem::path pathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// An empty file also gives an empty string, so only `error` tells it from a failed read.
std::string readWholeFile(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::make_error_code(std::errc::io_error);
        std::error_code statusError;
        if (!std::filesystem::exists(path, statusError)) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        } else {
            error = std::make_error_code(std::errc::permission_denied);
        }
        return {};
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = std::make_error_code(std::errc::io_error);
        return {};
    }
    return bytes;
}

}  // namespace kavrin
