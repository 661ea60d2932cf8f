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
    // The address's own bytes: addresses that differ only in characters beyond ASCII get files
    // of their own.
    return m_folder / md5HexOfBytes(url);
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
    downloadToFile(url, path, m_limits, dashboard);
    return isFile(path);
}

}  // namespace kavrin
