// The local item store: one file per key in one folder. Keys match file names without regard to
// letter case, as on Windows (core/store/item_file_name.h). Keys that would leave the folder are
// refused; writes replace an item atomically. Items read lately are kept in memory for as long
// as the folder reports no change to them; copies of a store share what is kept.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/store/item_read_cache.h"
#include "core/text/text_codec.h"

namespace kavrin {

// The message for an item that does not exist.
inline constexpr const char* kItemNotSet = "键值未设置！";

class ItemStore {
public:
    explicit ItemStore(std::filesystem::path folder, AnsiCodec codec = AnsiCodec());

    // The store of the running program: "res/local/" below the program folder, in the code
    // page of the system.
    static ItemStore forProgram();

    const std::filesystem::path& folder() const { return m_folder; }

    // Each throws OperationError with a clear message when the key is refused or the file system
    // fails; nothing is changed then.
    void write(const std::string& key, const std::string& value) const;
    // Nothing when the item does not exist.
    std::optional<std::string> read(const std::string& key) const;
    bool exists(const std::string& key) const;
    // Throws kItemNotSet when the item does not exist; returns whether it still exists.
    bool remove(const std::string& key) const;

    // Throws OperationError when a key could reach outside the folder.
    static void checkKey(const std::string& key);

private:
    // The name of the file that holds the item, matched regardless of letter case.
    std::optional<std::string> fileOf(const std::string& key) const;

    std::filesystem::path m_folder;
    AnsiCodec m_codec;
    std::shared_ptr<ItemReadCache> m_readCache;
};

}  // namespace kavrin
