/*
 * Unpacks a zip archive with libzip in two passes: the first turns the stored names into relative
 * paths, the second creates folders and writes files from that list. File data travels in blocks
 * from a ZipEntryReader through one shared buffer into a PendingFile, a temporary sibling of the
 * target that commit() renames into place. Errors that libzip reports are thrown as InstallError;
 * unwinding then closes the handles and deletes the unfinished temporary file, while entries
 * already committed stay on disk.
 */
#include "installer/unzip_archive.h"

#include <zip.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "installer/entry_name.h"
#include "installer/install_error.h"

namespace kavrin::installer {

namespace {

// Upper bound of one read and so of the step between progress calls: an entry of 600,000 bytes
// needs at least three reads.
constexpr std::size_t kReadBlock = 256 * 1024;
// Masks off set-uid, set-gid and sticky, leaving read, write and execute for owner, group and
// others.
constexpr zip_uint32_t kUnixPermissionBits = 0777;

std::string displayPath(const std::filesystem::path& path) {
    return pathToUtf8(path);
}

// Owns an archive opened for reading.
class ZipReader {
public:
    explicit ZipReader(const std::filesystem::path& archive) : m_path(archive) {
        int code = 0;
        // libzip takes file names as UTF-8 on Windows.
        m_zip = zip_open(pathToUtf8(archive).c_str(), ZIP_RDONLY, &code);
        if (!m_zip) {
            // Without an open archive there is no handle to ask for the error, so the text is
            // built from the code. It belongs to the error object and must be copied before
            // zip_error_fini frees it.
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            fail(text);
        }
    }
    ~ZipReader() {
        if (m_zip) {
            // Nothing was changed, so the archive is discarded rather than closed with zip_close,
            // which can fail.
            zip_discard(m_zip);
        }
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    zip_t* get() const { return m_zip; }
    [[noreturn]] void fail(const std::string& reason) const {
        throw InstallError("无法读取安装包 " + displayPath(m_path) + "：" + reason);
    }

private:
    std::filesystem::path m_path;
    zip_t* m_zip = nullptr;
};

// Owns one entry opened for reading.
class ZipEntryReader {
public:
    // The entry handle depends on the archive, so the ZipReader must outlive this object. When
    // opening fails the constructor throws and the destructor does not run, so zip_fclose never
    // gets a null handle.
    ZipEntryReader(const ZipReader& archive, zip_uint64_t index)
        : m_file(zip_fopen_index(archive.get(), index, 0)) {
        if (!m_file) {
            archive.fail(zip_strerror(archive.get()));
        }
    }
    ~ZipEntryReader() { zip_fclose(m_file); }
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // The number of bytes read, 0 at the end, -1 on error (see errorText).
    zip_int64_t read(char* buffer, std::size_t size) { return zip_fread(m_file, buffer, size); }
    std::string errorText() const { return zip_file_strerror(m_file); }

private:
    zip_file_t* m_file;
};

// A new file beside its final place; removed unless it has been renamed over that place.
class PendingFile {
public:
    // The parent folder must already exist. With target app/a.txt and tag T-3 the temporary file
    // is app/.a.txt.kavrin-T-3; being in the same folder, it can be renamed without copying across
    // volumes.
    PendingFile(std::filesystem::path target, const std::string& uniqueTag)
        : m_target(std::move(target)) {
        m_path = m_target.parent_path() /
                 pathFromUtf8("." + pathToUtf8(m_target.filename()) + ".kavrin-" + uniqueTag);
        m_out.open(m_path, std::ios::binary | std::ios::trunc);
        if (!m_out) {
            failWrite(std::strerror(errno));
        }
    }
    ~PendingFile() {
        if (!m_committed) {
            // Closed first because Windows normally refuses to delete an open file. The removal
            // error is dropped, since this may run while another exception is unwinding.
            m_out.close();
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    void write(const char* bytes, std::size_t size) {
        if (!m_out.write(bytes, static_cast<std::streamsize>(size))) {
            failWrite(std::strerror(errno));
        }
    }

    // Closes the file, gives it its permissions and time stamp and puts it in place.
    void commit(std::optional<std::filesystem::perms> permissions, std::optional<time_t> modified) {
        // Closing flushes buffered bytes, so a full disk may show up only here. Checking before
        // the rename keeps a truncated file from replacing the target.
        m_out.close();
        if (!m_out) {
            failWrite(std::strerror(errno));
        }
        std::error_code error;
        if (permissions) {
            std::filesystem::permissions(m_path, *permissions, error);
            if (error) {
                failWrite(error.message());
            }
        }
        // The stamp must follow the close, as a later flush would set the time to now.
        if (modified) {
            const auto time = std::chrono::file_clock::from_sys(
                std::chrono::system_clock::from_time_t(*modified));
            std::filesystem::last_write_time(m_path, time, error);
            if (error) {
                failWrite(error.message());
            }
        }
        std::filesystem::rename(m_path, m_target, error);
        if (error) {
            failWrite(error.message());
        }
        // Any earlier throw leaves this false, so the destructor deletes the temporary file.
        m_committed = true;
    }

private:
    [[noreturn]] void failWrite(const std::string& reason) const {
        throw InstallError("无法写入文件 " + displayPath(m_target) + "：" + reason);
    }

    std::filesystem::path m_target;
    std::filesystem::path m_path;
    std::ofstream m_out;
    bool m_committed = false;
};

void createFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Covers a call that reports no error although no folder is there; the code is then filled in
    // so that the message has a reason.
    if (error || !std::filesystem::is_directory(folder)) {
        if (!error) {
            error = std::make_error_code(std::errc::not_a_directory);
        }
        throw InstallError("无法创建目录 " + displayPath(folder) + "：" + error.message());
    }
}

std::optional<std::filesystem::perms> unixPermissions(const ZipReader& archive,
                                                      zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes) != 0 ||
        system != ZIP_OPSYS_UNIX) {
        return std::nullopt;
    }
    // Unix archives keep the file mode in the upper 16 bits: 0x81ED0000 gives 0100755, masked to
    // 0755. A result of 0 counts as not recorded, because applying it would take away all access.
    const zip_uint32_t mode = (attributes >> 16) & kUnixPermissionBits;
    if (mode == 0) {
        return std::nullopt;
    }
    return static_cast<std::filesystem::perms>(mode);
}

std::string uniqueTag() {
    std::random_device random;
    // Two 32-bit values as eight hex digits each, plus the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

// The stored name serves progress and error messages; the path on disk is built from relative.
struct EntryPlan {
    zip_uint64_t index = 0;
    std::string name;
    std::string relative;
    bool folder = false;
};

}  // namespace

void extractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                    const UnzipProgressHandler& onProgress) {
    ZipReader reader(archive);
    const zip_int64_t count = zip_get_num_entries(reader.get(), 0);
    if (count < 0) {
        reader.fail(zip_strerror(reader.get()));
    }

    // Every name is checked before the first file is written.
    std::vector<EntryPlan> plans;
    plans.reserve(static_cast<std::size_t>(count));
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* name = zip_get_name(reader.get(), i, ZIP_FL_ENC_RAW);
        if (!name) {
            reader.fail(zip_strerror(reader.get()));
        }
        EntryPlan plan;
        plan.index = i;
        plan.name = name;
        plan.relative = safeEntryPath(plan.name);
        // An empty relative path means the destination folder itself, which cannot be written as a
        // file.
        plan.folder = isFolderEntry(plan.name) || plan.relative.empty();
        plans.push_back(std::move(plan));
    }

