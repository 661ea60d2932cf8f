/*
 * Writes the same launcher text into each shortcut folder. The text is built once from the
 * installation folder; each file then goes through three steps that share one error code: create
 * the folder, write the file, set its mode. The first failure throws, so launchers already written
 * to earlier folders stay and later folders are not touched.
 */
#include <system_error>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "installer/configure_run.h"
#include "installer/install_error.h"
#include "installer/shortcuts.h"

namespace kavrin::installer {

namespace {

// Desktops start a launcher on the desktop only when it is executable.
constexpr auto kLauncherPermissions =
    std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
    std::filesystem::perms::others_exec;

void writeShortcut(const std::filesystem::path& file, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (!error) {
        error = writeFileAtomically(file, text);
    }
    if (!error) {
        // Runs after the write because the mode belongs to the file that is now in place. The call
        // replaces the whole mode, giving 0755.
        std::filesystem::permissions(file, kLauncherPermissions, error);
    }
    // One check serves all three steps: a step is skipped once an earlier one has failed, so the
    // message carries the first error.
    if (error) {
        throw InstallError("无法创建快捷方式 " + pathToUtf8(file) + "：" + error.message());
    }
}

}  // namespace

std::filesystem::path shortcutFileName() {
    return pathFromUtf8(std::string(kShortcutName) + ".desktop");
}

std::vector<std::filesystem::path> CreateShortcuts(const std::filesystem::path& installFolder,
                                                   const ShortcutFolders& folders) {
    const std::filesystem::path program = installFolder / kBrowserProgram;
    // The working folder is the program's folder, written with its trailing separator.
    const std::filesystem::path workingFolder = program.parent_path() / "";
    const std::string text = desktopEntryText(program, workingFolder);
    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders.inOrder()) {
        files.push_back(folder / shortcutFileName());
        writeShortcut(files.back(), text);
    }
    return files;
}

}  // namespace kavrin::installer
