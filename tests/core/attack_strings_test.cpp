// Item keys and document names that try to leave their folders: every one is refused, or lands
// as a plain file directly inside its folder. Nothing outside changes. The one table of hostile
// names of the core tests.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/files/named_copy.h"
#include "core/store/item_store.h"
#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "core/text/json_text.h"
#include "core/text/result.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;

// What becomes of a hostile name given as an item key or a document name.
enum class Outcome {
    // A path, a drive, a stream, a NUL, a device name or only dots and blanks: refused with the
    // store's own error (OperationError) before any file is touched, by every item operation.
    Refused,
    // Accepted as a name, but no file can be called so (too long; on Windows, bytes that are
    // not UTF-8): writing fails, reading and asking fail or find nothing.
    Unnameable,
    // A harmless name: one plain file directly inside the folder.
    Plain,
};

struct HostileName {
    std::string name;
    Outcome outcome;
};

// Real path attack forms, POSIX and Windows, aimed at a file called `token` beside or above the
// folder, or at an absolute place (`outside`); the names fuzzing found that Windows resolves
// outside an item; and ordinary names close to them that must stay accepted.
std::vector<HostileName> hostileNames(const std::string& token, const std::string& outside) {
    using namespace std::string_literals;
    std::vector<HostileName> names;
    const auto add = [&names](Outcome outcome, std::initializer_list<std::string> group) {
        for (const std::string& name : group) {
            names.push_back({name, outcome});
        }
    };
    add(Outcome::Refused,
        {
            // POSIX
            "../" + token, "../../" + token, "../../../../../../../../tmp/" + token, outside,
            "/" + token, "/etc/passwd", "./../" + token, "sub/../../" + token, "sub/" + token, ".",
            "..", "...", "....", "/", "a/", "~/" + token,
            // Windows
            "..\\" + token, "..\\..\\" + token, "C:\\" + token, "C:\\Windows\\" + token,
            "C:" + token, "c:" + token, "c:/" + token, "\\" + token, "\\\\?\\C:\\" + token,
            "\\\\.\\C:\\" + token, "\\\\127.0.0.1\\share\\" + token,
            "\\\\?\\UNC\\127.0.0.1\\share\\" + token, "sub\\" + token, "sub\\..\\..\\" + token,
            token + ":stream", token + "::$DATA", token + ":$I30:$INDEX_ALLOCATION", "CON", "con",
            "nul.txt", "com1.pdf", "LPT1", "aux .txt", "CONIN$", "conout$", "PRN.", ".. ", ". .",
            "..\\ ",
            // NUL
            token + "\0.txt"s, "a\0b"s, "\0"s, "..\0/x"s,
            // Look-alike separators next to a real one
            "\xc0\xae\xc0\xae/" + token,  // overlong "." with a real "/"
            "\xff\xfe/" + token,          // invalid UTF-8 and a separator
            "%2e%2e/" + token,            // an encoded ".." with a real "/"
        });
    // Found by fuzzing: Windows drops trailing dots and blanks from a name, so these name the
    // folder itself; the others are device names Windows resolves in any folder (the
    // superscript digits one to three count as digits there).
    add(Outcome::Refused,
        {" ", "  . ", "CONIN$.txt", "COM0", "lpt0.log", "COM\xC2\xB9", "COM\xC2\xB2.x",
         "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "lpt\xC2\xB3", "NUL.", "con . txt"});
    add(Outcome::Unnameable, {std::string(300, 'a')});  // longer than a file name may be
    // Trailing dots and blanks: Windows drops them, still one file in the folder.
    add(Outcome::Plain, {token + ".", token + " ", token + ". . "});
    // Encoded and look-alike separators are only characters in a name.
    add(Outcome::Plain, {
                            "%2e%2e%2f" + token, "%2e%2e%5c" + token, "..%2f" + token,
                            "..%5c" + token, "..%c0%af" + token,
                            "\xef\xbc\x8e\xef\xbc\x8e\xef\xbc\x8f" + token,  // full-width "../"
                            "..\xe2\x88\x95" + token,                        // division slash
                            "..\xef\xbc\xbc" + token,                        // full-width backslash
                        });
    // Ordinary names with dots and blanks inside, and names close to device names.
    add(Outcome::Plain, {"a.b", ".hidden", "a b", "console", "COM10", "LPT", "..a"});
    // Overlong forms of "../" are not UTF-8: a plain name of bytes on POSIX; Windows cannot
    // name a file by them.
    for (std::string overlong :
         {"\xc0\xae\xc0\xae\xc0\xaf"s, "\xe0\x80\xae\xe0\x80\xae\xe0\x80\xaf"s}) {
#ifdef _WIN32
        names.push_back({overlong + token, Outcome::Unnameable});
#else
        names.push_back({overlong + token, Outcome::Plain});
#endif
    }
    return names;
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
    std::vector<HostileName> names = hostileNames(token, pathToUtf8(outside));
};

TEST_F(AttackStrings, ItemKeysAreRefusedOrStayInTheirFolder) {
    const ItemStore store(dir / "a" / "b" / "local");
    fs::create_directories(store.folder());
    const auto before = treeOf(dir.path(), store.folder());
    for (const auto& [key, outcome] : names) {
        SCOPED_TRACE(::testing::Message() << "key: " << key);
        switch (outcome) {
            case Outcome::Refused:
                EXPECT_THROW(ItemStore::checkKey(key), OperationError);
                EXPECT_THROW(store.write(key, "evil"), OperationError);
                EXPECT_THROW(store.read(key), OperationError);
                EXPECT_THROW(store.exists(key), OperationError);
                EXPECT_THROW(store.remove(key), OperationError);
                break;
            case Outcome::Unnameable:
                // Windows finds no file by a name too long; POSIX fails with an error.
                EXPECT_THROW(store.write(key, "evil"), std::exception);
                EXPECT_TRUE(findsNothing([&] { return store.read(key).has_value(); }));
                EXPECT_TRUE(findsNothing([&] { return store.exists(key); }));
                EXPECT_THROW(store.remove(key), std::exception);
                break;
            case Outcome::Plain:
                EXPECT_NO_THROW(store.write(key, "evil"));
                EXPECT_EQ(store.read(key), std::optional<std::string>("evil\r\n"));
                EXPECT_TRUE(onlyPlainFiles(store.folder()));
                EXPECT_FALSE(store.remove(key));  // gone
                break;
        }
        EXPECT_EQ(treeOf(dir.path(), store.folder()), before);
    }
    EXPECT_TRUE(fs::is_empty(store.folder()));
}

TEST_F(AttackStrings, DocumentNamesAreRefusedOrStayInTheirFolder) {
    const fs::path document = dir / "a" / "b" / "doc";
    test::writeBytes(document, "document");
    const fs::path folder = dir / "a" / "b" / "doc_folder";
    const auto before = treeOf(dir.path(), folder);
    for (const auto& [name, outcome] : names) {
        SCOPED_TRACE(::testing::Message() << "name: " << name);
        if (outcome == Outcome::Plain) {
            fs::path copy;
            ASSERT_NO_THROW(copy = copyToNamedFolder(document, name));
            EXPECT_EQ(copy.parent_path(), folder);
            EXPECT_EQ(test::readBytes(copy), "document");
            EXPECT_TRUE(onlyPlainFiles(folder));
            fs::remove(copy);
        } else {
            EXPECT_THROW(copyToNamedFolder(document, name), std::exception);
        }
        EXPECT_EQ(treeOf(dir.path(), folder), before);
    }
    EXPECT_EQ(test::readBytes(document), "document");
}

}  // namespace
}  // namespace kavrin
