// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <vector>

#include "core/files/durable_copy.h"

namespace kavrin {

namespace {

// Owns a file handle.
class File {
public:
    explicit File(HANDLE handle) : m_handle(handle) {}
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    // Can be called more than once: after the first call the handle is invalid, so the destructor
    // does nothing more and reports no second failure. The explicit call exists because a
    // destructor could not return the result.
    bool close() {
        const bool closed = !isOpen() || CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

// Must directly follow the failing call, since later API calls may overwrite the code. The values
// are Windows codes in the system category, so they compare with ERROR_ constants.
std::error_code lastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::error_code copyOpen(const std::filesystem::path& from, const std::filesystem::path& to,
                         bool flush) {
    // Leaving out FILE_SHARE_WRITE makes the open fail while another handle can write to the
    // source, and blocks new writers during the copy.
    File in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.isOpen()) {
        return lastError();
    }
    // CREATE_NEW refuses an existing target, and the share mode 0 keeps others out until the copy
    // is closed.
    File out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
    if (!out.isOpen()) {
        return lastError();
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
            return lastError();
        }
        // A successful read of 0 bytes marks the end of the file.
        if (read == 0) {
            break;
        }
        for (DWORD done = 0; done < read;) {
            DWORD written = 0;
            if (!WriteFile(out.get(), buffer.data() + done, read - done, &written, nullptr)) {
                return lastError();
            }
            done += written;
        }
    }
    // The order matters: the flush needs the handle still open, and the close is checked before
    // the copy counts as done. A quick copy skips the flush alone.
    if ((flush && !FlushFileBuffers(out.get())) || !out.close()) {
        return lastError();
    }
    return {};
}

std::error_code copyWith(const std::filesystem::path& from, const std::filesystem::path& to,
                         bool flush) {
    // By the time copyOpen returns, its File objects have closed both handles. The deletion below
    // needs that, because the target was opened without sharing.
    const std::error_code error = copyOpen(from, to, flush);
    if (error && error.value() != ERROR_FILE_EXISTS) {
        DeleteFileW(to.c_str());
    }
    return error;
}

}  // namespace

std::error_code copyFileDurably(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    return copyWith(from, to, true);
}

std::error_code copyFileQuickly(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    return copyWith(from, to, false);
}

std::error_code flushFile(const std::filesystem::path& file) {
    // FlushFileBuffers needs a handle with write access, although nothing is written here. The
    // wide sharing flags let the open succeed beside other handles that are in use.
    File handle(CreateFileW(file.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.isOpen()) {
        return lastError();
    }
    return FlushFileBuffers(handle.get()) ? std::error_code() : lastError();
}

std::error_code flushFolder(const std::filesystem::path&) {
    return {};  // NTFS journals its names in order
}

}  // namespace kavrin
