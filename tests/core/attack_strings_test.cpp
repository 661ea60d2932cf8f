// Item keys and document names that try to leave their folders: every one is refused, or lands
// as a plain file directly inside its folder. Nothing outside changes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "core/files/named_copy.h"
#include "core/files/utf8_path.h"
#include "core/store/atomic_file.h"
#include "core/store/item_store.h"
#include "core/text/json_text.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;

// Real path attack forms, POSIX and Windows, aimed at a file called `token` beside or above the
// folder, or at an absolute place. `refused` ones must fail with an error the page gets; `plain`
// ones are harmless names and must land as one plain file directly inside the folder.
struct AttackTable {
    std::vector<std::string> refused;
    std::vector<std::string> plain;
};

AttackTable attackStrings(const std::string& token, const std::string& outside) {
    using namespace std::string_literals;
    AttackTable table;
    table.refused = {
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
        "CONIN$", "conout$", "PRN.", ".. ", ". .", "..\\ ",
        // NUL
        token + "\0.txt"s, "\0"s, "..\0/x"s,
        // Look-alike separators next to a real one
        "\xc0\xae\xc0\xae/" + token,  // overlong "." with a real "/"
        "\xff\xfe/" + token,          // invalid UTF-8 and a separator
        "%2e%2e/" + token,            // an encoded ".." with a real "/"
        std::string(300, 'a'),        // longer than a file name may be
    };
    table.plain = {
        // Trailing dots and blanks (Windows drops them: still one file in the folder)
        token + ".", token + " ", token + ". . ",
        // Encoded separators are only characters in a name
        "%2e%2e%2f" + token, "%2e%2e%5c" + token, "..%2f" + token, "..%5c" + token,
        "..%c0%af" + token,
        "\xef\xbc\x8e\xef\xbc\x8e\xef\xbc\x8f" + token,  // full-width "../"
        "..\xe2\x88\x95" + token,                        // division slash
        "..\xef\xbc\xbc" + token,                        // full-width backslash
    };
    // Overlong forms of "../" are not UTF-8: a plain name of bytes on POSIX; Windows cannot
    // name a file by them.
    for (std::string overlong :
         {"\xc0\xae\xc0\xae\xc0\xaf"s, "\xe0\x80\xae\xe0\x80\xae\xe0\x80\xaf"s}) {
#ifdef _WIN32
        table.refused.push_back(overlong + token);
#else
        table.plain.push_back(overlong + token);
#endif
    }
    return table;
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

// True when `found` fails with an error or finds nothing.
bool findsNothing(const std::function<bool()>& found) {
    try {
        return !found();
    } catch (const std::exception&) {
        return true;
    }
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
    AttackTable strings = attackStrings(token, pathToUtf8(outside));
};

TEST_F(AttackStrings, ItemKeysAreRefusedOrStayInTheirFolder) {
    const ItemStore store(dir / "a" / "b" / "local");
    fs::create_directories(store.folder());
    const auto before = treeOf(dir.path(), store.folder());
    for (const std::string& key : strings.refused) {
        SCOPED_TRACE(::testing::Message() << "refused key: " << key);
        // Refused for writing, and reaching nothing for reading, asking or removing either:
        // each fails with an error or finds no item (Windows finds no file by a name too long).
        EXPECT_THROW(store.write(key, "evil"), std::exception);
        EXPECT_TRUE(findsNothing([&] { return store.read(key).has_value(); }));
        EXPECT_TRUE(findsNothing([&] { return store.exists(key); }));
        EXPECT_THROW(store.remove(key), std::exception);
        EXPECT_EQ(treeOf(dir.path(), store.folder()), before);
    }
    for (const std::string& key : strings.plain) {
        SCOPED_TRACE(::testing::Message() << "plain key: " << key);
        EXPECT_NO_THROW(store.write(key, "evil"));
        EXPECT_EQ(store.read(key), std::optional<std::string>("evil\r\n"));
        EXPECT_TRUE(onlyPlainFiles(store.folder()));
        EXPECT_FALSE(store.remove(key));  // gone
        EXPECT_EQ(treeOf(dir.path(), store.folder()), before);
    }
    EXPECT_TRUE(fs::is_empty(store.folder()));
}

TEST_F(AttackStrings, DocumentNamesAreRefusedOrStayInTheirFolder) {
    const fs::path document = dir / "a" / "b" / "doc";
    test::writeBytes(document, "document");
    const fs::path folder = dir / "a" / "b" / "doc_folder";
    const auto before = treeOf(dir.path(), folder);
    for (const std::string& name : strings.refused) {
        SCOPED_TRACE(::testing::Message() << "refused name: " << name);
        EXPECT_THROW(copyToNamedFolder(document, name), std::exception);
        EXPECT_EQ(treeOf(dir.path(), folder), before);
    }
    for (const std::string& name : strings.plain) {
        SCOPED_TRACE(::testing::Message() << "plain name: " << name);
        fs::path copy;
        ASSERT_NO_THROW(copy = copyToNamedFolder(document, name));
        EXPECT_EQ(copy.parent_path(), folder);
        EXPECT_EQ(test::readBytes(copy), "document");
        EXPECT_TRUE(onlyPlainFiles(folder));
        fs::remove(copy);
        EXPECT_EQ(treeOf(dir.path(), folder), before);
    }
    EXPECT_EQ(test::readBytes(document), "document");
}

}  // namespace
}  // namespace kavrin
