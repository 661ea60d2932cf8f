// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include "core/system/atomic_file.h"
#include "core/system/unique_name.h"
#include "core/system/utf8_path.h"

namespace kavrin {

// Missing files and folders are sorted out by status before the read, giving nothing with `error`
// clear.
std::optional<std::string> readRegularFile(const std::filesystem::path& path,
                                           std::error_code& error) {
    error.clear();
    std::error_code statusError;
    const auto status = std::filesystem::status(path, statusError);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        return std::nullopt;
    }
    std::string bytes = readWholeFile(path, error);
    // The file can vanish between the status check and the open; that still counts as absent, not
    // as an error.
    if (error == std::errc::no_such_file_or_directory) {
        error.clear();
        return std::nullopt;
    }
    if (error) {
        return std::nullopt;
    }
    return bytes;
}

namespace {
// Must be called straight after the failing call, since a later Windows call may replace the
// thread's last error.
std::error_code lastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}
}  // namespace

// Fills a new file in the target's folder, flushes and closes it, then moves it over the target.
// Once `error` is set the later steps are skipped, except closing the handle and deleting the
// temporary file.
std::error_code writeFileAtomically(const std::filesystem::path& target, const std::string& bytes) {
    const std::filesystem::path temp =
        target.parent_path() /
        pathFromUtf8(uniqueFileName(".hxtmp-") + "-" + std::to_string(GetCurrentProcessId()));
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return lastError();
    }
    std::error_code error;
    std::size_t done = 0;
    while (done < bytes.size() && !error) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so larger contents go in pieces of at most 1 GiB; 2.5
        // GiB takes at least three writes.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
            error = lastError();
        }
        done += written;
    }
    if (!error && !FlushFileBuffers(file)) {
        error = lastError();
    }
    // The handle was opened without sharing, so it has to be closed before the file can be moved
    // or deleted.
    CloseHandle(file);
    if (!error && !MoveFileExW(temp.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = lastError();
    }
    if (error) {
        DeleteFileW(temp.c_str());
    }
    return error;
}

}  // namespace kavrin
