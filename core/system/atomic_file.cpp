/*
 * Reads a file's raw bytes in binary mode through a stream and, when the open fails, picks the
 * error code by checking whether the path exists.
 */
#include "core/system/atomic_file.h"

#include <fstream>

namespace kavrin {

std::string readWholeFile(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::make_error_code(std::errc::io_error);
        std::error_code statusError;
        // The stream gives no reason for a failed open, so existence decides; the Windows
        // readRegularFile clears the "no such file" code and keeps the others.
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
