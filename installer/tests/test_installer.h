// An installer file for a test: this build's payload and settings, carried as the platform's
// installer carries them.
#pragma once

#include <filesystem>

namespace kavrin::installer::test {

// Writes the installer into `folder` (which exists) and returns its path.
std::filesystem::path makeTestInstaller(const std::filesystem::path& folder);

}  // namespace kavrin::installer::test
