// Replacing a file's whole content so that a reader sees the old or the new bytes, never a mix.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace kavrin {

// Writes `bytes` to a new file beside `target`, flushes it to disk and renames it over
// `target`. On failure `target` is unchanged, the new file is gone and the error is returned.
std::error_code writeFileAtomically(const std::filesystem::path& target, const std::string& bytes);

// Reads a whole file; the error is set when it cannot be opened or read.
std::string readWholeFile(const std::filesystem::path& path, std::error_code& error);

// Reads a whole regular file with one open. Nothing when no file is there (a folder counts as
// no file); the error is set when it exists but cannot be read.
std::optional<std::string> readRegularFile(const std::filesystem::path& path,
                                           std::error_code& error);

}  // namespace kavrin
