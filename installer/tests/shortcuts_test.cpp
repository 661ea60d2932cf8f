// The shortcut files: where they go, what they say, and that the desktop starts them right.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "core/system/run_capture.h"
#include "installer/install_error.h"
#include "installer/shortcuts.h"
#include "installer/tests/installer_support_posix.h"
#include "support/temp_dir.h"

namespace kavrin::installer {
namespace {

using test::readBytes;
using test::ScopedEnv;
using test::writeBytes;

// Reads a desktop entry the way a desktop does: the string escapes first, then the quoting of
// the Exec argument, then "%%".
std::map<std::string, std::string> readDesktopEntry(const std::filesystem::path& file) {
    // Keys of all sections share this one map, and a repeated key keeps its last value.
    std::map<std::string, std::string> keys;
    std::istringstream lines(readBytes(file));
    for (std::string line; std::getline(lines, line);) {
        // Only the first '=' separates key and value; later ones belong to the value. Lines
        // without one, such as a section heading, are skipped.
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string value;
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            // A backslash at the very end of the line has nothing to escape and is kept as it is.
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char c = line[++i];
                // A backslash before any other character gives that character, so two backslashes
                // become one. The escapes of the Exec quoting survive this step with one backslash
                // each and are left to unquoteExec.
                value += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
            } else {
                value += line[i];
            }
        }
        keys[line.substr(0, eq)] = value;
    }
    return keys;
}

// Takes off the second layer, after readDesktopEntry has removed the string escapes: "/opt/a\$b%%"
// with its quotes becomes /opt/a$b%. It also checks the form on the way, so a value that is quoted
// wrongly fails even if the result would look right.
std::string unquoteExec(const std::string& exec) {
    EXPECT_GE(exec.size(), 2u);
    EXPECT_EQ(exec.front(), '"');
    EXPECT_EQ(exec.back(), '"');
    std::string argument;
    // The loop leaves out both outer quotes. The last i is size - 2, so exec[i + 1] still lies
    // within the string.
    for (std::size_t i = 1; i + 1 < exec.size(); ++i) {
        if (exec[i] == '\\') {
            const char next = exec[i + 1];
            // Only these four characters may follow a backslash inside a quoted argument.
            EXPECT_TRUE(next == '"' || next == '`' || next == '$' || next == '\\') << exec;
            argument += next;
            ++i;
        } else if (exec[i] == '%') {
            EXPECT_EQ(exec[i + 1], '%') << exec;
            argument += '%';
            ++i;
        } else {
            // A bare quote here would end the argument too early.
            EXPECT_NE(exec[i], '"') << exec;
            argument += exec[i];
        }
    }
    return argument;
}

// Each name strains a different rule: quoting, doubling of percent signs, escapes for line breaks
// and tabs, or text outside ASCII. The names go into paths only, and nothing is created under
// /opt.
const char* const kAwkwardFolders[] = {
    "plain",          "with space",  "quote\"d",  "back\\slash", "dollar$HOME", "back`tick",
    "semi;colon&amp", "percent%f%%", "new\nline", "tab\there",   "澄衡 系统",
};

TEST(DesktopEntry, ExecAndPathSurviveAnyFolderName) {
    for (const char* name : kAwkwardFolders) {
        const std::filesystem::path folder = std::filesystem::path("/opt") / name;
        kavrin::test::TempDir dir;
        // Joining with an empty name adds a final separator, so the working folder is written as
        // "/opt/plain/", and the same form is expected back below.
        writeBytes(dir / "x.desktop", desktopEntryText(folder / "HXKavrin", folder / ""));
        auto keys = readDesktopEntry(dir / "x.desktop");
        EXPECT_EQ(keys["Type"], "Application");
        EXPECT_EQ(keys["Name"], kShortcutName);
        EXPECT_EQ(unquoteExec(keys["Exec"]), (folder / "HXKavrin").string()) << name;
        EXPECT_EQ(keys["Path"], (folder / "").string()) << name;
        // One line per key: no raw line break may end up in a value.
        const std::string text = readBytes(dir / "x.desktop");
        // The text has seven lines. If the line break in "new\nline" were written raw, the count
        // would be eight.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << name;
    }
}

// HOME points into the temporary folder and both XDG settings are empty, so no test depends on the
// user's real folders. dir must stay the first member, because home is built from its path.
class ShortcutFiles : public ::testing::Test {
protected:
    kavrin::test::TempDir dir;
    ScopedEnv home{"HOME", (dir / "home").string()};
    ScopedEnv config{"XDG_CONFIG_HOME", ""};
    ScopedEnv data{"XDG_DATA_HOME", ""};
};

