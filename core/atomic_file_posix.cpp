/*
 * Replaces a file by writing a temporary one beside it, flushing that and renaming it over the
 * target, which keeps its old content if a step before the rename fails.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "atomic_file.h"

namespace kavrin {

std::string temporaryName();

std::error_code writeFileAtomically(const std::filesystem::path& target, const std::string& bytes) {
    // In the target's own folder, since rename cannot cross filesystems.
    const std::filesystem::path temp =
        target.parent_path() / (temporaryName() + "-" + std::to_string(::getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    std::error_code error;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = {errno, std::generic_category()};
            break;
        }
        // write may take fewer bytes than offered: with 60 of 100 taken, the next call offers 40.
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so the new name does not reach the disk ahead of its content.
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
