// The file cache: documents downloaded by address, each stored under the text digest of its
// address. A cached file is served as it is, however old; nothing removes it. Downloads keep to
// the cache's limits.
#pragma once

#include <filesystem>
#include <string>

#include "core/files/http_download.h"

namespace kavrin {

class FileCache {
public:
    explicit FileCache(std::filesystem::path folder, DownloadLimits limits = {});

    // The program's cache: "local/files" below the program folder, with the usual limits.
    static FileCache forProgram();

    const std::filesystem::path& folder() const { return m_folder; }
    const DownloadLimits& limits() const { return m_limits; }

    // Where the document of `url` is (or would be) cached.
    std::filesystem::path pathOf(const std::string& url) const;

    // Downloads `url` into the cache unless it is cached already (then nothing touches the
    // network), sets `path` to the cached file and returns whether it exists. The certificate
    // of the dashboard's origin is not verified. Throws what downloadToFile throws, or BridgeError
    // when the folder cannot be created.
    bool downloadFile(const std::string& url, std::filesystem::path& path,
                      const std::optional<Origin>& dashboard) const;

private:
    std::filesystem::path m_folder;
    DownloadLimits m_limits;
};

}  // namespace kavrin