TEST_F(ShortcutFiles, FoldersFollowTheXdgSettings) {
    const auto homeDir = dir / "home";
    // Made beforehand because the cases write user-dirs.dirs into it.
    std::filesystem::create_directories(homeDir / ".config");
    // The cases cover no file at all, a path below $HOME, an absolute path with a space among
    // other lines, and the home folder itself. The fourth has two desktop lines, of which the last
    // counts, and relative XDG values, which are ignored.
    const struct {
        const char* userDirs;  // content of user-dirs.dirs, nullptr for none
        std::string configHome;
        std::string dataHome;
        std::filesystem::path desktop;
        std::filesystem::path menu;
    } cases[] = {
        {nullptr, "", "", homeDir / "Desktop", homeDir / ".local/share/applications"},
        {"XDG_DESKTOP_DIR=\"$HOME/桌面\"\n", "", "", homeDir / "桌面",
         homeDir / ".local/share/applications"},
        {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOP_DIR=\"/srv/desk top\"\n", "",
         (dir / "data").string(), "/srv/desk top", dir / "data" / "applications"},
        {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "relative", "relative",
         homeDir / "b", homeDir / ".local/share/applications"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "", "", homeDir, homeDir / ".local/share/applications"},
    };
    for (const auto& c : cases) {
        // Without this, a case with no file would read the one left by the case before. Removing a
        // file that is absent is no error.
        std::filesystem::remove(homeDir / ".config" / "user-dirs.dirs");
        if (c.userDirs) {
            writeBytes(homeDir / ".config" / "user-dirs.dirs", c.userDirs);
        }
        // These replace the fixture's empty values for one turn of the loop and must be set before
        // forUser is called.
        ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        const ShortcutFolders folders = ShortcutFolders::forUser();
        EXPECT_EQ(folders.desktop, c.desktop) << (c.userDirs ? c.userDirs : "none");
        EXPECT_EQ(folders.startMenu, c.menu);
        // Autostart follows the configuration folder, which falls back to .config for an empty or
        // a relative setting.
        const std::filesystem::path config = c.configHome.empty() || c.configHome == "relative"
                                                 ? homeDir / ".config"
                                                 : std::filesystem::path(c.configHome);
        EXPECT_EQ(folders.autostart, config / "autostart");

        // The desktop's own tool agrees (it takes a relative XDG_CONFIG_HOME literally).
        if (c.configHome != "relative" && std::filesystem::exists("/usr/bin/xdg-user-dir")) {
            std::string printed;
            ASSERT_EQ(runAndCapture({"/usr/bin/xdg-user-dir", "DESKTOP"}, printed), 0);
            // The tool ends its output with a line break.
            EXPECT_EQ(printed, folders.desktop.string() + "\n");
        }
    }
}

TEST_F(ShortcutFiles, BothFilesAreWrittenAndReplaced) {
    // Only the desktop and the menu are named, and two files come back in that order. Neither
    // folder exists yet, nor does the install folder, so the shortcuts can be written before their
    // target is there.
    const ShortcutFolders folders{dir / "home" / "Desktop", dir / "home" / "menu" / "apps"};
    const auto install = dir / "opt" / "HXKavrin";
    const auto files = CreateShortcuts(install, folders);
    const std::string fileName = std::string(kShortcutName) + ".desktop";
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], folders.desktop / fileName);
    EXPECT_EQ(files[1], folders.startMenu / fileName);
    for (const auto& file : files) {
        auto keys = readDesktopEntry(file);
        EXPECT_EQ(unquoteExec(keys["Exec"]), (install / "HXKavrin").string());
        EXPECT_EQ(keys["Path"], (install / "").string());
        const auto perms = std::filesystem::status(file).permissions();
        EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    }
    // A second run replaces them: still one file in each folder.
    CreateShortcuts(dir / "elsewhere", folders);
    for (const auto& folder : {folders.desktop, folders.startMenu}) {
        // The whole content of the folder is compared, so a leftover temporary file or a second
        // shortcut would fail here.
        EXPECT_EQ(test::treeOf(folder), std::vector<std::string>{fileName});
        EXPECT_EQ(unquoteExec(readDesktopEntry(folder / fileName)["Exec"]),
                  (dir / "elsewhere" / "HXKavrin").string());
    }
}

TEST_F(ShortcutFiles, UnwritableFolderIsAClearError) {
    // With a plain file as its parent the folder cannot be created, whatever rights the test runs
    // with. Taking away write permission would not stop a privileged user.
    writeBytes(dir / "blocked", "a file where the desktop folder must go");
    try {
        CreateShortcuts(dir / "opt", {dir / "blocked" / "Desktop", dir / "menu"});
        FAIL();
    } catch (const InstallError& error) {
        EXPECT_NE(std::string(error.what()).find("无法创建快捷方式"), std::string::npos);
    }
}

TEST_F(ShortcutFiles, TheDesktopStartsTheProgramInItsFolder) {
    if (!std::filesystem::exists("/usr/bin/gio")) {
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    }
    // GLib looks for the program before it expands "%%", so '%' is left out here.
    for (const char* name : {"plain", "with space", "quote\"d $x\\y`z", "澄衡 系统"}) {
        // These names leave out line breaks and tabs as well, but keep the characters that need a
        // backslash in Exec.
        const auto install = dir / "opt" / name;
        std::filesystem::create_directories(install);
        const auto report = dir / "report";
        std::filesystem::remove(report);
        // A shell script takes the program's place and reports its working folder and its number
        // of arguments. It writes to a ".part" file and renames that at the end, so a waiting test
        // cannot read half a report.
        writeBytes(install / "HXKavrin", "#!/bin/sh\npwd > '" + report.string() +
                                             ".part'\necho \"$#\" >> '" + report.string() +
                                             ".part'\nmv '" + report.string() + ".part' '" +
                                             report.string() + "'\n");
        std::filesystem::permissions(install / "HXKavrin", std::filesystem::perms(0755));
        const auto files = CreateShortcuts(install, {dir / "desk", dir / "menu"});
        for (const auto& file : files) {
            // Both shortcuts write the same report, so the old one must go or the second launch
            // would pass on the result of the first.
            std::filesystem::remove(report);
            std::string output;
            // The launcher may return before the script is done, so its exit code alone proves
            // little. The report is waited for.
            ASSERT_EQ(runAndCapture({"/usr/bin/gio", "launch", file.string()}, output), 0)
                << output;
            ASSERT_TRUE(test::waitForFile(report)) << name;
            // The "0" says that the folder name was not split into extra arguments.
            EXPECT_EQ(readBytes(report), install.string() + "\n0\n") << name;
        }
    }
}

}  // namespace
}  // namespace kavrin::installer
