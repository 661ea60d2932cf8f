// Resources appended to a program file, the form the installer has outside Windows.
//
// Layout at the end of the file: the blobs one after another, then a directory with one record
// per blob (u16 name length, name bytes, u64 offset from the start of the file, u64 size), then
// a 24-byte trailer (u64 offset of the directory, u32 number of records, u32 format version,
// 8 bytes of magic). Numbers are little-endian.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kavrin::installer::appended {

inline constexpr char kMagic[8] = {'H', 'X', 'K', 'V', 'R', 'S', 'R', 'C'};
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::size_t kTrailerSize = 24;

inline void putNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

inline std::uint64_t getNumber(const char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    }
    return value;
}

}  // namespace kavrin::installer::appended

namespace kavrin::installer {

struct ResourceSource {
    std::string name;
    std::filesystem::path file;
};

// Writes `program` followed by the resources to `output` (replaced as a whole, executable).
// Throws InstallError when a file cannot be read or written.
void attachResources(const std::filesystem::path& program,
                     const std::vector<ResourceSource>& resources,
                     const std::filesystem::path& output);

}  // namespace kavrin::installer
