#include "core/files/copy_journal.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "core/files/durable_copy.h"
#include "core/system/atomic_file.h"
#include "core/system/unique_name.h"
#include "core/system/utf8_path.h"
#include "core/text/md5_hex.h"

namespace kavrin {

namespace {

// The markers this process made and has not removed yet, with the token each holds: a copy
// with one of these is being flushed, not left over from a power cut.
struct Flushes {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<std::filesystem::path, std::string> pending;
};

Flushes& flushes() {
    static Flushes* all = new Flushes;  // flushing threads may outlive static destruction
    return *all;
}

std::error_code writeMarker(const std::filesystem::path& marker, const std::string& token) {
    if (const std::error_code error = writeFileAtomically(marker, token)) {
        return error;
    }
    return flushFolder(marker.parent_path());
}

}  // namespace

CopyJournal::CopyJournal(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::filesystem::path CopyJournal::markerOf(const std::filesystem::path& copy) const {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(copy, ignored).lexically_normal();
    return m_folder / md5HexOfBytes(pathToUtf8(absolute));
}

bool CopyJournal::isTrusted(const std::filesystem::path& copy) const {
    const auto marker = markerOf(copy);
    {
        std::lock_guard lock(flushes().mutex);
        if (flushes().pending.count(marker) > 0) {
            return true;
        }
    }
    std::error_code ignored;
    return !std::filesystem::exists(marker, ignored);
}

std::error_code CopyJournal::copy(const std::filesystem::path& from,
                                  const std::filesystem::path& partial,
                                  const std::filesystem::path& target) const {
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    const auto marker = markerOf(target);
    const std::string token = uniqueFileName("flush-");
    if (!error) {
        std::lock_guard lock(flushes().mutex);
        error = writeMarker(marker, token);
        if (!error) {
            flushes().pending[marker] = token;
        }
    }
    const bool journaled = !error;
    // Without a marker the copy waits for the disk before it appears.
    error = journaled ? copyFileQuickly(from, partial) : copyFileDurably(from, partial);
    if (!error) {
        std::filesystem::rename(partial, target, error);
    }
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
    }
    if (!journaled) {
        return error;
    }
    // The marker stays when the copy failed: what is at `target` is then not trusted.
    std::thread([marker, token, target, flush = !error] {
        const bool flushed = flush && !flushFile(target);
        std::lock_guard lock(flushes().mutex);
        auto it = flushes().pending.find(marker);
        if (it != flushes().pending.end() && it->second == token) {
            if (flushed) {
                std::error_code ignored;
                std::filesystem::remove(marker, ignored);
            }
            flushes().pending.erase(it);
        }
        flushes().ended.notify_all();
    }).detach();
    return error;
}

void CopyJournal::waitForFlushes() {
    std::unique_lock lock(flushes().mutex);
    flushes().ended.wait(lock, [] { return flushes().pending.empty(); });
}

}  // namespace kavrin
