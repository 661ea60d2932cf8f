// The version of the files the program runs from: the text file VERSION of the program's folder
// when there is one, otherwise the program file's own FileVersion.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kavrin {

inline constexpr const char* kVersionFileName = "VERSION";

// The content of `folder`/VERSION trimmed of blanks and line ends; nothing when there is no such
// file or it is empty.
std::optional<std::string> readVersionFile(const std::filesystem::path& folder);

// The VERSION of the running program's folder, or else the running program's FileVersion.
std::string programVersion();

}  // namespace kavrin
