#include "core/files/file_cache.h"

#include "core/files/cache_record.h"
#include "core/files/download_guard.h"
#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
#include "core/text/json_text.h"
#include "core/text/md5_hex.h"
#include "core/text/result.h"

namespace kavrin {

namespace {

bool isFile(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

bool isNetworkFailure(const OperationError& error) {
    return std::string_view(error.what()).starts_with(kNetworkFailurePrefix);
}

}  // namespace

FileCache::FileCache(std::filesystem::path folder, DownloadLimits limits)
    : m_folder(std::move(folder)),
      m_limits(limits),
      m_journal(m_folder.parent_path() / "pending-copies"),
      m_locks(std::make_shared<KeyedLocks>()) {}

FileCache FileCache::forProgram() {
    return FileCache(pathFromUtf8(dataFolder()) / "local" / "files");
}

std::filesystem::path FileCache::pathOf(const std::string& url) const {
    // The address's own bytes: addresses that differ only in characters beyond ASCII get files
    // of their own.
    return m_folder / md5HexOfBytes(url);
}

std::unique_ptr<KeyedLocks::Hold> FileCache::hold(const std::string& url) const {
    return std::make_unique<KeyedLocks::Hold>(*m_locks, pathToUtf8(pathOf(url)));
}

bool FileCache::copyIsOutdated(const std::filesystem::path& cached, const std::string& name) {
    bool recorded = false;
    const auto record = CacheRecord::read(cached, recorded);
    if (!record) {
        return recorded;  // a record that cannot be read: make the copy anew
    }
    const auto copy = record->copies.find(name);
    return copy == record->copies.end() || copy->second != record->revision;
}

void FileCache::noteCopy(const std::filesystem::path& cached, const std::string& name) {
    bool recorded = false;
    auto record = CacheRecord::read(cached, recorded);
    if (record) {
        record->copies[name] = record->revision;
        (void)record->write(cached);  // a record not written makes the copy anew next time
    }
}

bool FileCache::downloadFile(const std::string& url, std::filesystem::path& path,
                             const std::optional<Origin>& dashboard, DownloadDisplay* display,
                             const std::string& name) const {
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) {
        throw OperationError("无法创建缓存目录：" + error.message());
    }
    path = pathOf(url);
    Validators validators;
    std::optional<CacheRecord> old;
    if (isFile(path)) {
        bool recorded = false;
        old = CacheRecord::read(path, recorded);
        if (!recorded) {
            return true;  // the server never asked to be asked again
        }
        if (old && old->isFresh(secondsNow())) {
            return true;
        }
        if (old) {
            validators = old->validators;
        }
    }
    // Downloads under way, for whoever waits for a quiet moment.
    struct Running {
        std::atomic<int>& count;
        explicit Running(std::atomic<int>& c) : count(c) { ++count; }
        ~Running() { --count; }
    } running(*m_running);
    DownloadGuard guard(m_folder, m_limits.diskReserve, display ? display->begin(name) : nullptr);
    ResponseFacts facts;
    Fetched fetched;
    try {
        fetched = fetchToFile(url, path, m_limits, dashboard, validators, facts, &guard);
    } catch (const OperationError& failure) {
        if (!validators.empty() && isNetworkFailure(failure)) {
            return isFile(path);  // the server cannot be reached: the cached copy
        }
        throw;
    }
    if (fetched == Fetched::NotModified) {
        // A "304" need not repeat the validators.
        facts.etag = facts.etag.empty() ? validators.etag : facts.etag;
        facts.lastModified =
            facts.lastModified.empty() ? validators.lastModified : facts.lastModified;
    }
    if (fetched == Fetched::NotModified && facts.cacheControl.empty()) {
        return isFile(path);  // an answer without a word on freshness keeps the record as it is
    }
    // The server's latest word on freshness holds from now; without one, the document is never
    // asked for again.
    if (auto record = CacheRecord::fromAnswer(facts, secondsNow())) {
        if (old) {
            // A new revision outdates the copies made of the old one.
            record->revision = old->revision + (fetched == Fetched::Complete ? 1 : 0);
            record->copies = old->copies;
        }
        if (old && *record == *old) {
            return isFile(path);  // nothing new to keep
        }
        if (const Status written = record->write(path); !written) {
            throw OperationError(written.error());
        }
    } else {
        CacheRecord::remove(path);
    }
    return isFile(path);
}

}  // namespace kavrin
