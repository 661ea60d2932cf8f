// The folders an installation uses by default: where it goes, and where its shortcuts go.
#pragma once

#include <filesystem>

namespace kavrin::installer {

// The user's home folder.
std::filesystem::path homeFolder();

// The folder proposed for the installation: a folder of the user's own
// (~/.local/opt/HXKavrin), so that no elevated rights are needed.
std::filesystem::path defaultInstallFolder();

struct ShortcutFolders {
    std::filesystem::path desktop;    // the user's desktop folder
    std::filesystem::path startMenu;  // the user's application menu folder

    // The desktop folder as xdg-user-dir DESKTOP names it (XDG_DESKTOP_DIR of
    // $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop) and the applications folder
    // ($XDG_DATA_HOME/applications, else ~/.local/share/applications).
    static ShortcutFolders forUser();
};

}  // namespace kavrin::installer
