// The file cache: documents downloaded by address, each stored under the text digest of its
// address. A cached file is served as it is, however old; nothing removes it. Downloads keep to
// the cache's limits.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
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

    // True when `file` lies inside the cache folder (downloaded content or a named copy of it).
    bool holds(const std::filesystem::path& file) const;

    // Downloads `url` into the cache unless it is cached already (then nothing touches the
    // network), sets `path` to the cached file and returns whether it exists. The certificate
    // of the dashboard's host is not verified. Throws what downloadToFile throws, or BridgeError
    // when the folder cannot be created.
    bool downloadFile(const std::string& url, std::filesystem::path& path,
                      const std::optional<Origin>& dashboard) const;

    // How many downloads run now (the watchman restarts the program only when none does).
    int downloadsRunning() const { return m_running->load(); }

private:
    std::filesystem::path m_folder;
    DownloadLimits m_limits;
    std::shared_ptr<std::atomic<int>> m_running = std::make_shared<std::atomic<int>>(0);
};

}  // namespace kavrin
