// Extracting archives into folders: paths, overwriting, time stamps, progress, refusals.
#include <gtest/gtest.h>

#include <chrono>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "installer/install_error.h"
#include "installer/tests/installer_support.h"
#include "installer/unzip_archive.h"
#include "support/temp_dir.h"

namespace kavrin::installer {
namespace {

using test::readBytes;
using test::treeOf;
using test::writeBytes;
using test::writeZip;
using test::ZipItem;

// The file clock may count from another epoch than the system clock, so the time is converted
// before it becomes a time_t that can be compared with t1 and t2.
time_t modifiedTime(const std::filesystem::path& file) {
    const auto time = std::filesystem::last_write_time(file);
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
}

// 2001-02-03 and 2019-11-30, local time, even seconds.
time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: February 2001 becomes 101 and 1.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date; a
    // fixed 0 would be an hour off where it does.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Text that deflates well but not to nothing, so damage to its compressed form shows.
std::string largeContent() {
    std::string text;
    // Joins the squares of 0, 1, 2 and so on until the text reaches 300000 bytes; the last number
    // may carry it a little past that. The result is the same on each call, so tests compare a
    // file with a fresh call.
    for (unsigned long i = 0; text.size() < 300000; ++i) {
        text += std::to_string(i * i) + (i % 7 ? " " : "\n");
    }
    return text;
}

// Each test starts from a new archive that mixes the shapes an extraction must handle: a folder
// with its own entry, files whose parent folders have none, an empty file, a large deflated file
// and a nested name in Chinese characters.
class Extraction : public ::testing::Test {
protected:
    void SetUp() override {
        writeZip(archive, {
                              {"HXKavrin", largeContent(), t1, 0755},
                              {"locales/", "", t1},
                              {"locales/zh-CN.pak", "pak", t2, 0644},
                              {"swiftshader/libEGL.so", "egl", t2},
                              {"empty.txt", "", t1},
                              {"深/层/文件.txt", "中文", t2},
                          });
    }
    kavrin::test::TempDir dir;
    const std::filesystem::path archive = dir / "payload.zip";
    // ZIP's basic time stamps count in steps of two seconds, so the even seconds 6 and 58 come
    // back unchanged where an odd one would not.
    const time_t t1 = localTime(2001, 2, 3, 4, 5, 6);
    const time_t t2 = localTime(2019, 11, 30, 23, 59, 58);
    // Folders are listed too, also those the archive only implies, such as "swiftshader". The
    // order is by bytes, which puts the Chinese names last.
    const std::vector<std::string> expectedTree = {
        "HXKavrin",
        "empty.txt",
        "locales",
        "locales/zh-CN.pak",
        "swiftshader",
        "swiftshader/libEGL.so",
        "深",
        "深/层",
        "深/层/文件.txt",
    };
};

TEST_F(Extraction, WritesEveryEntryWithItsPathAndTime) {
    // A folder with blanks and Chinese characters in its name.
    const auto target = dir.path() / "new" / pathFromUtf8("安装 目录") / "HX Kavrin";
    std::filesystem::create_directories(target);
    extractArchive(archive, target);

    EXPECT_EQ(treeOf(target), expectedTree);
    EXPECT_EQ(readBytes(target / "HXKavrin"), largeContent());
    EXPECT_EQ(readBytes(target / "locales" / "zh-CN.pak"), "pak");
    EXPECT_EQ(readBytes(target / "empty.txt"), "");
    EXPECT_EQ(readBytes(target / pathFromUtf8("深/层/文件.txt")), "中文");

    // Both times are checked, so one fixed time given to all files would not pass.
    EXPECT_EQ(modifiedTime(target / "HXKavrin"), t1);
    EXPECT_EQ(modifiedTime(target / "locales" / "zh-CN.pak"), t2);
    EXPECT_EQ(modifiedTime(target / "empty.txt"), t1);
}

TEST_F(Extraction, SecondRunReplacesFilesAndLeavesOneCopyOfEach) {
    const auto target = dir / "target";
    std::filesystem::create_directories(target);
    extractArchive(archive, target);
    writeBytes(target / "HXKavrin", "changed by the user");
    // 1 MiB in place of 3 bytes: writing over the old file without cutting it off would leave the
    // old tail behind "pak".
    writeBytes(target / "locales" / "zh-CN.pak", std::string(1 << 20, 'l'));  // longer than new
    // The archive has no entry of this name, so the second run must leave the file alone.
    writeBytes(target / "user-file", "kept");

    extractArchive(archive, target);

    auto expected = expectedTree;
    expected.push_back("user-file");
    // "user-file" belongs between the swiftshader paths and the Chinese names, so appending it
    // alone would not match the order of the tree.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(treeOf(target), expected);  // no pending files left beside the real ones
    EXPECT_EQ(readBytes(target / "HXKavrin"), largeContent());
    EXPECT_EQ(readBytes(target / "locales" / "zh-CN.pak"), "pak");
    EXPECT_EQ(readBytes(target / "user-file"), "kept");
}

TEST_F(Extraction, ProgressComesPerEntryInArchiveOrder) {
    const auto target = dir / "target";
    std::filesystem::create_directories(target);
    std::vector<UnzipProgress> calls;
    extractArchive(archive, target, [&](const UnzipProgress& p) { calls.push_back(p); });

    std::vector<std::string> order;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto& call = calls[i];
        // A changed name starts the next entry. The first call takes this branch because the order
        // is still empty, which keeps the index i - 1 in the other branch within range.
        if (order.empty() || order.back() != call.fileName) {
            order.push_back(call.fileName);
        } else {
            EXPECT_GE(call.position, calls[i - 1].position) << call.fileName;
        }
        EXPECT_LE(call.position, call.uncompressedSize) << call.fileName;
        // The last call of an entry is the one before a new name or the end of the list; the size
        // test comes first so that i + 1 is not read past the end.
        const bool last = i + 1 == calls.size() || calls[i + 1].fileName != call.fileName;
        if (last) {
            // The call after the entry was written reports all of it, and the file is there.
            EXPECT_EQ(call.position, call.uncompressedSize) << call.fileName;
            EXPECT_TRUE(std::filesystem::exists(target / pathFromUtf8(call.fileName)))
                << call.fileName;
        }
    }
    EXPECT_EQ(order, test::entryNames(archive));

