#include "core/files/file_cache.h"

#include "core/files/utf8_path.h"
#include "core/store/atomic_file.h"
#include "core/system/system_info.h"
#include "core/text/json_text.h"
#include "core/text/md5_hex.h"

namespace kavrin {

namespace {

bool isFile(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

FileCache::FileCache(std::filesystem::path folder, DownloadLimits limits)
    : m_folder(std::move(folder)), m_limits(limits) {}

FileCache FileCache::forProgram() {
    return FileCache(pathFromUtf8(exeFolder()) / "local" / "files");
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
                             const std::optional<Origin>& dashboard) const {
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) {
        throw BridgeError("无法创建缓存目录：" + error.message());
    }
    path = pathOf(url);
    if (isFile(path)) {
        return true;
    }
    struct Running {
        std::atomic<int>& count;
        explicit Running(std::atomic<int>& c) : count(c) { ++count; }
        ~Running() { --count; }
    } running(*m_running);
    downloadToFile(url, path, m_limits, dashboard);
    return isFile(path);
}

}  // namespace kavrin
