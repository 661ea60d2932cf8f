// The size and SHA-256 of a file, read in one pass.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kavrin::update {

struct FileDigest {
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

// Throws UpdateError when the file cannot be read.
FileDigest digestFile(const std::filesystem::path& file);

// The SHA-256 of a text, in lower-case hexadecimal.
std::string sha256Hex(const std::string& bytes);

}  // namespace kavrin::update
