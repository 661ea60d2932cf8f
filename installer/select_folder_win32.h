// Letting the user pick a folder with the shell's folder browser.
#pragma once

// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <string>

namespace kavrin::installer {

// Opens the shell's folder browser owned by `owner` with `title`: its root is the item the
// desktop folder parses from "\" (the root of the current drive), only file-system folders can
// be chosen, new dialog style, no folder preselected. When the user confirms a folder that has a
// file-system path, `path` receives it (a drive root with its trailing backslash) and the result
// is true; otherwise `path` stays as it was.
bool selectFolder(HWND owner, const std::wstring& title, std::wstring& path);

}  // namespace kavrin::installer
