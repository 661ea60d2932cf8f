// Item texts read lately, kept for as long as their folder reports no change to them.
//
// On Linux the folder is watched with inotify, and every lookup first takes in the changes the
// kernel has reported so far. A change that any process finished before the lookup began is
// therefore always seen; nothing is ever answered from a text that was replaced, removed or
// changed in place before the question was asked. Files that can be changed through a path in
// another folder (links, files with several names) are not kept. What a folder watch cannot see
// is not seen here either: a second name given in another folder to a file already read, or
// the folder's path made to lead elsewhere by renaming a folder above it. Where no watch can be
// had (no inotify, the folder missing, the kernel's limits reached) and on other systems, every
// lookup reads the file.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kavrin {

class ItemReadCache {
public:
    // What a lookup that finds nothing kept does: reads the item (nothing when it does not
    // exist) and names the file of the folder that it read. It may throw; nothing is kept then.
    using ReadItem = std::function<std::optional<std::string>(std::string& fileRead)>;

    explicit ItemReadCache(std::filesystem::path folder);
    ~ItemReadCache();
    ItemReadCache(const ItemReadCache&) = delete;
    ItemReadCache& operator=(const ItemReadCache&) = delete;

    // The text of the item `key`, which the file of the folder whose name matches it regardless
    // of letter case holds (core/store/item_file_name.h). Lookups of one cache run one at a time.
    std::optional<std::string> read(const std::string& key, const ReadItem& readItem);
    // Drops what is kept for `key` and every key that differs from it only in case (after the
    // store itself changed the item).
    void forget(const std::string& key);

private:
    class Watch;
    std::unique_ptr<Watch> m_watch;
};

}  // namespace kavrin
