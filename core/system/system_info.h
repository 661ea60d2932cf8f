// Small system helpers: the program folder, GUIDs, the operating system's and a file's version.
#pragma once

#include <string>

namespace kavrin {

// The folder of the running executable, with a trailing path separator.
std::string exeFolder();

// The full path of the running executable.
std::string exePath();

// The installation folder, where everything the program keeps lives (stored items, the file
// cache, the update state and keys): the folder the watchman names in KAVRIN_INSTALLATION for a
// program it runs from a folder of its own (an updated version), else exeFolder(). With a
// trailing path separator.
inline constexpr const char* kInstallationVariable = "KAVRIN_INSTALLATION";
std::string dataFolder();

// The value of an environment variable, as UTF-8; empty when it is not set.
std::string environmentText(const char* name);

// A new random GUID in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string newGuidText();

// The operating system's version text ("cmd /c ver" on Windows, "uname -srv" elsewhere) with
// every carriage return, line feed and blank replaced by "_".
std::string getOSVersion();

// The FileVersion carried by a program file; the running program when the name is blank.
// Empty when the file has none or cannot be read.
std::string getFileVersion(const std::string& fileName);

// The command that prints the system version, and the clean-up of its output.
std::string cleanOSVersionText(const std::string& captured);

// The platform's path separator.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace kavrin
