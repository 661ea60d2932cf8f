// The raw-data resources of the installer: named blobs appended to the program's own file.
//
// Layout at the end of the file: the blobs one after another, then a directory with one record
// per blob (u16 name length, name bytes, u64 offset from the start of the file, u64 size), then
// a 24-byte trailer (u64 offset of the directory, u32 number of records, u32 format version,
// 8 bytes of magic). Numbers are little-endian. Names match regardless of ASCII case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kavrin::installer {

// The payload archive and the default server settings text.
inline constexpr const char* kPayloadResource = "kavrin";
inline constexpr const char* kSettingsResource = "kavrinconfig";

struct ResourceSource {
    std::string name;
    std::filesystem::path file;
};

// Writes `program` followed by the resources to `output` (replaced as a whole, executable).
// Throws InstallError when a file cannot be read or written.
void attachResources(const std::filesystem::path& program,
                     const std::vector<ResourceSource>& resources,
                     const std::filesystem::path& output);

class InstallerResources {
  public:
    // Reads the directory of `file`. A file without a valid directory carries no resources.
    explicit InstallerResources(std::filesystem::path file);

    // The resources of the running program (/proc/self/exe).
    static InstallerResources ofRunningProgram();

    const std::filesystem::path& file() const { return m_file; }
    bool contains(const std::string& name) const;
    // The size in bytes; throws InstallError when the resource is missing.
    std::uint64_t size(const std::string& name) const;
    // The whole content; throws InstallError when the resource is missing or unreadable.
    std::string read(const std::string& name) const;
    // Writes the content unchanged to `target`. Throws InstallError when the resource is missing
    // or the target cannot be written; a partly written target is removed.
    void copyTo(const std::string& name, const std::filesystem::path& target) const;

  private:
    struct Entry {
        std::string name;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };
    const Entry& find(const std::string& name) const;

    std::filesystem::path m_file;
    std::vector<Entry> m_entries;
};

}  // namespace kavrin::installer
