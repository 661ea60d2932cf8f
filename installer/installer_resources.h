// The raw-data resources of the installer: the payload archive and the default server settings.
// On Windows they are resources of type RCDATA of the program file (compiled in by windres); on
// other systems they are named blobs appended to the program file (appended_resources.h).
// Names match regardless of ASCII case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace kavrin::installer {

// The payload archive and the default server settings text.
inline constexpr const char* kPayloadResource = "kavrin";
inline constexpr const char* kSettingsResource = "kavrinconfig";

class InstallerResources {
public:
    // The resources of the program file `file`. A file that cannot be read, or that carries no
    // resources, gives a set without resources.
    explicit InstallerResources(std::filesystem::path file);

    // The resources of the running program.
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
    struct Store;  // where the platform keeps the resources
    InstallerResources(std::filesystem::path file, std::shared_ptr<const Store> store);
    [[noreturn]] void failMissing(const std::string& name) const;

    std::filesystem::path m_file;
    std::shared_ptr<const Store> m_store;
};

}  // namespace kavrin::installer
