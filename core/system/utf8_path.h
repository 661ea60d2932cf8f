// Paths from and to UTF-8 text, the encoding of every name the pages and settings use.
#pragma once

#include <filesystem>
#include <string>

namespace kavrin {

std::filesystem::path pathFromUtf8(const std::string& utf8);
std::string pathToUtf8(const std::filesystem::path& path);

}  // namespace kavrin
