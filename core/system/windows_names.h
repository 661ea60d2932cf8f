// File names that Windows resolves to something other than a file of that name in the folder:
// names made only of dots and blanks (Windows drops those at the end, so they name the folder)
// and device names, which Windows finds in every folder, with any extension.
#pragma once

#include <string>

namespace kavrin {

// The name without its trailing dots and blanks, as Windows resolves it.
std::string withoutTrailingDotsAndBlanks(std::string name);

bool isWindowsDeviceName(const std::string& name);

// True for a non-empty name that is only dots and blanks.
bool isOnlyDotsAndBlanks(const std::string& name);

// A name that would not stay one file of that name in its folder: one with a path separator, a
// drive colon or a NUL, one made only of dots and blanks, or a device name. The empty name is
// left to the caller.
bool isHostileFileName(const std::string& name);

}  // namespace kavrin
