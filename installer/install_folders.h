// The folders an installation uses by default: where it goes, and where its shortcuts go.
#pragma once

#include <filesystem>
#include <vector>

namespace kavrin::installer {

// The folder proposed for the installation. Windows: "D:\Program Files\HXKavrin". Elsewhere a
// folder of the user's own (~/.local/opt/HXKavrin), so that no elevated rights are needed.
std::filesystem::path defaultInstallFolder();

struct ShortcutFolders {
    std::filesystem::path desktop;    // the user's desktop folder
    std::filesystem::path startMenu;  // the user's start menu (application menu) folder
    std::filesystem::path autostart;  // what the session starts (empty: no autostart entry)

    // Windows: the values "Desktop" and "Start Menu" of HKEY_CURRENT_USER
    // Software\MicroSoft\Windows\CurrentVersion\Explorer\Shell Folders (empty when missing).
    // Elsewhere: the desktop folder as xdg-user-dir DESKTOP names it (XDG_DESKTOP_DIR of
    // $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop) and the applications folder
    // ($XDG_DATA_HOME/applications, else ~/.local/share/applications).
    // Autostart: Windows the value "Startup" of the same key; elsewhere the XDG autostart folder
    // ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart).
    static ShortcutFolders forUser();

    // The folders that get a shortcut, in the order they get it: desktop, menu, autostart (when
    // set).
    std::vector<std::filesystem::path> inOrder() const {
        std::vector<std::filesystem::path> all{desktop, startMenu};
        if (!autostart.empty()) {
            all.push_back(autostart);
        }
        return all;
    }
};

}  // namespace kavrin::installer
