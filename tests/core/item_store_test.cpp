#include "core/store/item_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "core/api/page_api.h"
#include "core/store/item_text.h"
#include "core/text/json_text.h"
#include "core/text/result.h"
#include "support/files.h"
#include "support/page_api_in_folder.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

#ifdef _WIN32
const char* kLatin1 = "1252";
const char* kChinese = "936";
#else
const char* kLatin1 = "ISO-8859-1";
const char* kChinese = "GBK";
#endif

class ItemStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ItemStore store{dir.path() / "res" / "local", AnsiCodec(kLatin1)};
    std::filesystem::path file(const std::string& key) { return store.folder() / key; }
};

TEST_F(ItemStoreTest, ValuesAreStoredAsCrLfLines) {
    const struct {
        std::string value, bytes, readBack;
    } cases[] = {
        {"a\nb", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"x", "x\r\n", "x\r\n"},
        {"", "", ""},
        {"a\r\n", "a\r\n", "a\r\n"},
        {"\n", "\r\n", "\r\n"},
        {"a\rb\r\nc\n\nd", "a\r\nb\r\nc\r\n\r\nd\r\n", "a\r\nb\r\nc\r\n\r\nd\r\n"},
        {std::string("ab\0cd", 5), "ab\r\n", "ab\r\n"},
    };
    for (const auto& c : cases) {
        store.write("k", c.value);
        EXPECT_EQ(test::readBytes(file("k")), c.bytes);
        EXPECT_EQ(store.read("k"), c.readBack);
    }
}

TEST_F(ItemStoreTest, MissingItemsAndFolders) {
    EXPECT_FALSE(store.exists("never"));
    EXPECT_FALSE(std::filesystem::exists(store.folder()));  // only writing creates it
    EXPECT_EQ(store.read("never"), std::nullopt);
    EXPECT_THROW(store.remove("never"), OperationError);
    store.write("k", "v");
    std::filesystem::create_directory(file("folder"));
    EXPECT_FALSE(store.exists("folder"));  // a folder is not an item
    EXPECT_EQ(store.read("folder"), std::nullopt);
    EXPECT_FALSE(store.remove("k"));
    EXPECT_FALSE(store.exists("k"));
}

TEST_F(ItemStoreTest, CodePageTextAndUtf8Fallback) {
    store.write("latin", "café");
    EXPECT_EQ(test::readBytes(file("latin")), "caf\xE9\r\n");
    EXPECT_EQ(store.read("latin"), "café\r\n");

    store.write("cjk", "车间看图");  // not in the code page: UTF-8 with a byte-order mark
    EXPECT_EQ(test::readBytes(file("cjk")), "\xEF\xBB\xBF车间看图\r\n");
    EXPECT_EQ(store.read("cjk"), "车间看图\r\n");

    ItemStore chinese(store.folder(), AnsiCodec(kChinese));
    chinese.write("gbk", "车间");
    EXPECT_EQ(test::readBytes(file("gbk")), "\xB3\xB5\xBC\xE4\r\n");
    EXPECT_EQ(chinese.read("gbk"), "车间\r\n");
}

