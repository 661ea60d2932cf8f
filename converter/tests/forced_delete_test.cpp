/*
 * Checks that forceDeleteFile removes a file without write permission, and that a missing path or
 * a folder causes neither an exception nor a deletion.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "converter/logic/forced_delete.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace mirvox {
namespace {

namespace fs = std::filesystem;

TEST(ForcedDelete, RemovesAReadOnlyFile) {
    kavrin::test::TempDir dir;
    const fs::path file = dir / "part.sldprt.All Reviews.markup";
    kavrin::test::writeBytes(file, "old markup");
    // On Windows, removing the write permissions sets the read-only attribute, which makes a plain
    // delete fail.
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    forceDeleteFile(file.string());

    EXPECT_FALSE(fs::exists(file));
}

TEST(ForcedDelete, SwallowsWhatItCannotDo) {
    kavrin::test::TempDir dir;
    EXPECT_NO_THROW(forceDeleteFile((dir / "missing.markup").string()));
    // A folder is not a file; it stays.
    fs::create_directory(dir / "folder.markup");
    EXPECT_NO_THROW(forceDeleteFile((dir / "folder.markup").string()));
    // The folder is empty, so a delete that accepted folders would have removed it.
    EXPECT_TRUE(fs::is_directory(dir / "folder.markup"));
}

}  // namespace
}  // namespace mirvox
