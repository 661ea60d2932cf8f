// The Windows installer's logic under Wine: its resources, whole installation runs with the real
// payload and the real HXKavrin.exe, shell links read back, and failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "core/text/json_text.h"
#include "installer/configure_run.h"
#include "installer/install_error.h"
#include "installer/installation.h"
#include "installer/shortcuts.h"
#include "installer/tests/installer_support.h"
#include "installer/tests/shortcut_reader_win32.h"
#include "support/temp_dir.h"

namespace kavrin::installer {
namespace {

using test::readBytes;
using test::writeBytes;

// Checks that the embedded resources can be read, then installs into temporary folders and
// inspects the files, links, stored settings and error texts that result. The installed program
// may still be writing its settings when runInstallation returns, so storedServerRecord polls for
// them, and tests call it before they compare or replace what the program wrote. It parses the
// text up to the first CRLF, or all of it if there is none. If no content appears within a
// 30-second wait, it records a failure and returns an empty Json.
Json storedServerRecord(const std::filesystem::path& installFolder) {
    const auto file = installFolder / "res" / "local" / "IMServerConf";
    // The program writes the record beside its place and renames it there: until then a reader
    // may find nothing, or meet the rename.
    for (int attempt = 0; attempt < 1500 && test::waitForFile(file); ++attempt) {
        const std::string text = readBytes(file);
        if (!text.empty()) {
            return Json::parse(text.substr(0, text.find("\r\n")));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "no record at " << pathToUtf8(file);
    return Json();
}

// Runs `action` and returns the text of the InstallError it throws; fails when none comes.
template <typename Action>
std::string errorOf(Action action) {
    // Only InstallError is turned into text. An exception of another type passes through and fails
    // the test by itself.
    try {
        action();
    } catch (const InstallError& error) {
        return error.what();
    }
    // ADD_FAILURE does not stop the test, so the caller goes on with an empty string, in which its
    // search for the expected message fails too.
    ADD_FAILURE() << "no error";
    return {};
}

TEST(Resources, TheInstallerCarriesThePayloadAndTheSettings) {
    const InstallerResources resources(KAVRIN_INSTALLER);
    EXPECT_EQ(resources.read("kavrinconfig"), readBytes(KAVRIN_SETTINGS));
    // Resource names are matched without regard to case: these two spellings and the lower-case
    // one above must find the same bytes.
    EXPECT_EQ(resources.read("KAVRINCONFIG"), resources.read("KavrinConfig"));
    EXPECT_EQ(resources.size(kPayloadResource), std::filesystem::file_size(KAVRIN_PAYLOAD));
    kavrin::test::TempDir dir;
    resources.copyTo(kPayloadResource, dir / "copy.zip");
    EXPECT_EQ(readBytes(dir / "copy.zip"), readBytes(KAVRIN_PAYLOAD));
    // The payload holds the programs of this build.
    const auto names = test::entryNames(KAVRIN_PAYLOAD);
    for (const char* program : {"HXKavrin.exe", "Mirvox.exe"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), program), names.end()) << program;
    }
}

TEST(Resources, AMissingResourceIsAClearError) {
    kavrin::test::TempDir dir;
    writeBytes(dir / "not-a-program.exe", "text");
    // The three objects are built here, outside errorOf, so constructing one on a missing or
    // unsuitable file must not throw. The error has to wait until a resource is asked for.
    const struct {
        const char* what;
        InstallerResources resources;
    } cases[] = {
        {"a program without them", InstallerResources::ofRunningProgram()},
        {"a file that is no program", InstallerResources(dir / "not-a-program.exe")},
        {"a file that is not there", InstallerResources(dir / "missing.exe")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.resources.contains(kSettingsResource)) << c.what;
        const std::string text = errorOf([&] { c.resources.read(kSettingsResource); });
        EXPECT_NE(text.find("安装程序中缺少资源 kavrinconfig"), std::string::npos) << text;
        EXPECT_THROW(c.resources.copyTo(kPayloadResource, dir / "x.zip"), InstallError);
        // A failed copy must not leave even an empty file. The cases share this path, so a
        // leftover from one would also fail the next.
        EXPECT_FALSE(std::filesystem::exists(dir / "x.zip")) << c.what;
    }
}

// GoogleTest builds a new fixture for each test, so no test sees another's files. The member order
// matters: `installer` and `shortcuts` are initialised from `dir`, which therefore has to be
// declared first.
class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        // copy_file does not create missing parent folders. The tests run a copy because the
        // temporary archive's path is derived from the installer's path.
        std::filesystem::create_directories(installer.parent_path());
        std::filesystem::copy_file(KAVRIN_INSTALLER, installer);
    }
    void install(const std::filesystem::path& folder, const std::string& host,
                 const std::string& port) {
        runInstallation(InstallerResources(installer), installer, {pathToUtf8(folder), host, port},
                        shortcuts, {});
    }
    // Throws if "shell" does not exist, so call it only after a run that created links.
    std::vector<std::string> shortcutFiles() const { return test::treeOf(dir / "shell"); }

