// Item keys and document names that try to leave their folders: every one is refused, or lands
// as a plain file directly inside its folder. Nothing outside changes.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>

#include "atomic_file.h"
#include "item_store.h"
#include "json_text.h"
#include "named_copy.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;

// Real path attack forms, POSIX and Windows, aimed at a file called `token` beside or above the
// folder, or at an absolute place.
std::vector<std::string> attackStrings(const std::string& token, const std::string& outside) {
    using namespace std::string_literals;
    return {
        // POSIX
        "../" + token, "../../" + token, "../../../../../../../../tmp/" + token, outside,
        "/" + token, "./../" + token, "sub/../../" + token, "sub/" + token, ".", "..", "...",
        "....", "/", "a/", "~/" + token,
        // Windows
        "..\\" + token, "..\\..\\" + token, "C:\\" + token, "C:" + token, "c:/" + token,
        "\\" + token, "\\\\?\\C:\\" + token, "\\\\.\\C:\\" + token,
        "\\\\127.0.0.1\\share\\" + token, "\\\\?\\UNC\\127.0.0.1\\share\\" + token,
        "sub\\..\\..\\" + token, token + ":stream", token + "::$DATA",
        token + ":$I30:$INDEX_ALLOCATION", "CON", "con", "nul.txt", "com1.pdf", "LPT1", "aux .txt",
        "CONIN$", "conout$", "PRN.", ".. ", ". .", "..\\ ", token + ".", token + " ",
        token + ". . ",
        // NUL
        token + "\0.txt"s, "\0"s, "..\0/x"s,
        // Encoded and look-alike separators
        "%2e%2e%2f" + token, "%2e%2e/" + token, "..%2f" + token, "..%5c" + token,
        "%2e%2e%5c" + token, "..%c0%af" + token,
        "\xc0\xae\xc0\xae/" + token,                     // overlong "." with a real "/"
        "\xc0\xae\xc0\xae\xc0\xaf" + token,              // overlong "../"
        "\xe0\x80\xae\xe0\x80\xae\xe0\x80\xaf" + token,  // three-byte overlong "../"
        "\xef\xbc\x8e\xef\xbc\x8e\xef\xbc\x8f" + token,  // full-width "../"
        "..\xe2\x88\x95" + token,                        // division slash
        "..\xef\xbc\xbc" + token,                        // full-width backslash
        "\xff\xfe/" + token,                             // invalid UTF-8 and a separator
        std::string(300, 'a'),                           // longer than a file name may be
    };
}

// Every file and folder below `root` except those below `skip`, with the files' bytes.
std::map<std::string, std::string> treeOf(const fs::path& root, const fs::path& skip) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        tree[pathToUtf8(it->path())] = it->is_directory() ? "<dir>" : test::readBytes(it->path());
    }
    return tree;
}

// True when everything in `folder` is a plain file directly inside it.
bool onlyPlainFiles(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            return false;
        }
    }
    return true;
}

class AttackStrings : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "a" / "b");
        // The targets the strings aim at, each holding a secret.
        for (const fs::path& target :
             {dir / token, dir / "a" / token, dir / "a" / "b" / token, dir / "a" / "b" / "sub"}) {
            test::writeBytes(target, "secret");
        }
    }
    void TearDown() override {
        EXPECT_FALSE(fs::exists(outside)) << pathToUtf8(outside);
        EXPECT_FALSE(fs::exists(fs::path("/tmp") / token));
        EXPECT_FALSE(fs::exists(fs::path("C:\\") / token));
    }
    std::string token = "kavrin-attack-" + std::to_string(std::random_device{}());
    test::TempDir dir;
    fs::path outside = fs::temp_directory_path() / (token + "-abs");
    std::vector<std::string> strings = attackStrings(token, pathToUtf8(outside));
};

TEST_F(AttackStrings, TheTableIsLarge) {
    EXPECT_GE(strings.size(), 30u);
}

TEST_F(AttackStrings, ItemKeysAreRefusedOrStayInTheirFolder) {
    const ItemStore store(dir / "a" / "b" / "local");
    fs::create_directories(store.folder());
    const auto before = treeOf(dir.path(), store.folder());
    int accepted = 0;
    for (const std::string& key : strings) {
        SCOPED_TRACE(::testing::Message() << "key: " << key);
        bool written = false;
        try {
            store.write(key, "evil");
            written = true;
        } catch (const std::exception& e) {  // the page gets it as errcode 1
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        if (written) {
            ++accepted;
            EXPECT_EQ(store.read(key), std::optional<std::string>("evil\r\n"));
            EXPECT_TRUE(onlyPlainFiles(store.folder()));
            EXPECT_FALSE(store.remove(key));  // gone
        } else {
            // A refused key reaches nothing, for reading or removing either.
            try {
                EXPECT_FALSE(store.read(key).has_value());
                EXPECT_FALSE(store.exists(key));
            } catch (const std::exception&) {
            }
        }
        EXPECT_EQ(treeOf(dir.path(), store.folder()), before);
    }
    EXPECT_TRUE(fs::is_empty(store.folder()));
    std::cout << accepted << " of " << strings.size() << " keys stayed inside as plain items\n";
}

TEST_F(AttackStrings, DocumentNamesAreRefusedOrStayInTheirFolder) {
    const fs::path document = dir / "a" / "b" / "doc";
    test::writeBytes(document, "document");
    const fs::path folder = dir / "a" / "b" / "doc_folder";
    const auto before = treeOf(dir.path(), folder);
    int accepted = 0;
    for (const std::string& name : strings) {
        SCOPED_TRACE(::testing::Message() << "name: " << name);
        try {
            const fs::path copy = copyToNamedFolder(document, name);
            ++accepted;
            EXPECT_EQ(copy.parent_path(), folder);
            EXPECT_EQ(test::readBytes(copy), "document");
            EXPECT_TRUE(onlyPlainFiles(folder));
            fs::remove(copy);
        } catch (const std::exception& e) {  // the page gets it as errcode 1
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        EXPECT_EQ(treeOf(dir.path(), folder), before);
        EXPECT_EQ(test::readBytes(document), "document");
    }
    std::cout << accepted << " of " << strings.size() << " names stayed inside as plain copies\n";
}

}  // namespace
}  // namespace kavrin
