// The version of a program file on ELF systems: the program carries its FileVersion text in
// a section of its own, ".hxversion", which any file given to the reader is searched for.
#pragma once

#include <string>

// Places the version text into the running program's version section.
#define KAVRIN_DECLARE_FILE_VERSION(text)                                          \
    extern "C" __attribute__((section(".hxversion"), used, visibility("default"))) \
    const char kavrinFileVersion[] = text

namespace kavrin {

// The text of the ".hxversion" section (up to its first zero byte), or empty text when the
// file is not an ELF file, has no such section, or cannot be read.
std::string readElfFileVersion(const std::string& path);

}  // namespace kavrin
