/*
 * Reads and replaces whole files through POSIX descriptors. Reading checks the type on the
 * descriptor it has opened, then reads until end of file. Writing goes to a temporary file first,
 * and only a fully written, flushed and closed file is renamed over the target; the first error
 * stops the sequence and is the one returned.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/system/atomic_file.h"
#include "core/system/unique_name.h"

namespace kavrin {

std::optional<std::string> readRegularFile(const std::filesystem::path& path,
                                           std::error_code& error) {
    error.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Nothing at the path, or a parent that is not a folder, counts as absent, so `error`
        // stays clear; other open failures are reported.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        error = {errno, std::generic_category()};
        return std::nullopt;
    }
    struct stat info {};
    std::string bytes;
    if (::fstat(fd, &info) != 0) {
        error = {errno, std::generic_category()};
    } else if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    } else {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        // The size from fstat is only a first guess; a read of 0 ends the loop. For a 10-byte file
        // the first read fills the buffer, it grows to 4106, the next read gives 0 and the text is
        // cut back to 10.
        for (;;) {
            if (done == bytes.size()) {
                bytes.resize(bytes.size() + 4096);  // the file may have grown
            }
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error = {errno, std::generic_category()};
                break;
            }
            if (n == 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    if (error) {
        return std::nullopt;
    }
    return bytes;
}

std::error_code writeFileAtomically(const std::filesystem::path& target, const std::string& bytes) {
    // The temporary file must lie in the target's folder, because rename cannot move a file to
    // another file system.
    const std::filesystem::path temp =
        target.parent_path() / (uniqueFileName(".hxtmp-") + "-" + std::to_string(::getpid()));
    // O_EXCL makes the open fail if the name is taken, and returning here leaves that other file
    // alone.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    std::error_code error;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so `done` moves on by what was accepted.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = {errno, std::generic_category()};
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The flush comes before the rename, so that the target's name is not given to bytes that have
    // not yet been flushed.
    if (!error && ::fsync(fd) != 0) {
        error = {errno, std::generic_category()};
    }
    if (::close(fd) != 0 && !error) {
        error = {errno, std::generic_category()};
    }
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = {errno, std::generic_category()};
    }
    if (error) {
        ::unlink(temp.c_str());
    }
    return error;
}

}  // namespace kavrin
