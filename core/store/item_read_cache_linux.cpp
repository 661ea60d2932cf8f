#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/store/item_file_name.h"
#include "core/store/item_read_cache.h"
#include "core/system/unique_fd.h"

namespace kavrin {

namespace {

// Texts larger than this are read every time; when the kept texts would pass the limits, all
// are dropped and keeping starts again.
constexpr std::size_t kLargestKeptText = 256 * 1024;
constexpr std::size_t kKeptBytes = 8 * 1024 * 1024;
constexpr std::size_t kKeptItems = 4096;

// Everything that can change what reading a file of the folder gives, and the folder itself
// going away.
constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                   IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

class ItemReadCache::Watch {
public:
    explicit Watch(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    std::optional<std::string> read(const std::string& key, const ReadItem& readItem) {
        std::lock_guard lock(m_mutex);
        std::string fileRead;
        if (!watching()) {
            return readItem(fileRead);
        }
        std::string folded = foldedItemName(key);
        if (const auto bucket = m_texts.find(folded); bucket != m_texts.end()) {
            for (const auto& [keptKey, text] : bucket->second) {
                if (keptKey == key) {
                    return text;
                }
            }
        }
        // The lock is held while the file is read: a change reported meanwhile is taken in by the
        // next lookup, after this text is kept, and drops it then.
        std::optional<std::string> text = readItem(fileRead);
        keep(std::move(folded), key, fileRead, text);
        return text;
    }

    void forget(const std::string& key) {
        std::lock_guard lock(m_mutex);
        drop(foldedItemName(key));
    }

private:
    // Takes in the changes reported so far; false when the folder is not watched now.
    bool watching() {
        if (m_inotify.get() < 0) {
            if (m_cannotWatch) {
                return false;
            }
            m_inotify.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
            if (m_inotify.get() < 0) {
                m_cannotWatch = true;  // the kernel's limit of watchers; reading stays correct
                return false;
            }
        }
        if (m_watch < 0) {
            m_watch = inotify_add_watch(m_inotify.get(), m_folder.c_str(), kChanges);
            return m_watch >= 0;  // nothing is kept from before the watch began
        }
        takeChanges();
        return m_watch >= 0;
    }

    void takeChanges() {
        constexpr std::size_t kLongestEvent = sizeof(inotify_event) + NAME_MAX + 1;
        alignas(inotify_event) char buffer[16 * kLongestEvent];
        for (;;) {
            const ssize_t n = ::read(m_inotify.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (n < 0 && errno != EAGAIN) {
                    unwatch();  // the changes cannot be known; nothing more is kept
                }
                return;
            }
            for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                takeChange(*event);
                at += sizeof(inotify_event) + event->len;
            }
            // With room left for another event, the read took all that was reported.
            if (static_cast<std::size_t>(n) + kLongestEvent <= sizeof buffer) {
                return;
            }
        }
    }

    void takeChange(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            clear();
        } else if (event.wd != m_watch) {
            // a watch given up earlier
        } else if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
            unwatch();  // the path may name another folder from now on
        } else if (event.len > 0) {
            drop(foldedItemName(event.name));  // it may change which file a key reaches
        } else {
            clear();
        }
    }

    void unwatch() {
        if (m_watch >= 0) {
            inotify_rm_watch(m_inotify.get(), m_watch);
            m_watch = -1;
        }
        clear();
    }

    void keep(std::string folded, const std::string& key, const std::string& fileRead,
              const std::optional<std::string>& text) {
        const std::size_t size = key.size() + (text ? text->size() : 0);
        if ((text && text->size() > kLargestKeptText) ||
            (!fileRead.empty() && reachableFromElsewhere(fileRead))) {
            return;
        }
        if (m_items >= kKeptItems || m_bytes + size > kKeptBytes) {
            clear();
        }
        m_texts[std::move(folded)].emplace_back(key, text);
        m_bytes += size;
        ++m_items;
    }

    // A file that is a link, or one of several names of its content, can be changed through a
    // path in another folder, which this folder's watch does not report.
    bool reachableFromElsewhere(const std::string& name) const {
        struct stat info {};
        if (::lstat((m_folder / name).c_str(), &info) != 0) {
            return errno != ENOENT;
        }
        return S_ISLNK(info.st_mode) || info.st_nlink > 1;
    }

    void drop(const std::string& folded) {
        if (const auto bucket = m_texts.find(folded); bucket != m_texts.end()) {
            for (const auto& [key, text] : bucket->second) {
                m_bytes -= key.size() + (text ? text->size() : 0);
                --m_items;
            }
            m_texts.erase(bucket);
        }
    }

    void clear() {
        m_texts.clear();
        m_bytes = 0;
        m_items = 0;
    }

    const std::filesystem::path m_folder;
    std::mutex m_mutex;
    UniqueFd m_inotify;
    bool m_cannotWatch = false;
    int m_watch = -1;
    // Kept texts by the fold of their keys, so that a change to any file that a key may reach
    // drops what is kept for it; each with the key exactly as it was asked for.
    using Kept = std::vector<std::pair<std::string, std::optional<std::string>>>;
    std::unordered_map<std::string, Kept> m_texts;
    std::size_t m_bytes = 0;
    std::size_t m_items = 0;
};

ItemReadCache::ItemReadCache(std::filesystem::path folder)
    : m_watch(std::make_unique<Watch>(std::move(folder))) {}

ItemReadCache::~ItemReadCache() = default;

std::optional<std::string> ItemReadCache::read(const std::string& key, const ReadItem& readItem) {
    return m_watch->read(key, readItem);
}

void ItemReadCache::forget(const std::string& key) {
    m_watch->forget(key);
}

}  // namespace kavrin
