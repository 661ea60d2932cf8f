#include "core/files/file_cache.h"

#include <mutex>

#include "core/files/utf8_path.h"
#include "core/store/atomic_file.h"
#include "core/system/system_info.h"
#include "core/text/json_text.h"
#include "core/text/md5_hex.h"

namespace kavrin {

namespace {

std::mutex& folderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path& folderOverride() {
    static std::filesystem::path folder;
    return folder;
}

bool isFile(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

FileCache::FileCache(std::filesystem::path folder) : m_folder(std::move(folder)) {}

FileCache FileCache::forProgram() {
    {
        std::lock_guard lock(folderMutex());
        if (!folderOverride().empty()) {
            return FileCache(folderOverride());
        }
    }
    return FileCache(pathFromUtf8(exeFolder()) / "local" / "files");
}

void setFileCacheFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(folderMutex());
    folderOverride() = folder;
}

std::filesystem::path FileCache::pathOf(const std::string& url) const {
    return m_folder / md5Hex(url);
}

bool FileCache::holds(const std::filesystem::path& file) const {
    std::error_code error;
    const auto canonical =
        std::filesystem::weakly_canonical(std::filesystem::absolute(file), error);
    if (error) {
        return false;
    }
    // Any ancestor that is the cache folder itself (whatever the spelling or letter case).
    for (auto folder = canonical.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (std::filesystem::equivalent(folder, m_folder, error)) {
            return true;
        }
        if (folder == folder.parent_path()) {
            break;
        }
    }
    return false;
}

bool FileCache::downloadFile(const std::string& url, std::filesystem::path& path,
                             const DownloadLimits& limits) const {
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) {
        throw BridgeError("无法创建缓存目录：" + error.message());
    }
    path = pathOf(url);
    if (isFile(path)) {
        return true;
    }
    downloadToFile(url, path, limits);
    return isFile(path);
}

}  // namespace kavrin
