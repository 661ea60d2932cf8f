// Resources appended to the installer's file, and read back from it.
#include <gtest/gtest.h>

#include "installer/appended_resources.h"
#include "installer/install_error.h"
#include "installer/installer_resources.h"
#include "installer/tests/installer_support.h"
#include "support/temp_dir.h"

namespace kavrin::installer {
namespace {

using test::readBytes;
using test::writeBytes;

// Every test starts from a newly built "installer" in its own temporary folder: SetUp writes a
// program and three resource sources there, then attachResources joins them. The tests read that
// file back, or spoil copies of it.
class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes(dir / "program", program);
        writeBytes(dir / "payload", payload);
        writeBytes(dir / "settings", "1.2.3.4\r\n9280\r\n");
        writeBytes(dir / "empty", "");
        attachResources(dir / "program",
                        {{"KAVRIN", dir / "payload"},
                         {"KAVRINCONFIG", dir / "settings"},
                         {"EMPTY", dir / "empty"}},
                        dir / "installer");
    }
    kavrin::test::TempDir dir;
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and E is one. The text is 4 + 10000 bytes long.
    const std::string program = std::string(
                                    "\x7f"
                                    "ELF",
                                    4) +
                                std::string(10000, 'p');
    // 3 << 20 is 3145728, so the payload has 4 + 3145728 + 3 = 3145735 bytes. The different ending
    // shows up a copy that stops early or loses its last block.
    const std::string payload = std::string("PK\x03\x04", 4) + std::string(3 << 20, 'z') + "end";
};

TEST_F(Resources, ProgramKeepsItsBytesAndRuns) {
    const std::string installer = readBytes(dir / "installer");
    // Resources may only follow the program: its first 10004 bytes must stay as they were.
    EXPECT_EQ(installer.substr(0, program.size()), program);
    const auto perms = std::filesystem::status(dir / "installer").permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    // The ".partial" name must be gone once attaching has succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir / "installer.partial"));
}

TEST_F(Resources, ReadByNameInAnyCase) {
    const InstallerResources resources(dir / "installer");
    // The name was attached in upper case, so two of these spellings differ from the stored one.
    for (const char* name : {"kavrinconfig", "KAVRINCONFIG", "KavrinConfig"}) {
        EXPECT_TRUE(resources.contains(name));
        EXPECT_EQ(resources.read(name), "1.2.3.4\r\n9280\r\n");
    }
    EXPECT_EQ(resources.size("kavrin"), payload.size());
    // An empty resource is present and reads as empty text, while a missing one throws.
    EXPECT_EQ(resources.read("empty"), "");
    resources.copyTo(kPayloadResource, dir / "copy.zip");
    EXPECT_EQ(readBytes(dir / "copy.zip"), payload);
}

TEST_F(Resources, MissingResourceIsAClearError) {
    const InstallerResources resources(dir / "installer");
    EXPECT_FALSE(resources.contains("kavrin2"));
    try {
        resources.read("kavrin2");
        FAIL();
    } catch (const InstallError& error) {
        EXPECT_NE(std::string(error.what()).find("缺少资源 kavrin2"), std::string::npos);
    }
    EXPECT_THROW(resources.copyTo("kavrin2", dir / "x"), InstallError);
    // The failed copy must not leave an empty target behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST_F(Resources, FilesWithoutAValidDirectoryCarryNone) {
    const std::string whole = readBytes(dir / "installer");
    std::string badVersion = whole;
    // Positions are counted from the end of the file, so they hold for any payload size. Each
    // spoiled copy differs from the good installer in this one byte, so no other damage can
    // explain the refusal.
    badVersion[badVersion.size() - 12] = 9;
    std::string badOffset = whole;
    badOffset[badOffset.size() - 17] = '\x7f';  // directory offset far beyond the file
    std::string badCount = whole;
    badCount[badCount.size() - 16] = 100;  // more records than the directory holds
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain program", program},
        {"empty file", ""},
        {"shorter than the trailer", whole.substr(whole.size() - 10)},
        {"cut at the end", whole.substr(0, whole.size() - 1)},
        {"unknown version", badVersion},
        {"directory offset out of range", badOffset},
        {"too many records", badCount},
    };
    // Opening a spoiled file must not throw. The reader just knows no resources, and only a read
    // reports the error.
    for (const auto& c : cases) {
        writeBytes(dir / "broken", c.bytes);
        const InstallerResources resources(dir / "broken");
        EXPECT_FALSE(resources.contains("kavrin")) << c.what;
        EXPECT_THROW(resources.read("kavrinconfig"), InstallError) << c.what;
    }
    // A file that does not exist is treated like one without resources.
    EXPECT_FALSE(InstallerResources(dir / "does-not-exist").contains("kavrin"));
}

TEST_F(Resources, UnwritableTargetIsAClearError) {
    const InstallerResources resources(dir / "installer");
    // A folder where the file must go.
    std::filesystem::create_directories(dir / "taken.zip");
    EXPECT_THROW(resources.copyTo("kavrin", dir / "taken.zip"), InstallError);
    EXPECT_THROW(resources.copyTo("kavrin", dir / "no-such-folder" / "x.zip"), InstallError);
}

TEST_F(Resources, AttachRefusesMissingInputs) {
    // A missing program is an error even when there is nothing to attach.
    EXPECT_THROW(attachResources(dir / "nothing", {}, dir / "out"), InstallError);
    EXPECT_THROW(attachResources(dir / "program", {{"KAVRIN", dir / "nothing"}}, dir / "out"),
                 InstallError);
    // Checked after both failures: neither the output nor its partial file may remain.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.partial"));
}

}  // namespace
}  // namespace kavrin::installer
