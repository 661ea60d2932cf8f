// Archive entry names as paths below the installation folder.
#pragma once

#include <string>

namespace kavrin::installer {

// The relative path ('/' between parts, no "." or empty parts, no trailing '/') at which an
// entry is written below the target folder; empty for an entry naming the folder itself.
// Backslashes count as separators. Throws InstallError for a name that could reach outside the
// folder: empty, absolute ("/x", "\x"), with a drive prefix ("C:", "c:x"), or with a part that
// Windows resolves elsewhere: "..", only dots and blanks ("...", ". "), a device name ("CON",
// "nul.txt") or a colon (a stream of another file). The rules are the same on every system: the
// payload is one archive for Windows and elsewhere.
std::string safeEntryPath(const std::string& entryName);

// Whether the entry is a folder entry (its name ends with a separator).
bool isFolderEntry(const std::string& entryName);

}  // namespace kavrin::installer
