// Handing the server settings to the installed browser program: its configuration-only start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kavrin::installer {

// The file name of the browser program inside the installation folder.
#ifdef _WIN32
inline constexpr const char* kBrowserProgram = "HXKavrin.exe";
#else
inline constexpr const char* kBrowserProgram = "HXKavrin";
#endif

// The argument vector: the installed program, "cmd=" with the configuration-only command
// (10080), "ip=" + host, "port=" + port.
// Each value stays one argument whatever it contains. Throws InstallError for a value with "=",
// which the program would ignore.
std::vector<std::string> configureCommand(const std::filesystem::path& installFolder,
                                          const std::string& host, const std::string& port);

// The Windows command line that HXKavrin.exe splits back into `command` (each argument quoted
// whole). Throws InstallError for an argument with a double quote, which it cannot carry.
std::string configureCommandLine(const std::vector<std::string>& command);

// Starts the installed program with configureCommand, hidden, in the installation folder, and
// does not wait for it. Throws InstallError when the program cannot be started or, on Windows,
// when an argument cannot be carried.
void runConfigure(const std::filesystem::path& installFolder, const std::string& host,
                  const std::string& port);

}  // namespace kavrin::installer
