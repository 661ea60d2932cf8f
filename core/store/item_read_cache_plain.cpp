// Systems without a folder watch that can be asked without waiting: every lookup reads the file.
#include "core/store/item_read_cache.h"

namespace kavrin {

class ItemReadCache::Watch {};

ItemReadCache::ItemReadCache(std::filesystem::path) {}

ItemReadCache::~ItemReadCache() = default;

std::optional<std::string> ItemReadCache::read(const std::string&, const ReadItem& readItem) {
    std::string fileRead;
    return readItem(fileRead);
}

void ItemReadCache::forget(const std::string&) {}

}  // namespace kavrin