TEST_F(ItemStoreTest, ReadingHonoursByteOrderMarks) {
    std::filesystem::create_directories(store.folder());
    test::writeBytes(file("u8"), "\xEF\xBB\xBFx\xC3\xA9\ny");
    test::writeBytes(file("le"), std::string("\xFF\xFE"
                                             "a\0\r\0\n\0\x2D\x4E",
                                             10));
    test::writeBytes(file("be"), std::string("\xFE\xFF\0b\x4E\x2D", 6));
    EXPECT_EQ(store.read("u8"), "xé\r\ny\r\n");
    EXPECT_EQ(store.read("le"), "a\r\n中\r\n");
    EXPECT_EQ(store.read("be"), "b中\r\n");
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Keys reach items without regard to letter case, as on Windows; a write goes to the file that
// already holds the item and never renames it.
TEST_F(ItemStoreTest, KeysMatchWithoutRegardToCase) {
    store.write("IMServerConf", "v1");
    for (const char* key : {"imserverconf", "IMSERVERCONF", "IMServerConf"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(store.exists(key));
        EXPECT_EQ(store.read(key), "v1\r\n");
    }
    store.write("imserverCONF", "v2");
    EXPECT_EQ(filesIn(store.folder()), std::vector<std::string>{"IMServerConf"});
    EXPECT_EQ(test::readBytes(file("IMServerConf")), "v2\r\n");
    EXPECT_EQ(store.read("imserverconf"), "v2\r\n");
    EXPECT_FALSE(store.remove("IMSERVERconf"));
    EXPECT_FALSE(store.exists("IMServerConf"));
    EXPECT_TRUE(filesIn(store.folder()).empty());
}

#ifndef _WIN32
// A store made on a system that tells case apart may hold names that differ only in case: each
// keeps working under its exact name, a key of neither spelling reaches the first in byte
// order, and nothing is renamed or lost.
TEST_F(ItemStoreTest, NamesDifferingOnlyInCaseKeepTheirOwnItems) {
    std::filesystem::create_directories(store.folder());
    test::writeBytes(file("conf"), "lower");
    EXPECT_EQ(store.read("CONF"), "lower\r\n");  // kept for "CONF" from here on
    test::writeBytes(file("Conf"), "capital");   // beside the store: "CONF" reaches it now
    EXPECT_EQ(store.read("CONF"), "capital\r\n");
    EXPECT_EQ(store.read("conf"), "lower\r\n");
    EXPECT_EQ(store.read("Conf"), "capital\r\n");

    store.write("conf", "lower2");
    store.write("Conf", "capital2");
    EXPECT_EQ(filesIn(store.folder()), (std::vector<std::string>{"Conf", "conf"}));
    EXPECT_EQ(test::readBytes(file("conf")), "lower2\r\n");
    EXPECT_EQ(test::readBytes(file("Conf")), "capital2\r\n");

    EXPECT_TRUE(store.remove("CONF"));  // "Conf" goes; "conf" still holds the item
    EXPECT_EQ(filesIn(store.folder()), std::vector<std::string>{"conf"});
    EXPECT_EQ(store.read("CONF"), "lower2\r\n");

    // Letters beyond ASCII match as Windows matches them; a folder never holds an item.
    std::filesystem::create_directory(file("ÉTAT"));
    test::writeBytes(file("état"), "x");
    EXPECT_EQ(store.read("ÉTAT"), "x\r\n");
    EXPECT_TRUE(store.exists("ÉtAt"));
}
#endif

// Hostile keys, each with its outcome for every operation: attack_strings_test.cpp.

TEST_F(ItemStoreTest, FailedWriteKeepsTheOldValue) {
    store.write("k", "old");
    // A folder where the item's new file would go makes every write fail.
    std::filesystem::create_directory(file("dir"));
    EXPECT_THROW(store.write("dir", "new"), OperationError);
    EXPECT_TRUE(std::filesystem::is_directory(file("dir")));
    EXPECT_EQ(store.read("k"), "old\r\n");
    // A store folder that is a file: the write fails with a message, nothing is lost.
    ItemStore blocked(dir / "res" / "local" / "k", AnsiCodec(kLatin1));
    EXPECT_THROW(blocked.write("x", "y"), OperationError);
    EXPECT_EQ(store.read("k"), "old\r\n");
    // No temporary file is left behind.
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(store.folder())) {
        ++count;
    }
    EXPECT_EQ(count, 2);
}

TEST_F(ItemStoreTest, ConcurrentReadersSeeOnlyWholeValues) {
    const std::string a(64 * 1024, 'a');
    const std::string b(96 * 1024, 'b');
    store.write("k", a);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            try {
                store.write("k", i % 2 ? a : b);
            } catch (const OperationError&) {
                // Windows refuses to replace a file that a reader holds open.
            }
        }
        done = true;
    });
    int reads = 0;
    while (!done) {
        try {
            const auto text = store.read("k");
            ASSERT_TRUE(text.has_value());
            ASSERT_TRUE(*text == a + "\r\n" || *text == b + "\r\n") << text->size();
            ++reads;
        } catch (const OperationError&) {
            // A read that meets a replacement on Windows fails cleanly instead.
        }
    }
    writer.join();
    EXPECT_GT(reads, 0);
}

