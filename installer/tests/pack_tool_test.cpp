// The build tool that packs the payload: folder entries, deflate, modes and time stamps.
#include <gtest/gtest.h>
#include <zip.h>

#include "core/system/run_capture.h"
#include "installer/tests/installer_support.h"
#include "installer/unzip_archive.h"
#include "support/temp_dir.h"

namespace kavrin::installer {
namespace {

using test::readBytes;
using test::writeBytes;

// Runs the pack tool as a separate process on a small tree, then checks its archive three ways: by
// entry names, through libzip for the compression method, and by unpacking it with the installer's
// own extractArchive. That last step ties the two sides together, since what the tool writes must
// be what the installer can restore. A final run with a bad entry name must fail.
TEST(PackTool, PacksFilesAndTreesWithFolderEntries) {
    kavrin::test::TempDir dir;
    std::filesystem::create_directories(dir / "tree" / "locales" / "deep");
    writeBytes(dir / "tree" / "locales" / "zh-CN.pak", std::string(5000, 'z'));
    writeBytes(dir / "tree" / "locales" / "deep" / "x.bin", "x");
    writeBytes(dir / "HXKavrin", std::string(8000, 'h'));
    std::filesystem::permissions(dir / "HXKavrin", std::filesystem::perms(0755));

    std::string output;
    ASSERT_EQ(
        runAndCapture({KAVRIN_PACK, "payload", (dir / "p.zip").string(),
                       "HXKavrin=" + (dir / "HXKavrin").string(), "res=" + (dir / "tree").string(),
                       "bin/tool=" + (dir / "HXKavrin").string()},
                      output),
        0)
        << output;
    // Folder entries come first, then files, each group in byte order whatever the argument order,
    // so "HXKavrin" precedes "bin/tool". "bin/" has no folder on disk: it is derived from the name
    // "bin/tool".
    EXPECT_EQ(
        test::entryNames(dir / "p.zip"),
        (std::vector<std::string>{"bin/", "res/", "res/locales/", "res/locales/deep/", "HXKavrin",
                                  "bin/tool", "res/locales/deep/x.bin", "res/locales/zh-CN.pak"}));
    // No partial file may remain beside the finished archive.
    EXPECT_FALSE(std::filesystem::exists(dir / "p.zip.partial"));

    int code = 0;
    zip_t* zip = zip_open((dir / "p.zip").c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(zip, nullptr);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat(zip, "HXKavrin", 0, &stat), 0);
    EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
    zip_discard(zip);

    std::filesystem::create_directories(dir / "out");
    extractArchive(dir / "p.zip", dir / "out");
    EXPECT_EQ(readBytes(dir / "out" / "res" / "locales" / "zh-CN.pak"), std::string(5000, 'z'));
    // The mode set on the source file has to survive both packing and unpacking, or the program
    // would not be executable once installed.
    EXPECT_EQ(std::filesystem::status(dir / "out" / "HXKavrin").permissions(),
              std::filesystem::perms(0755));

    // Entry names that would leave the installation folder are refused at build time already.
    EXPECT_NE(runAndCapture({KAVRIN_PACK, "payload", (dir / "q.zip").string(),
                             "../HXKavrin=" + (dir / "HXKavrin").string()},
                            output),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir / "q.zip"));
}

}  // namespace
}  // namespace kavrin::installer
