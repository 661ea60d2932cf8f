// Where unpacked versions of the program live: one folder per version below the folder
// "versions" of the installation.
#pragma once

#include <filesystem>
#include <string>

#include "core/system/utf8_path.h"

namespace kavrin::update {

inline constexpr const char* kVersionsFolderName = "versions";

// The folder of a version below `versions`.
inline std::filesystem::path versionFolder(const std::filesystem::path& versions,
                                           const std::string& version) {
    return versions / pathFromUtf8(version);
}

}  // namespace kavrin::update