    const std::string tag = uniqueTag();
    std::vector<char> buffer(kReadBlock);
    for (const auto& plan : plans) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(reader.get(), plan.index, ZIP_FL_ENC_RAW, &stat) != 0) {
            reader.fail(zip_strerror(reader.get()));
        }
        UnzipProgress progress;
        progress.fileName = plan.name;
        // Sizes the archive does not give become 0, so a handler computing a percentage must allow
        // for that.
        progress.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
        progress.uncompressedSize = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        const std::filesystem::path target = folder / pathFromUtf8(plan.relative);

        if (plan.folder) {
            createFolder(target);
        } else {
            // An archive need not list a folder before the files in it.
            createFolder(target.parent_path());
            PendingFile file(target, tag + "-" + std::to_string(plan.index));
            ZipEntryReader entry(reader, plan.index);
            for (;;) {
                const zip_int64_t n = entry.read(buffer.data(), buffer.size());
                // libzip checks the CRC when the data ends, so a damaged entry can fail after its
                // last byte was written. Commit has not run by then, and the old file stays.
                if (n < 0) {
                    reader.fail(plan.name + "：" + entry.errorText());
                }
                if (n == 0) {
                    break;
                }
                file.write(buffer.data(), static_cast<std::size_t>(n));
                progress.position += static_cast<std::uint64_t>(n);
                if (onProgress) {
                    onProgress(progress);
                }
            }
            std::optional<time_t> modified;
            if (stat.valid & ZIP_STAT_MTIME) {
                modified = stat.mtime;
            }
            file.commit(unixPermissions(reader, plan.index), modified);
        }
        // Folders and empty files get just this call, with position 0; other files repeat their
        // final position once committed.
        if (onProgress) {
            onProgress(progress);
        }
    }
}

std::uint64_t GetArchiveSize(const std::filesystem::path& fileName) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(fileName, error);
    // On failure file_size returns the largest value of its type, so the error is tested before
    // the size is used.
    if (error) {
        throw InstallError("无法读取安装包 " + displayPath(fileName) + "：" + error.message());
    }
    return size;
}

}  // namespace kavrin::installer