    kavrin::test::TempDir dir;
    const std::filesystem::path installer =
        dir.path() / pathFromUtf8("下载 文件") / "hxKavrinInstall.exe";
    // The autostart folder stays empty here, and then no startup link is made: the link listings
    // below expect Desktop and Start Menu alone.
    const ShortcutFolders shortcuts{dir / "shell" / "Desktop", dir / "shell" / "Start Menu"};
};

TEST_F(Installation, InstallsIntoAFolderWithBlanksAndChineseCharacters) {
    const auto folder = dir.path() / pathFromUtf8("新 目录/澄衡 HXKavrin");
    install(folder, "10.20.30.40", "9281");

    for (const auto& name : test::entryNames(KAVRIN_PAYLOAD)) {
        EXPECT_TRUE(std::filesystem::exists(folder / pathFromUtf8(name))) << name;
    }
    // "MZ" is the signature that opens a Windows executable, so this tells an unpacked program
    // from an empty or damaged file.
    EXPECT_EQ(readBytes(folder / "HXKavrin.exe").substr(0, 2), "MZ");
    EXPECT_FALSE(std::filesystem::exists(temporaryArchivePath(installer)));
    EXPECT_EQ(temporaryArchivePath(installer).filename(), "hxKavrinInstall.exe.zip");

    // The installed HXKavrin.exe stored the server settings in its own store.
    const Json record = storedServerRecord(folder);
    EXPECT_EQ(record["IP"], "10.20.30.40");
    EXPECT_EQ(record["port"], "9281");

    // Both links, one in each folder. (Wine keeps a link's target in the ANSI code page, so
    // their targets are read back in the next test, with a folder name that code page holds.)
    const std::string link = std::string(kShortcutName) + ".lnk";
    // treeOf lists folders as well as files, hence four entries for two links.
    EXPECT_EQ(shortcutFiles(), (std::vector<std::string>{"Desktop", "Desktop/" + link, "Start Menu",
                                                         "Start Menu/" + link}));
}

TEST_F(Installation, SecondRunLeavesOneCopyOfEverything) {
    const auto folder = dir / "HX Kavrin";
    install(folder, "a.example", "1");
    // Called for its wait: without it the snapshot on the next line could miss the record that the
    // program has yet to write.
    storedServerRecord(folder);
    const auto treeAfterFirst = test::treeOf(folder);
    const auto linksAfterFirst = shortcutFiles();
    // Damaging the program shows that a second run overwrites existing files instead of skipping
    // them.
    writeBytes(folder / "HXKavrin.exe", "damaged");
    // With the old record left in place, the wait after the second run could return at once with
    // "a.example".
    std::filesystem::remove(folder / "res" / "local" / "IMServerConf");

    install(folder, "b.example", "2");
    EXPECT_EQ(storedServerRecord(folder)["IP"], "b.example");
    // treeOf compares names only, so this catches extra or lost files. The content of the program
    // is checked separately below.
    EXPECT_EQ(test::treeOf(folder), treeAfterFirst);
    EXPECT_EQ(readBytes(folder / "HXKavrin.exe").substr(0, 2), "MZ");
    EXPECT_EQ(shortcutFiles(), linksAfterFirst);
    EXPECT_FALSE(std::filesystem::exists(temporaryArchivePath(installer)));

    // Both links start the program in its folder.
    for (const auto& where : {shortcuts.desktop, shortcuts.startMenu}) {
        const auto info =
            test::readShortcut(where / pathFromUtf8(std::string(kShortcutName) + ".lnk"));
        EXPECT_EQ(info.target, folder / "HXKavrin.exe");
        // The working folder is stored with a trailing backslash, as in "...\HX Kavrin\", so it is
        // compared as text with one added.
        EXPECT_EQ(pathToUtf8(info.workingFolder), pathToUtf8(folder) + "\\");
    }
}

