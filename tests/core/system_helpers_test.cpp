/*
 * Runs real commands and reads facts about the machine and the program to check the helpers that
 * capture output, report versions and folders, make GUIDs and compute MD5 text. The commands and
 * the program's file name are chosen by platform at the top, so the tests below can share their
 * bodies. The version and folder tests need the program's file to lie in exeFolder().
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/system/run_capture.h"
#include "core/system/system_info.h"
#include "core/text/md5_hex.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

#ifdef _WIN32
const std::vector<std::string> kLongOutput = {"cmd", "/c",
                                              "for /l %i in (1,1,300) do @echo line %i"};
const std::vector<std::string> kExitSeven = {"cmd", "/c", "exit 7"};
const char* kProgramName = "HXKavrin.exe";
#else
const std::vector<std::string> kLongOutput = {"sh", "-c",
                                              "i=1; while [ $i -le 300 ]; do echo line $i; "
                                              "i=$((i+1)); done"};
// Writes to both streams before it exits, so the test can tell that stderr is captured along with
// stdout.
const std::vector<std::string> kExitSeven = {"sh", "-c", "echo out; echo err >&2; exit 7"};
const char* kProgramName = "HXKavrin";
#endif

// Line ends are captured untranslated, so the expected text has CR LF from cmd and LF from sh.
std::string expectedLongOutput() {
    std::string text;
    for (int i = 1; i <= 300; ++i) {
        text += "line " + std::to_string(i);
#ifdef _WIN32
        text += "\r\n";
#else
        text += "\n";
#endif
    }
    return text;
}

TEST(RunAndCapture, ReadsEveryByteInOrder) {
    // The stale text shows that a successful run replaces the caller's string instead of appending
    // to it.
    std::string captured = "stale";
    EXPECT_EQ(runAndCapture(kLongOutput, captured), 0);
    // Guards the test itself: with LF ends the 300 lines make 2592 bytes, well past 1024, so
    // output cut off after a small buffer would be noticed.
    EXPECT_GT(captured.size(), 256u * 4);
    EXPECT_EQ(captured, expectedLongOutput());
}

TEST(RunAndCapture, ReturnsTheExitCodeAndBothStreams) {
    std::string captured;
    EXPECT_EQ(runAndCapture(kExitSeven, captured), 7);
#ifndef _WIN32
    EXPECT_NE(captured.find("out"), std::string::npos);
    EXPECT_NE(captured.find("err"), std::string::npos);
#endif
}

TEST(RunAndCapture, UnstartableCommandGivesMinusOneAndKeepsText) {
    std::string captured = "kept";
    EXPECT_EQ(runAndCapture({"no-such-program-kavrin-xyz"}, captured), -1);
    EXPECT_EQ(captured, "kept");
    // An empty command has no program to start and is answered like one that cannot be started.
    EXPECT_EQ(runAndCapture({}, captured), -1);
}

TEST(RunAndCapture, RunsInTheGivenFolderWithArgumentsUnchanged) {
    test::TempDir dir;
#ifdef _WIN32
    std::string captured;
    ASSERT_EQ(runAndCapture({"cmd", "/c", "cd"}, captured, 0, true, dir.path().string()), 0);
    EXPECT_NE(captured.find(dir.path().filename().string()), std::string::npos);
#else
    std::string captured;
    // The second "sh" becomes $0 and the odd text becomes $1. Getting it back unchanged shows that
    // it reached the child as one argument, with no shell expanding it on the way.
    ASSERT_EQ(runAndCapture({"sh", "-c", "pwd; printf '%s|' \"$1\"", "sh", "a b;$(id) 'q'"},
                            captured, 0, true, dir.path().string()),
              0);
    EXPECT_EQ(captured, dir.path().string() + "\na b;$(id) 'q'|");
#endif
}

TEST(SystemInfo, OsVersionHasNoBlanksOrLineEnds) {
    const std::string version = getOSVersion();
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_of(" \r\n"), std::string::npos) << version;
    // Each CR, LF and blank becomes one underscore and nothing is trimmed, so the CR LF at either
    // end gives two.
    EXPECT_EQ(cleanOSVersionText("\r\nMicrosoft Windows 6.1\r\n"), "__Microsoft_Windows_6.1__");
}

TEST(SystemInfo, FileVersionOfProgramAndOfFilesWithout) {
    test::TempDir dir;
    test::writeBytes(dir / "plain.txt", "no version here");
    EXPECT_EQ(getFileVersion((dir / "plain.txt").string()), "");
    EXPECT_EQ(getFileVersion((dir / "missing.exe").string()), "");
    EXPECT_EQ(getFileVersion(exeFolder() + kProgramName), KAVRIN_FILE_VERSION);
    // Blanks around the path are ignored.
    EXPECT_EQ(getFileVersion("  " + exeFolder() + kProgramName + " "), KAVRIN_FILE_VERSION);
}

TEST(SystemInfo, ExeFolderEndsWithSeparatorAndHoldsTheProgram) {
    const std::string folder = exeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), kPathSeparator);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / kProgramName));
}

TEST(SystemInfo, GuidTextIsRegistryFormAndNew) {
    const std::regex form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    const std::string a = newGuidText();
    const std::string b = newGuidText();
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_NE(a, b);
}

TEST(Md5Hex, DigestsOneBytePerUtf16Unit) {
    EXPECT_EQ(md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // 中 and é are each digested as "?", so different texts can share a digest.
    EXPECT_EQ(md5Hex("a中b"), md5Hex("a?b"));
    EXPECT_EQ(md5Hex("é"), md5Hex("?"));
    // A character outside the basic plane is two UTF-16 units.
    EXPECT_EQ(md5Hex("x\xF0\x9F\x98\x80"), md5Hex("x??"));
    // Only the letter case matters here: the digest's hex letters are upper case.
    EXPECT_EQ(md5Hex("http://127.0.0.1/a.pdf").find_first_of("abcdef"), std::string::npos);
}

}  // namespace
}  // namespace kavrin
