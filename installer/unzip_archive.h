// Extracting a zip archive into a folder, with progress per entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace kavrin::installer {

struct UnzipProgress {
    std::string fileName;                // the entry's stored name, UTF-8
    std::uint64_t compressedSize = 0;    // from the entry's header
    std::uint64_t uncompressedSize = 0;  // from the entry's header
    std::uint64_t position = 0;          // bytes of the entry written so far
};

// Called repeatedly while an entry is decompressed and once when it has been written.
using UnzipProgressHandler = std::function<void(const UnzipProgress&)>;

// Extracts every entry of `archive` below `folder` (which must exist): relative paths kept,
// sub-folders created, existing files replaced, each file given the time stamp and, for
// archives made on Unix, the permission bits recorded in the archive. A file is written beside
// its place and renamed over it, so a file that exists is either the old or the new one.
// All entry names are checked before anything is written. Throws InstallError when the archive
// cannot be read, an entry name is refused, or a folder or file cannot be written.
void extractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                    const UnzipProgressHandler& onProgress = {});

// The size of a file in bytes; throws InstallError when it cannot be read.
std::uint64_t GetArchiveSize(const std::filesystem::path& fileName);

}  // namespace kavrin::installer
