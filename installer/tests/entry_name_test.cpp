// Entry names as paths below the installation folder.
#include <gtest/gtest.h>

#include "installer/entry_name.h"
#include "installer/install_error.h"

namespace kavrin::installer {
namespace {

// Each row gives an archive name, the relative path expected and whether the name stands for a
// folder. Empty and "." parts drop out, so "a//b/./c" becomes a/b/c; a backslash separates like a
// slash; "./" leaves an empty path, the target folder itself.
TEST(EntryName, SafeNamesBecomeRelativePaths) {
    const struct {
        const char* name;
        const char* path;
        bool folder;
    } cases[] = {
        {"HXKavrin", "HXKavrin", false},
        {"locales/", "locales", true},
        {"locales/zh-CN.pak", "locales/zh-CN.pak", false},
        {"swiftshader\\libEGL.dll", "swiftshader/libEGL.dll", false},
        {"a//b/./c", "a/b/c", false},
        {"./", "", true},
        {"a..b/..c/d..", "a..b/..c/d..", false},              // dots inside a name are fine
        {"CONFIG/console.txt", "CONFIG/console.txt", false},  // device names only whole
        {"澄衡/文件.txt", "澄衡/文件.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safeEntryPath(c.name), c.path) << c.name;
        EXPECT_EQ(isFolderEntry(c.name), c.folder) << c.name;
    }
}

// ".." is refused even where the path as a whole would stay inside, as in "a/..". Parts made only
// of dots and blanks, a colon anywhere, and device names in either case, with or without an
// extension, are refused too.
TEST(EntryName, NamesLeavingTheFolderAreRefused) {
    for (const char* name : {"",        "/etc/passwd", "\\evil", "//server/share/x", "../x",
                             "..",      "a/../../x",   "a/..",   "a\\..\\..\\x",     "C:/Windows/x",
                             "c:evil",  "Z:",          "./../x", "a/b/../../../x",   "...",
                             "a/. ./x", "a/.. /x",     "CON",    "a/nul.txt",        "com1",
                             "ab:c",    "x/y:z"}) {
        try {
            safeEntryPath(name);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining names are still tried.
            ADD_FAILURE() << "accepted: " << name;
        } catch (const InstallError& error) {
            // The message must quote the name as given; for the empty name that is a pair of
            // quotes.
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + name + "\""),
                      std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace kavrin::installer
