// Whole installation runs without a window, with the real payload and the real browser program.
#include <gtest/gtest.h>

#include "core/system/run_capture.h"
#include "core/text/json_text.h"
#include "installer/configure_run.h"
#include "installer/engine_check.h"
#include "installer/install_error.h"
#include "installer/installation.h"
#include "installer/shortcuts.h"
#include "installer/tests/installer_support_posix.h"
#include "support/temp_dir.h"

namespace kavrin::installer {
namespace {

using test::readBytes;
using test::writeBytes;

// What the callbacks reported, in order.
struct Recorder {
    std::vector<std::string> events;
    // The callbacks capture this recorder by pointer, so it must outlive the run they are passed
    // to.
    InstallCallbacks callbacks() {
        InstallCallbacks c;
        c.status = [this](const std::string& text) { events.push_back("status " + text); };
        c.progressMaximum = [this](std::uint64_t m) {
            events.push_back("max " + std::to_string(m));
        };
        c.progressPosition = [this](std::uint64_t p) {
            events.push_back("pos " + std::to_string(p));
        };
        c.unzipProgress = [this](const UnzipProgress& p) {
            // An entry may be reported many times while it is decompressed; keeping only changes
            // of name leaves one event per entry, whatever the size of the steps.
            if (events.empty() || events.back() != "unzip " + p.fileName) {
                events.push_back("unzip " + p.fileName);
            }
        };
        return c;
    }
    bool saw(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

// Reads the settings record that the browser program keeps below the installation folder. It waits
// for the file, since another program writes it. When the file doesn't appear, the test is marked
// as failed and a default value is returned, so the caller goes on to its own checks.
Json storedServerRecord(const std::filesystem::path& installFolder) {
    const auto file = installFolder / "res" / "local" / "IMServerConf";
    if (!test::waitForFile(file)) {
        ADD_FAILURE() << "no record at " << file;
        return Json();
    }
    const std::string text = readBytes(file);
    // Only the text before the first CR LF is parsed. Without one, find gives npos and substr
    // takes the whole text.
    return Json::parse(text.substr(0, text.find("\r\n")));
}

// Sets up an installer file that carries the real payload, and shortcut folders below the
// temporary folder, so a run doesn't touch the user's own desktop.
class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "download");
        installer = test::makeInstaller(dir / "download", test::realPayload());
    }
    void install(const std::string& folder, const std::string& host, const std::string& port,
                 Recorder& recorder) {
        runInstallation(InstallerResources(installer), installer, {folder, host, port}, shortcuts,
                        recorder.callbacks());
    }
    // Worked out from the current installer on each call, so it stays right in a test that puts
    // another installer in its place.
    std::filesystem::path temporaryArchive() const { return temporaryArchivePath(installer); }