    // The large entry reports while it is decompressed, with its header's sizes.
    const auto large = std::count_if(calls.begin(), calls.end(), [](const UnzipProgress& p) {
        return p.fileName == "HXKavrin";
    });
    // Three calls mean at least two before the closing one, so the entry is reported in steps and
    // not just at its end.
    EXPECT_GE(large, 3);
    const auto& first = calls.front();
    EXPECT_EQ(first.fileName, "HXKavrin");
    EXPECT_EQ(first.uncompressedSize, largeContent().size());
    EXPECT_GT(first.compressedSize, 0u);
    EXPECT_LT(first.compressedSize, first.uncompressedSize);  // deflated
}

TEST_F(Extraction, HostileNamesAreRefusedBeforeAnythingIsWritten) {
    for (const char* name : {"../escape", "/tmp/kavrin-absolute", "a/../../escape",
                             "a\\..\\..\\escape", "C:/escape", "c:escape"}) {
        const auto hostile = dir / "hostile.zip";
        // The harmless entry comes first: code that checked each name just before writing it would
        // leave that file behind. An empty target therefore shows that the names are checked ahead
        // of the first write.
        writeZip(hostile, {{"first-safe-file", "ok"}, {name, "evil"}});
        // The target sits one level down in its own box, so "../escape" would land in the box and
        // show up in the tree below.
        const auto target = dir / "box" / "target";
        std::filesystem::create_directories(target);
        try {
            extractArchive(hostile, target);
            ADD_FAILURE() << "extracted " << name;
        } catch (const InstallError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
        EXPECT_TRUE(treeOf(dir / "box") == std::vector<std::string>{"target"}) << name;
        EXPECT_FALSE(std::filesystem::exists("/tmp/kavrin-absolute"));
        // Clears the box so that the next name starts from an empty one.
        std::filesystem::remove_all(dir / "box");
    }
}

TEST_F(Extraction, UnreadableArchivesAndBlockedPathsAreClearErrors) {
    const auto target = dir / "target";
    std::filesystem::create_directories(target);
    writeBytes(dir / "garbage.zip", "this is no zip archive");
    std::string truncated = readBytes(archive);
    // A ZIP archive keeps its directory at the end, so the first half alone has lost it.
    writeBytes(dir / "truncated.zip", truncated.substr(0, truncated.size() / 2));
    std::string corrupt = readBytes(archive);
    // XOR with a value other than zero is sure to change the byte. The directory at the end stays
    // whole, so the archive still opens and the damage shows only when the entry is read.
    corrupt[200] ^= 0x55;  // inside the first entry's compressed data
    writeBytes(dir / "corrupt.zip", corrupt);

    const struct {
        std::filesystem::path archive;
        const char* message;
    } cases[] = {
        {dir / "missing.zip", "无法读取安装包"},
        {dir / "garbage.zip", "无法读取安装包"},
        {dir / "truncated.zip", "无法读取安装包"},
        {dir / "corrupt.zip", "无法读取安装包"},
    };
    for (const auto& c : cases) {
        try {
            extractArchive(c.archive, target);
            ADD_FAILURE() << c.archive;
        } catch (const InstallError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        // A corrupt entry leaves no half-written file behind.
        EXPECT_FALSE(std::filesystem::exists(target / "HXKavrin")) << c.archive;
        for (const auto& item : std::filesystem::directory_iterator(target)) {
            EXPECT_NE(item.path().filename().string().front(), '.') << item.path();
        }
    }

    // A regular file where a folder must go, and a folder where a file must go.
    writeBytes(target / "locales", "a file");
    std::filesystem::create_directories(target / "HXKavrin");
    try {
        extractArchive(archive, target);
        FAIL();
    } catch (const InstallError& error) {
        EXPECT_NE(std::string(error.what()).find("HXKavrin"), std::string::npos) << error.what();
    }
    // The first run fails at HXKavrin, the first entry, before it gets to "locales". With that
    // folder gone, the second run gets past it and fails at the regular file standing where the
    // folder "locales" must go.
    std::filesystem::remove_all(target / "HXKavrin");
    try {
        extractArchive(archive, target);
        FAIL();
    } catch (const InstallError& error) {
        EXPECT_NE(std::string(error.what()).find("无法创建目录"), std::string::npos)
            << error.what();
    }
}

TEST(ArchiveSize, IsTheFileSize) {
    kavrin::test::TempDir dir;
    writeBytes(dir / "a.zip", std::string(12345, 'a'));
    EXPECT_EQ(GetArchiveSize(dir / "a.zip"), 12345u);
    // A missing file must throw and not count as size 0.
    EXPECT_THROW(GetArchiveSize(dir / "missing.zip"), InstallError);
}

}  // namespace
}  // namespace kavrin::installer