TEST_F(Installation, StartupLinkOnceEvenAfterASecondRunAndGoneWhenUnticked) {
    const auto folder = dir / "HX Kavrin";
    ShortcutFolders withStartup = shortcuts;
    withStartup.autostart = dir / "shell" / "Startup";
    const auto link = withStartup.autostart / shortcutFileName();
    for (int run = 0; run < 2; ++run) {
        runInstallation(InstallerResources(installer), installer, {pathToUtf8(folder), "h", "1"},
                        withStartup, {});
        storedServerRecord(folder);  // the configuration run is over: the program is free
        // Removed so that the wait in the next round can only be met by that round's own record.
        std::filesystem::remove(folder / "res" / "local" / "IMServerConf");
        EXPECT_EQ(test::treeOf(withStartup.autostart),
                  std::vector<std::string>{pathToUtf8(shortcutFileName())});
        const auto info = test::readShortcut(link);
        EXPECT_EQ(info.target, folder / "HXKavrin.exe");
        EXPECT_EQ(pathToUtf8(info.workingFolder), pathToUtf8(folder) + "\\");
    }
    // The startup folder is still passed, with only the flag off: the run has to delete the link
    // left by the earlier runs and keep the other two.
    runInstallation(InstallerResources(installer), installer,
                    {pathToUtf8(folder), "h", "1", /*autostart=*/false}, withStartup, {});
    EXPECT_FALSE(std::filesystem::exists(link));
    EXPECT_TRUE(std::filesystem::exists(shortcuts.desktop / shortcutFileName()));
    EXPECT_TRUE(std::filesystem::exists(shortcuts.startMenu / shortcutFileName()));
}

TEST_F(Installation, AddressAndPortStayOneArgumentEach) {
    const auto folder = dir / "opt";
    // Blanks and argument-like text reach the program unchanged and add no arguments.
    const std::string host = "h o st isDebug:1 port 66 \\";
    // The host ends in a single backslash. Before a closing quote on a Windows command line it
    // would escape that quote and run into the next argument unless doubled. The leading zero of
    // "09280" shows that the port is kept as text, not as a number.
    install(folder, host, "09280");
    const Json record = storedServerRecord(folder);
    EXPECT_EQ(record["IP"], host);
    EXPECT_EQ(record["port"], "09280");

    // Nor can it carry a double quote or a second "=": refused with a clear error.
    EXPECT_NE(errorOf([&] { install(dir / "opt2", "a\" isDebug \"", "1"); }).find("不能包含双引号"),
              std::string::npos);
    EXPECT_NE(errorOf([&] { install(dir / "opt2", "h isDebug=1", "1"); }).find("不能包含“=”"),
              std::string::npos);
    // The refusal comes before anything is unpacked into the target folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "opt2" / "res"));
    EXPECT_FALSE(std::filesystem::exists(dir / "shell" / "Desktop" / "opt2"));
}

TEST_F(Installation, FailuresStopTheRunAndRemoveTheTemporaryArchive) {
    writeBytes(dir / "a-file", "a regular file where a folder must go");
    writeBytes(dir / "no-resources.exe", "no program");
    // Each row stops the run at a different point: creating the target folder, checking the path,
    // reading the payload. The rows share `dir`, so none may leave anything behind.
    const struct {
        const char* what;
        std::filesystem::path installer;
        std::string folder;
        const char* message;
    } cases[] = {
        {"folder under a file", installer, pathToUtf8(dir / "a-file" / "sub"), "无法创建目录"},
        {"empty folder", installer, "", "安装路径为空"},
        {"missing payload", dir / "no-resources.exe", pathToUtf8(dir / "t1"), "缺少资源 kavrin"},
    };
    for (const auto& c : cases) {
        const std::string text = errorOf([&] {
            runInstallation(InstallerResources(c.installer), c.installer, {c.folder, "h", "1"},
                            shortcuts, {});
        });
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        EXPECT_FALSE(std::filesystem::exists(temporaryArchivePath(c.installer))) << c.what;
        // None of these runs may get as far as the links: even the parent of the link folders must
        // be absent.
        EXPECT_FALSE(std::filesystem::exists(dir / "shell")) << c.what;
    }

    // A folder where the temporary archive must go: not ours to remove.
    std::filesystem::create_directories(temporaryArchivePath(installer));
    EXPECT_NE(errorOf([&] { install(dir / "t2", "h", "1"); }).find("无法写入临时文件"),
              std::string::npos);
    // A run that cannot write its archive leaves no target folder either.
    EXPECT_FALSE(std::filesystem::exists(dir / "t2"));

    // No shell folder in the registry: the shortcut step says so.
    std::filesystem::remove(temporaryArchivePath(installer));
    // The blocking folder had to go first, or this run would stop at the archive again and never
    // reach the shortcuts.
    const std::string text = errorOf([&] {
        runInstallation(InstallerResources(installer), installer,
                        {pathToUtf8(dir / "t3"), "h", "1"}, ShortcutFolders{}, {});
    });
    EXPECT_NE(text.find("无法创建快捷方式"), std::string::npos) << text;
    // The archive is removed even when the failure comes at this late step.
    EXPECT_FALSE(std::filesystem::exists(temporaryArchivePath(installer)));
}

}  // namespace
}  // namespace kavrin::installer
