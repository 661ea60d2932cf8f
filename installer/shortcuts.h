// The shortcuts to the installed browser program: one on the desktop, one in the menu, and the
// autostart entry that the session starts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "installer/install_folders.h"

namespace kavrin::installer {

// The name the shortcuts carry.
inline constexpr const char* kShortcutName = "澄衡产线视窗系统";

// A desktop entry (freedesktop.org Desktop Entry) that starts `program` in `workingFolder`,
// without arguments.
std::string desktopEntryText(const std::filesystem::path& program,
                             const std::filesystem::path& workingFolder);

// One argument of an Exec key, quoted by the desktop entry rules and escaped as a string value.
std::string desktopExecArgument(const std::string& argument);

// A string value of a desktop entry, escaped (\\, \n, \t, \r).
std::string desktopStringValue(const std::string& text);

// The file name of a shortcut: the name with ".lnk" on Windows, ".desktop" elsewhere.
std::filesystem::path shortcutFileName();

// Writes the shortcut to the browser program in `installFolder` into the desktop folder, into
// the menu folder and, when `folders.autostart` is set, into the autostart folder (each created
// when missing), in that order, and returns the files. An existing shortcut of the same name is
// replaced, so a second installation never adds a second one. Throws InstallError when one
// cannot be written.
std::vector<std::filesystem::path> CreateShortcuts(const std::filesystem::path& installFolder,
                                                   const ShortcutFolders& folders);

}  // namespace kavrin::installer
