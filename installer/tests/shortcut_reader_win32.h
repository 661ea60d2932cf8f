// Reading a shell link back through IShellLinkW, the way the shell reads it.
#pragma once

#include <filesystem>

namespace kavrin::installer::test {

struct ShortcutInfo {
    std::filesystem::path target;         // as stored, not resolved
    std::filesystem::path workingFolder;  // as stored
};

// Throws std::runtime_error when the file is no shell link that can be loaded.
ShortcutInfo readShortcut(const std::filesystem::path& file);

}  // namespace kavrin::installer::test
