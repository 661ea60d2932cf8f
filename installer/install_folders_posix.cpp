#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "installer/install_folders.h"

namespace kavrin::installer {

namespace {

// An XDG base folder from the environment; relative values are ignored, as the XDG rules say.
std::filesystem::path xdgFolder(const char* variable, const std::filesystem::path& fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return value;
    }
    return fallback;
}

// The value of one line of user-dirs.dirs: "$HOME/Folder" or "/absolute/folder", with shell
// escapes inside the quotes. Empty when the line has another form.
std::string userDirValue(std::string text, const std::filesystem::path& home) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return {};
    }
    std::string value;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '\\' && i + 2 < text.size()) {
            ++i;
        }
        value += text[i];
    }
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
        return home.string() + value.substr(5);
    }
    return value.empty() || value.front() != '/' ? std::string() : value;
}

// The user's home folder.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

}  // namespace

std::filesystem::path defaultInstallFolder() {
    return homeFolder() / ".local" / "opt" / "HXKavrin";
}

ShortcutFolders ShortcutFolders::forUser() {
    const std::filesystem::path home = homeFolder();
    ShortcutFolders folders;
    folders.desktop = home / "Desktop";
    std::ifstream dirs(xdgFolder("XDG_CONFIG_HOME", home / ".config") / "user-dirs.dirs");
    const std::string key = "XDG_DESKTOP_DIR=";
    for (std::string line; std::getline(dirs, line);) {
        if (line.rfind(key, 0) == 0) {
            if (const std::string value = userDirValue(line.substr(key.size()), home);
                !value.empty()) {
                folders.desktop = value;
            }
        }
    }
    folders.startMenu = xdgFolder("XDG_DATA_HOME", home / ".local" / "share") / "applications";
    folders.autostart = xdgFolder("XDG_CONFIG_HOME", home / ".config") / "autostart";
    return folders;
}

}  // namespace kavrin::installer
