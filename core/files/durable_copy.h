// Copying a file so that the copy is complete on disk before anyone relies on it.
#pragma once

#include <filesystem>
#include <system_error>

namespace kavrin {

// Copies `from` into the new file `to` (which must not exist) and flushes it to disk. On
// failure `to` is removed and the error is returned.
std::error_code copyFileDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// The same copy, without waiting for the disk (the content may still be only in memory).
std::error_code copyFileQuickly(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a file's content to disk.
std::error_code flushFile(const std::filesystem::path& file);

// Makes the names created or renamed in a folder durable (nothing to do where the file system
// keeps them in order by itself).
std::error_code flushFolder(const std::filesystem::path& folder);

}  // namespace kavrin