// What another program, a person or the store's own folder handling does to the files: every
// change finished before a read is seen by that read, though the item was read just before.
TEST_F(ItemStoreTest, ChangesMadeBesideTheStoreAreSeenAtOnce) {
    namespace fs = std::filesystem;
    const fs::path folder = store.folder();
    const struct {
        const char* change;
        std::optional<std::string> before;
        std::function<void()> apply;
        std::optional<std::string> after;
    } cases[] = {
        {"rewritten in place", "old", [&] { test::writeBytes(folder / "k", "new"); }, "new"},
        {"replaced by a rename", "old",
         [&] {
             test::writeBytes(folder / "k.tmp", "new");
             fs::rename(folder / "k.tmp", folder / "k");
         },
         "new"},
        {"removed", "old", [&] { fs::remove(folder / "k"); }, std::nullopt},
        {"created where none was", std::nullopt, [&] { test::writeBytes(folder / "k", "new"); },
         "new"},
        {"grown by appending", "old",
         [&] { std::ofstream(folder / "k", std::ios::binary | std::ios::app) << "er"; },
         "old\r\ner"},
        {"folder removed and made again", "old",
         [&] {
             fs::remove_all(folder);
             fs::create_directories(folder);
             test::writeBytes(folder / "k", "new");
         },
         "new"},
        {"folder moved away, another in its place", "old",
         [&] {
             fs::rename(folder, folder.parent_path() / "moved");
             fs::create_directories(folder);
             test::writeBytes(folder / "k", "new");
         },
         "new"},
#ifndef _WIN32
        {"changed through a link from another folder", "old",
         [&] {
             test::writeBytes(folder.parent_path() / "elsewhere", "old");
             fs::remove(folder / "k");
             fs::create_symlink(folder.parent_path() / "elsewhere", folder / "k");
             ASSERT_EQ(store.read("k"), "old\r\n");
             test::writeBytes(folder.parent_path() / "elsewhere", "new");
         },
         "new"},
        {"changed through a second name in another folder", "old",
         [&] {
             test::writeBytes(folder.parent_path() / "second", "old");
             fs::remove(folder / "k");
             fs::create_hard_link(folder.parent_path() / "second", folder / "k");
             ASSERT_EQ(store.read("k"), "old\r\n");
             test::writeBytes(folder.parent_path() / "second", "new");
         },
         "new"},
        {"rewritten by another process", "old",
         [&] {
             const std::string command = "printf new > '" + (folder / "k").string() + "'";
             ASSERT_EQ(std::system(command.c_str()), 0);
         },
         "new"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
        if (c.before) {
            store.write("k", *c.before);
        }
        const auto expectedBefore = c.before ? std::optional(*c.before + "\r\n") : std::nullopt;
        ASSERT_EQ(store.read("k"), expectedBefore);
        ASSERT_EQ(store.read("k"), expectedBefore);
        c.apply();
        const auto expectedAfter = c.after ? std::optional(*c.after + "\r\n") : std::nullopt;
        EXPECT_EQ(store.read("k"), expectedAfter);
        EXPECT_EQ(ItemStore(folder, AnsiCodec(kLatin1)).read("k"), expectedAfter);
    }
}

// A program beside the store replaces an item over and over while two readers of the store read
// it: a read that starts after a replacement finished never gives an older value.
TEST_F(ItemStoreTest, ReadersNeverFallBehindAFinishedChange) {
    const std::filesystem::path folder = store.folder();
    std::filesystem::create_directories(folder);
    const auto replace = [&](int value) {
        test::writeBytes(folder / "k.new", std::to_string(value));
        // Windows refuses to replace a file that a reader holds open; the writer tries again.
        for (std::error_code error;; error.clear()) {
            std::filesystem::rename(folder / "k.new", folder / "k", error);
            if (!error) {
                return;
            }
            std::this_thread::yield();
        }
    };
    // Nothing when the read met a replacement and failed cleanly (Windows).
    const auto valueRead = [&]() -> std::optional<int> {
        try {
            const auto text = store.read("k");
            return text ? std::stoi(*text) : -1;
        } catch (const OperationError&) {
            return std::nullopt;
        }
    };
    replace(0);
    std::atomic<int> finished{0};
    std::atomic<bool> stop{false};
    std::atomic<int> behind{0};
    const auto reader = [&] {
        while (!stop) {
            const int floor = finished;
            if (const auto value = valueRead(); value && *value < floor) {
                ++behind;
            }
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    for (int value = 1; value <= 2000; ++value) {
        replace(value);
        finished = value;
        std::optional<int> read;
        while (!read) {
            read = valueRead();
        }
        if (*read != value) {
            ADD_FAILURE() << "a read after the change to " << value << " gave " << *read;
            break;
        }
    }
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(behind, 0);
}

// The four operations of the page API on a store of the test's own.
class ItemOperations : public ::testing::Test {
protected:
    using Operation = std::string (PageApi::*)(const std::string&) const;
    Json call(Operation op, const Json& request) { return call(op, toJsonText(request)); }
    Json call(Operation op, const std::string& text) { return Json::parse(((*api).*op)(text)); }
    const std::string key = "test-" +
                            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    void TearDown() override { api->rmItem(toJsonText(Json{{"key", key}})); }
    test::PageApiInFolder api;
};

TEST_F(ItemOperations, SetGetExistRemove) {
    const Json set = call(&PageApi::setItem, Json{{"key", key}, {"val", "a\nb"}});
    EXPECT_EQ(set, (Json{{"_data", {{"key", key}, {"val", "a\nb"}}}, {"errcode", 0}}));
    const Json get = call(&PageApi::getItem, Json{{"key", key}});
    EXPECT_EQ(get["errcode"], 0);
    EXPECT_EQ(get["content"], "a\r\nb\r\n");
    EXPECT_EQ(call(&PageApi::existItem, Json{{"key", key}})["content"], true);
    const Json rm = call(&PageApi::rmItem, Json{{"key", key}});
    EXPECT_EQ(rm["errcode"], 0);
    EXPECT_EQ(rm["content"], false);
    EXPECT_EQ(call(&PageApi::existItem, Json{{"key", key}})["content"], false);
}

TEST_F(ItemOperations, NonAsciiValuesComeBackWhole) {
    call(&PageApi::setItem, Json{{"key", key}, {"val", "澄衡产线视窗系统 café"}});
    EXPECT_EQ(call(&PageApi::getItem, Json{{"key", key}})["content"], "澄衡产线视窗系统 café\r\n");
}

TEST_F(ItemOperations, EmptyValueGivesEmptyFile) {
    call(&PageApi::setItem, Json{{"key", key}, {"val", ""}});
    const Json get = call(&PageApi::getItem, Json{{"key", key}});
    EXPECT_EQ(get["errcode"], 0);
    EXPECT_EQ(get["content"], "");
    EXPECT_EQ(call(&PageApi::existItem, Json{{"key", key}})["content"], true);
}

TEST_F(ItemOperations, FailuresAnswerErrcodeOne) {
    const Json missing = call(&PageApi::getItem, Json{{"key", key}});
    EXPECT_EQ(missing, (Json{{"_data", {{"key", key}}}, {"errcode", 1}, {"errmsg", kItemNotSet}}));
    EXPECT_EQ(call(&PageApi::rmItem, Json{{"key", key}})["errmsg"], kItemNotSet);

    const Json notJson = call(&PageApi::getItem, std::string("{key:"));
    EXPECT_TRUE(notJson["_data"].is_null());
    EXPECT_EQ(notJson["errcode"], 1);

    EXPECT_EQ(call(&PageApi::setItem, Json{{"val", "x"}})["errcode"], 1);  // empty key
    EXPECT_EQ(call(&PageApi::getItem, Json{{"key", ""}})["errmsg"], kItemNotSet);
    EXPECT_EQ(call(&PageApi::rmItem, Json::object())["errmsg"], kItemNotSet);
    EXPECT_EQ(call(&PageApi::existItem, Json{{"key", ""}}),
              (Json{{"_data", {{"key", ""}}}, {"errcode", 0}, {"content", false}}));

    const Json hostile = call(&PageApi::setItem, Json{{"key", "../../evil"}, {"val", "x"}});
    EXPECT_EQ(hostile["errcode"], 1);
    EXPECT_NE(hostile["errmsg"].get<std::string>().find("不合法"), std::string::npos);
}

}  // namespace
}  // namespace kavrin
