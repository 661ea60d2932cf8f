// Copying a file so that the copy is complete on disk before anyone relies on it.
#pragma once

#include <filesystem>
#include <system_error>

namespace kavrin {

// Copies `from` into the new file `to` (which must not exist) and flushes it to disk. On
// failure `to` is removed and the error is returned.
std::error_code copyFileDurably(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kavrin
