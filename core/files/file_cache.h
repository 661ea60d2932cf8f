// The file cache: documents downloaded by address, each stored under the MD5 digest of its
// address's UTF-8 bytes. A cached file is served as it is, however old, unless its server asked
// for revalidation (HTTP caching headers): then the cache asks whether it is still current and
// replaces it atomically when it has changed. Nothing removes a cached file. Downloads keep to
// the cache's limits; two downloads of one address never run at once.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "core/files/copy_journal.h"
#include "core/files/download_display.h"
#include "core/files/http_download.h"
#include "core/files/keyed_locks.h"

namespace kavrin {

class FileCache {
public:
    explicit FileCache(std::filesystem::path folder, DownloadLimits limits = {});

    // The program's cache: "local/files" below the program folder, with the usual limits.
    static FileCache forProgram();

    const std::filesystem::path& folder() const { return m_folder; }
    const DownloadLimits& limits() const { return m_limits; }
    // The markers of named copies not yet flushed: "pending-copies" beside the cache folder.
    const CopyJournal& journal() const { return m_journal; }

    // Where the document of `url` is (or would be) cached.
    std::filesystem::path pathOf(const std::string& url) const;

    // Holds the address: other downloads of it wait until the hold goes.
    std::unique_ptr<KeyedLocks::Hold> hold(const std::string& url) const;

    // Downloads `url` into the cache unless it is cached already, sets `path` to the cached file
    // and returns whether it exists. A cached file is used without any network access, unless
    // its server asked for revalidation and it is no longer fresh: then one conditional request
    // decides (unchanged, or replaced by the new document); when the server cannot be reached
    // the cached file is used. `display` (optional) shows the download of `name` and may cancel
    // it. The certificate of the dashboard's origin is not verified. Throws what fetchToFile
    // throws, or OperationError when the folder cannot be created. The caller holds the address.
    bool downloadFile(const std::string& url, std::filesystem::path& path,
                      const std::optional<Origin>& dashboard, DownloadDisplay* display = nullptr,
                      const std::string& name = {}) const;

    // For a cached file that follows its server's revisions: true when the named copy `name`
    // was not made from the present revision (or not at all). False for every other file.
    static bool copyIsOutdated(const std::filesystem::path& cached, const std::string& name);
    // Notes that the named copy `name` was made from the present revision.
    static void noteCopy(const std::filesystem::path& cached, const std::string& name);

    // How many downloads run now (the watchman restarts the program only when none does).
    int downloadsRunning() const { return m_running->load(); }

private:
    std::filesystem::path m_folder;
    DownloadLimits m_limits;
    CopyJournal m_journal;
    std::shared_ptr<KeyedLocks> m_locks;
    std::shared_ptr<std::atomic<int>> m_running = std::make_shared<std::atomic<int>>(0);
};

}  // namespace kavrin
