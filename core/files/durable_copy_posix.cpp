/*
 * Copies a file through descriptors and flushes files or folders to disk. The public copies share
 * copyWith, which cleans up after copyOpen, and differ only in whether fsync runs before the
 * close. The content goes through copy_file_range, or through plain reads and writes where that is
 * not supported. Failures travel back as errno values.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/files/durable_copy.h"
#include "core/system/unique_fd.h"

namespace kavrin {

namespace {

// Must run right after the failing call, before anything else can change errno. In a return
// statement it is evaluated before the descriptors in scope are closed.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Copies with plain reads and writes (file systems without copy_file_range).
std::error_code copyByReading(int in, int out) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return lastError();
        }
        if (n == 0) {
            return {};
        }
        // write may take less than it was given, so the rest is offered again: after 300 of 1000
        // bytes, the next call starts at offset 300 with 700 left.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w =
                ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w < 0) {
                return lastError();
            }
            done += w;
        }
    }
}

std::error_code copyContent(int in, int out) {
    // In the kernel where it can (a shared extent on file systems that support it).
    for (bool first = true;; first = false) {
        // With null offsets the kernel uses and advances the positions of both descriptors, so
        // each round carries on where the last stopped. One call moves at most 1 GiB, and 0 means
        // the end of the source.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0) {
            return {};
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const bool unsupported =
                errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP;
            // These errors mean "not supported here" only on the first call; after that they are
            // returned as failures.
            return first && unsupported ? copyByReading(in, out) : lastError();
        }
    }
}

std::error_code copyOpen(const std::filesystem::path& from, const std::filesystem::path& to,
                         bool flush) {
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        return lastError();
    }
    struct stat info {};
    // Checks the opened descriptor instead of the path, so the file tested is the very file that
    // is copied. Folders, pipes and devices are turned away.
    if (::fstat(in.get(), &info) != 0) {
        return lastError();
    }
    if (!S_ISREG(info.st_mode)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // O_EXCL makes an existing target fail with EEXIST rather than be overwritten. The mask keeps
    // the permission bits and drops set-user-ID, set-group-ID and sticky; the umask may take away
    // more.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777));
    if (out.get() < 0) {
        return lastError();
    }
    if (auto error = copyContent(in.get(), out.get())) {
        return error;
    }
    if (flush && ::fsync(out.get()) != 0) {
        return lastError();
    }
    // Some file systems report a failed write only at close, so the result counts. release() gives
    // up ownership first, which keeps the destructor from closing the descriptor twice.
    if (::close(out.release()) != 0) {
        return lastError();
    }
    return {};
}

std::error_code copyWith(const std::filesystem::path& from, const std::filesystem::path& to,
                         bool flush) {
    std::error_code error = copyOpen(from, to, flush);
    // file_exists comes from O_EXCL, so the file found there was not made by this call and is
    // kept.
    if (error && error != std::errc::file_exists) {
        // A failed removal is ignored so that the caller gets the error of the copy itself.
        std::error_code ignored;
        std::filesystem::remove(to, ignored);
    }
    return error;
}

std::error_code flushPath(const std::filesystem::path& path, int flags) {
    UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (fd.get() < 0) {
        return lastError();
    }
    return ::fsync(fd.get()) == 0 ? std::error_code() : lastError();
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
    return flushPath(file, O_RDONLY);
}

std::error_code flushFolder(const std::filesystem::path& folder) {
    // O_DIRECTORY makes the open fail when the path is not a folder.
    return flushPath(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace kavrin
