// Which file of the store folder holds an item. Keys are matched the way the Windows file system
// matches file names, without regard to letter case, so "Conf" and "conf" reach one item. Where
// a folder holds several names that differ only in case (made on a system that tells them
// apart), the key's exact name wins; a key that matches none of them exactly reaches the first
// of them in byte order. Nothing is renamed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavrin {

// The name of the folder entry that holds the item `key` (a file, not a folder), or nothing
// when none does; `error` tells when the folder cannot be examined (a missing folder is no
// error). `key` must be a plain file name.
std::optional<std::string> itemFileName(const std::filesystem::path& folder, const std::string& key,
                                        std::error_code& error);

// The name as the matching compares it: every letter in one case. Names with equal folds reach
// the same item.
std::string foldedItemName(std::string_view name);

}  // namespace kavrin