    kavrin::test::TempDir dir;
    std::filesystem::path installer;
    // The empty third folder means no autostart entry; the test that wants one sets it in a copy.
    const ShortcutFolders shortcuts{dir / "home" / "Desktop", dir / "home" / "applications", {}};
};

TEST_F(Installation, InstallsIntoANewNestedFolderInOrder) {
    const auto folder = dir / "new" / "nested" / "HX Kavrin";
    Recorder recorder;
    install(folder.string(), "10.20.30.40", "9281", recorder);

    // The payload, entry for entry.
    for (const auto& name : test::entryNames(test::realPayload())) {
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(folder / kBrowserProgram));
    EXPECT_FALSE(std::filesystem::exists(temporaryArchive()));
    EXPECT_EQ(temporaryArchive(), dir / "download" / "hxKavrinInstall.zip");

    // Steps in order: bar maximum = archive size, extraction, configuration, shortcuts, done.
    const auto size = std::filesystem::file_size(test::realPayload());
    // The list is built from the payload itself, so it follows the payload's size and entries. It
    // is compared whole: an event that is extra, missing or out of place fails the test.
    std::vector<std::string> expected = {"max " + std::to_string(size)};
    for (const auto& name : test::entryNames(test::realPayload())) {
        expected.push_back("unzip " + name);
    }
    // The bar goes back to 0 once, after the extraction and before the configuration. Progress
    // within the entries comes through the unzip callback and adds no "pos" events.
    expected.insert(expected.end(), {"pos 0", std::string("status ") + kStatusConfiguring,
                                     std::string("status ") + kStatusShortcuts,
                                     std::string("status ") + kStatusDone});
    EXPECT_EQ(recorder.events, expected);

    // The browser program stored the server settings in its own store.
    EXPECT_EQ(storedServerRecord(folder), Json::parse(R"({"IP":"10.20.30.40","port":"9281",
                                                        "currprotocol":"http",
                                                        "scurrprotocol":"http"})"));
    const std::string shortcut = std::string(kShortcutName) + ".desktop";
    EXPECT_TRUE(std::filesystem::exists(shortcuts.desktop / shortcut));
    EXPECT_TRUE(std::filesystem::exists(shortcuts.startMenu / shortcut));
}

TEST_F(Installation, SecondRunLeavesOneCopyOfEverything) {
    const auto folder = dir / "opt" / "HXKavrin";
    Recorder first;
    install(folder.string(), "a.example", "1", first);
    // Called for its wait: the tree taken next must already hold the record, or the comparison
    // after the second run would depend on timing.
    storedServerRecord(folder);
    const auto treeAfterFirst = test::treeOf(folder);
    // Damages the program and removes the record, so that the second run has to restore both. With
    // the old record still there, the later wait could return at once with the first run's
    // address.
    writeBytes(folder / kBrowserProgram, "damaged");
    std::filesystem::remove(folder / "res" / "local" / "IMServerConf");

    Recorder second;
    install(folder.string(), "b.example", "2", second);
    EXPECT_TRUE(second.saw(std::string("status ") + kStatusDone));
    EXPECT_EQ(storedServerRecord(folder)["IP"], "b.example");
    EXPECT_EQ(test::treeOf(folder), treeAfterFirst);
    // An ELF file starts with the byte 0x7F followed by "ELF", so the three bytes from index 1
    // identify it; the damaged file would give "ama".
    EXPECT_EQ(readBytes(folder / kBrowserProgram).substr(1, 3), "ELF");
    EXPECT_EQ(test::treeOf(dir / "home"),
              (std::vector<std::string>{
                  "Desktop", "Desktop/" + std::string(kShortcutName) + ".desktop", "applications",
                  "applications/" + std::string(kShortcutName) + ".desktop"}));
    EXPECT_FALSE(std::filesystem::exists(temporaryArchive()));
}

TEST_F(Installation, AutostartEntryOnceEvenAfterASecondRunAndGoneWhenUnticked) {
    const auto folder = dir / "opt" / "HX Kavrin";
    // A copy, because the fixture's folders are const and have no autostart folder.
    ShortcutFolders withAutostart = shortcuts;
    withAutostart.autostart = dir / "home" / "config" / "autostart";
    const auto entry = withAutostart.autostart / shortcutFileName();
    for (int run = 0; run < 2; ++run) {
        Recorder recorder;
        runInstallation(InstallerResources(installer), installer, {folder.string(), "h", "1"},
                        withAutostart, recorder.callbacks());
        EXPECT_TRUE(recorder.saw(std::string("status ") + kStatusDone));
        // The folder must hold exactly one file after each of the two runs, so a second entry
        // under another name would fail.
        EXPECT_EQ(test::treeOf(withAutostart.autostart),
                  std::vector<std::string>{shortcutFileName().string()});
        // Joining an empty path adds the trailing separator, the form in which the working folder
        // is written into the shortcut.
        EXPECT_EQ(readBytes(entry), desktopEntryText(folder / kBrowserProgram, folder / ""));
    }
    Recorder unticked;
    runInstallation(InstallerResources(installer), installer,
                    {folder.string(), "h", "1", /*autostart=*/false}, withAutostart,
                    unticked.callbacks());
    EXPECT_TRUE(unticked.saw(std::string("status ") + kStatusDone));
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(std::filesystem::exists(shortcuts.desktop / shortcutFileName()));
    EXPECT_TRUE(std::filesystem::exists(shortcuts.startMenu / shortcutFileName()));
}

TEST_F(Installation, AddressAndPortStayOneArgumentEach) {
    const auto folder = dir / "opt";
    Recorder recorder;
    // Blanks, quotes and shell characters reach the program unchanged and start nothing else.
    const std::string host = "h o\"s't; touch " + (dir / "pwned").string() + " $(id)";
    // The leading zero shows that the port travels as text: read as a number and written again, it
    // would come back as 9280.
    install(folder.string(), host, "09280", recorder);
    const Json record = storedServerRecord(folder);
    EXPECT_EQ(record["IP"], host);
    EXPECT_EQ(record["port"], "09280");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    // The command is a list with one element per argument, so the blank in "x y" needs no quoting
    // and stays within the "ip=" element.
    EXPECT_EQ(configureCommand(folder, "x y", "1"),
              (std::vector<std::string>{(folder / kBrowserProgram).string(), "cmd=10080", "ip=x y",
                                        "port=1"}));
}

TEST_F(Installation, FailuresStopTheRunAndRemoveTheTemporaryArchive) {
    writeBytes(dir / "not-a-zip", "garbage, not an archive");
    const auto brokenInstaller = test::makeInstaller(dir / "download", dir / "not-a-zip");
    writeBytes(dir / "a-file", "a regular file where a folder must go");
    std::filesystem::create_directories(dir / "locked");

    // Each row fails at a different point, and the last event shows how far the run got. The
    // corrupt payload is 23 bytes of text, so its size is reported as "max 23" before the
    // extraction finds it unreadable; the other rows fail before the first report.
    const struct {
        const char* what;
        std::filesystem::path installer;
        std::string folder;
        const char* message;
        const char* lastEvent;  // nullptr: nothing reported
    } cases[] = {
        {"corrupt payload", brokenInstaller, (dir / "target1").string(), "无法读取安装包",
         "max 23"},
        {"folder under a file", installer, (dir / "a-file" / "sub").string(), "无法创建目录",
         nullptr},
        {"empty folder", installer, "", "安装路径为空", nullptr},
        {"installer folder gone", dir / "gone" / "hxKavrinInstall", (dir / "target2").string(),
         "缺少资源 kavrin", nullptr},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        try {
            runInstallation(InstallerResources(c.installer), c.installer, {c.folder, "h", "1"},
                            shortcuts, recorder.callbacks());
            ADD_FAILURE() << c.what;
        } catch (const InstallError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.what << ": " << error.what();
        }
        // Holds for each row, whether the failure came before the temporary archive was written or
        // after.
        EXPECT_FALSE(std::filesystem::exists(temporaryArchivePath(c.installer))) << c.what;
        if (c.lastEvent) {
            ASSERT_FALSE(recorder.events.empty()) << c.what;
            EXPECT_EQ(recorder.events.back(), c.lastEvent) << c.what;
        } else {
            EXPECT_TRUE(recorder.events.empty()) << c.what;
        }
        // Shortcuts come after extraction and configuration, so a failed run must not even have
        // created the desktop folder.
        EXPECT_FALSE(std::filesystem::exists(shortcuts.desktop)) << c.what;
    }
}

// A port that is not empty and not a number from 1 to 65535 is refused with a message that
// names the field, before anything is written; an empty port and the limits pass.
TEST_F(Installation, PortsThatCannotWorkAreRefusedBeforeAnythingIsWritten) {
    // Among these are 65536, one above the limit, "00000", which is all digits but still zero, and
    // "80" with a blank on either side, which is refused and not trimmed. "8O80" holds a letter O,
    // and the last one has full-width digits, which are not ASCII.
    for (const char* port : {"abc", "70000", "65536", "0", "00000", "-1", "80 ", " 80", "+80",
                             "123456", "8O80", "９２８０"}) {
        SCOPED_TRACE(port);
        Recorder recorder;
        const auto folder = dir / "refused";
        try {
            install(folder.string(), "h", port, recorder);
            ADD_FAILURE() << "installed";
        } catch (const InstallError& error) {
            EXPECT_NE(std::string(error.what()).find("服务端端口"), std::string::npos)
                << error.what();
            // The message must also repeat the value as typed, so the user sees what was refused.
            EXPECT_NE(std::string(error.what()).find(port), std::string::npos) << error.what();
        }
        // No events, folder, archive or shortcut: the port is checked ahead of the first step that
        // reports or writes.
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_FALSE(std::filesystem::exists(folder));
        EXPECT_FALSE(std::filesystem::exists(temporaryArchive()));
        EXPECT_FALSE(std::filesystem::exists(shortcuts.desktop));
    }
    for (const char* port : {"", "65535"}) {
        SCOPED_TRACE(port);
        Recorder recorder;
        // Each port gets its own folder, so the record read back can't be the one from the other
        // pass.
        const auto folder = dir / ("passed" + std::string(port));
        install(folder.string(), "h", port, recorder);
        // The empty port is stored as an empty string and no default takes its place.
        EXPECT_EQ(storedServerRecord(folder)["port"], port);
    }
}

TEST_F(Installation, TemporaryArchiveThatCannotBeWrittenIsAClearError) {
    // A folder where the temporary archive must go.
    std::filesystem::create_directories(temporaryArchive());
    Recorder recorder;
    try {
        install((dir / "target").string(), "h", "1", recorder);
        FAIL();
    } catch (const InstallError& error) {
        EXPECT_NE(std::string(error.what()).find("无法写入临时文件"), std::string::npos)
            << error.what();
    }
    // After this failure there must be no installation folder either, so the user is not left with
    // an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "target"));
    EXPECT_TRUE(std::filesystem::is_directory(temporaryArchive()));  // not ours to remove
}

TEST_F(Installation, ProgramThatCannotStartIsReported) {
    // An installation folder whose browser program is not a program.
    const auto folder = dir / "opt";
    std::filesystem::create_directories(folder);
    writeBytes(folder / kBrowserProgram, "not a program");
    // Without an execute bit the system refuses to start the file, whatever it contains.
    std::filesystem::permissions(folder / kBrowserProgram, std::filesystem::perms(0644));
    EXPECT_THROW(runConfigure(folder, "h", "1"), InstallError);
    // Here the folder itself is missing, so there is no program to start; both cases must end in
    // the same exception type.
    EXPECT_THROW(runConfigure(dir / "missing", "h", "1"), InstallError);
}

TEST_F(Installation, MissingEngineLibrariesAreNamedAndTheFilesStay) {
    // A payload whose browser module needs a library this machine lacks.
    std::string output;
    const auto payload = dir / "stub.zip";
    // Packs a payload from the real program and a stub in place of the browser module. An exit
    // code other than 0 ends the test here and prints the tool's output.
    ASSERT_EQ(runAndCapture({KAVRIN_PACK, "payload", payload.string(),
                             std::string("HXKavrin=") + KAVRIN_PROGRAM,
                             std::string("libhxkavrin_browser.so=") + KAVRIN_STUB_MODULE},
                            output),
              0)
        << output;
    // Replaces the fixture's installer, so install() and temporaryArchive() below both work with
    // the stub payload.
    installer = test::makeInstaller(dir / "download", payload);
    Recorder recorder;
    const auto folder = dir / "opt" / "kavrin";
    try {
        install(folder.string(), "h", "1", recorder);
        ADD_FAILURE() << "a machine without the engine was reported as done";
    } catch (const InstallError& error) {
        EXPECT_NE(std::string(error.what()).find("libkavrin_absent_library.so"), std::string::npos)
            << error.what();
        // The last status has to be the text of the exception itself, so the window and the error
        // say the same.
        EXPECT_EQ(recorder.events.back(), "status " + std::string(error.what()));
    }
    EXPECT_FALSE(recorder.saw("status " + std::string(kStatusDone)));
    // The libraries are checked once the files are in place, and the failure doesn't undo the
    // extraction: the files stay while the temporary archive is removed.
    EXPECT_TRUE(std::filesystem::exists(folder / "libhxkavrin_browser.so"));
    EXPECT_TRUE(std::filesystem::exists(folder / "HXKavrin"));
    EXPECT_FALSE(std::filesystem::exists(temporaryArchive()));

    // The engine's own libraries are named with the package to install.
    const std::string text = missingEngineText(
        {{"libQt6WebEngineCore.so.6", debianPackageOf("libQt6WebEngineCore.so.6")}});
    EXPECT_NE(text.find("apt-get install libqt6webenginecore6"), std::string::npos) << text;
}

}  // namespace
}  // namespace kavrin::installer
