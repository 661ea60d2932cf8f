// Whether the installed browser program can load its browser module on this machine: the
// libraries of the browser engine that the system lacks, each with the package that provides it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kavrin::installer {

struct MissingLibrary {
    std::string library;  // as the system's loader names it: "libQt6WebEngineCore.so.6"
    std::string package;  // the Debian package that provides it; empty when not known
};

// The libraries that the browser module in `installFolder` needs and the system lacks. Empty when
// it loads, or where the check does not apply (no module was installed).
std::vector<MissingLibrary> missingEngineLibraries(const std::filesystem::path& installFolder);

// The Debian package of a library name; empty when not known.
std::string debianPackageOf(const std::string& library);

// The libraries named "not found" in the loader's listing of dependencies (`ldd`).
std::vector<std::string> notFoundLibraries(const std::string& lddOutput);

// The text for the user: which libraries are missing and what to install.
std::string missingEngineText(const std::vector<MissingLibrary>& missing);

}  // namespace kavrin::installer
