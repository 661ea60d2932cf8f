// Registration of Mirvox.exe under HKEY_CLASSES_ROOT, checked in the registry itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/system/run_capture.h"
#include "core/system/system_info.h"
#include "core/text/text_codec.h"
#include "support/temp_dir.h"

namespace mirvox::test {
namespace {

namespace fs = std::filesystem;

const std::wstring kClsidKey = L"CLSID\\{F5EC6F47-32E7-4A43-86C9-0DD8BCBB2B08}";
const std::wstring kProgIdKey = L"Mirvox.eDrawings2021X64Intf";
const std::wstring kTypeLibKey = L"TypeLib\\{E2288B84-FCAF-40B3-B608-359E1FA3C24C}";
const std::wstring kInterfaceKey = L"Interface\\{A396FAF6-561D-48BB-9A4B-4E21BDC04D37}";

std::string serverProgram() {
    return kavrin::exeFolder() + "Mirvox.exe";
}

// The output is captured but dropped; the tests judge a run by the returned code and by the
// registry. `program` lets a test run a copy from another folder.
int runServer(const std::vector<std::string>& arguments,
              const std::string& program = serverProgram()) {
    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string output;
    return kavrin::runAndCapture(command, output);
}

// Every value below a key of HKEY_CLASSES_ROOT: "key\|name" -> data.
using Snapshot = std::map<std::wstring, std::wstring>;

// Walks a key depth first. A key that cannot be opened adds nothing, so an empty snapshot means
// that none of the roots could be opened.
void collect(HKEY parent, const std::wstring& path, Snapshot& snapshot) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    // The key gets an entry of its own, so that a key without values still counts in a comparison.
    // Value entries have a bar after the backslash and cannot collide with it.
    snapshot[path + L"\\"] = L"(key)";
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // RegEnumValueW overwrites both lengths with the actual sizes, so they must be set again
        // to the buffer sizes in each round.
        DWORD nameLength = 256;
        BYTE data[2048];
        DWORD dataLength = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &dataLength) !=
            ERROR_SUCCESS) {
            break;
        }
        // The type number leads the text, so a change of type alone makes snapshots differ. REG_SZ
        // is 1, so a value 1.0 is recorded as 1:1.0, followed by its terminator if that was
        // stored.
        std::wstring text = std::to_wstring(type) + L":";
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            text +=
                std::wstring(reinterpret_cast<const wchar_t*>(data), dataLength / sizeof(wchar_t));
        } else {
            // Other types are recorded by size only: a REG_DWORD becomes 4:4, whatever number it
            // holds.
            text += std::to_wstring(dataLength);
        }
        snapshot[path + L"\\|" + name] = text;
    }
    // The child names are gathered first and the key is closed before descending, so only one key
    // is open at a time. `parent` stays the same through the recursion while `path` grows.
    std::vector<std::wstring> children;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        children.emplace_back(name);
    }
    RegCloseKey(key);
    for (const auto& child : children) {
        collect(parent, path + L"\\" + child, snapshot);
    }
}

// Merges the four roots into one map. Changes outside them are not seen by the tests that compare
// snapshots.
Snapshot snapshot() {
    Snapshot result;
    for (const auto& key : {kClsidKey, kProgIdKey, kTypeLibKey, kInterfaceKey}) {
        collect(HKEY_CLASSES_ROOT, key, result);
    }
    return result;
}

// The default value of a key; nothing when the key or the value is missing.
std::optional<std::wstring> defaultValue(const std::wstring& key, const wchar_t* name = nullptr) {
    // RegGetValueW accepts only REG_SZ here and guarantees the terminator. A null `name` reads the
    // default value; another type or a text too long for the buffer also gives nothing.
    wchar_t data[1024];
    DWORD length = sizeof data;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &length) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

// Lists direct children only. A missing key gives an empty set, and the set makes the enumeration
// order irrelevant.
std::set<std::wstring> subkeys(const std::wstring& path) {
    std::set<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.insert(name);
    }
    RegCloseKey(key);
    return names;
}

std::wstring shortPathOf(const std::wstring& path) {
    wchar_t shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    // On success the length excludes the terminator. Zero means failure, and a buffer that is too
    // small yields the required size; both cases give an empty string.
    return std::wstring(shortPath, length < MAX_PATH ? length : 0);
}

// The tests change registry keys shared with the whole machine, so they must not run alongside
// tests that need the server. Each test sets its own starting state, so their order does not
// matter.
class Registration : public ::testing::Test {
protected:
    // The other tests need the server registered from the build folder.
    static void TearDownTestSuite() { EXPECT_EQ(runServer({"/regserver"}), 0); }
};

TEST_F(Registration, RegserverWritesTheKeysAndValuesOfTheTable) {
    // Starting from nothing ensures that the values found below were written by this registration
    // and not left by an earlier one.
    ASSERT_EQ(runServer({"/unregserver"}), 0);
    ASSERT_TRUE(snapshot().empty());

    ASSERT_EQ(runServer({"/regserver"}), 0);

    const std::wstring path = kavrin::utf8ToWide(serverProgram());
    // The table expects the long path, but a path with a blank is registered in its short form.
    ASSERT_EQ(path.find(L' '), std::wstring::npos) << "the build folder holds a blank";
    const std::pair<std::wstring, std::wstring> table[] = {
        {kClsidKey, L"eDrawings2021X64Intf Object"},
        {kClsidKey + L"\\LocalServer32", path},
        {kClsidKey + L"\\ProgID", L"Mirvox.eDrawings2021X64Intf"},
        {kClsidKey + L"\\Version", L"1.0"},
        {kClsidKey + L"\\TypeLib", L"{E2288B84-FCAF-40B3-B608-359E1FA3C24C}"},
        {kProgIdKey, L"eDrawings2021X64Intf Object"},
        {kProgIdKey + L"\\Clsid", L"{F5EC6F47-32E7-4A43-86C9-0DD8BCBB2B08}"},
    };
    for (const auto& [key, value] : table) {
        // A missing value turns into a readable mismatch instead of an exception.
        EXPECT_EQ(defaultValue(key).value_or(L"(missing)"), value);
    }
    // The exact set is compared, so an additional subkey fails too.
    EXPECT_EQ(subkeys(kClsidKey),
              (std::set<std::wstring>{L"LocalServer32", L"ProgID", L"TypeLib", L"Version"}));
    EXPECT_EQ(subkeys(kProgIdKey), std::set<std::wstring>{L"Clsid"});
    // ThreadingModel applies to in-process servers; a local server must not have it.
    EXPECT_FALSE(defaultValue(kClsidKey + L"\\LocalServer32", L"ThreadingModel"));
    // The type library, and the dual interface marshaled by the automation marshaler.
    EXPECT_EQ(defaultValue(kTypeLibKey + L"\\1.0\\409\\win64").value_or(L"(missing)"), path);
    EXPECT_EQ(defaultValue(kTypeLibKey + L"\\1.0\\0\\win64").value_or(L"(missing)"), path);
    EXPECT_EQ(defaultValue(kInterfaceKey + L"\\ProxyStubClsid32").value_or(L"(missing)"),
              L"{00020424-0000-0000-C000-000000000046}");
}

TEST_F(Registration, RegisteringTwiceChangesNothing) {
    ASSERT_EQ(runServer({"/regserver"}), 0);
    const Snapshot once = snapshot();

    // The second run uses a dash and mixed case, so it also checks that this spelling is accepted.
    ASSERT_EQ(runServer({"-RegServer"}), 0);

    EXPECT_EQ(snapshot(), once);
}

TEST_F(Registration, UnregserverRemovesEverything) {
    ASSERT_EQ(runServer({"/regserver"}), 0);

    EXPECT_EQ(runServer({"-UNREGSERVER"}), 0);

    EXPECT_TRUE(snapshot().empty());
    EXPECT_EQ(runServer({"/unregserver"}), 0);  // nothing left to remove is no failure
}

TEST_F(Registration, OtherStartsEndAtOnceAndChangeNothing) {
    const std::vector<std::string> starts[] = {
        {}, {"regserver"}, {"--regserver"}, {"/register"}, {"C:\\docs\\part.sldprt"},
    };
    // Both states are needed: a start that wrongly registers shows only when nothing is
    // registered, and one that wrongly unregisters only when something is.
    for (const char* state : {"/regserver", "/unregserver"}) {
        ASSERT_EQ(runServer({state}), 0);
        const Snapshot before = snapshot();
        for (const auto& arguments : starts) {
            SCOPED_TRACE(arguments.empty() ? std::string("(none)") : arguments.front());
            EXPECT_EQ(runServer(arguments), 0);
            EXPECT_EQ(snapshot(), before);
        }
    }
}

TEST_F(Registration, PathWithABlankIsRegisteredInItsShortForm) {
    kavrin::test::TempDir dir;
    const fs::path folder = dir / "with blank";
    fs::create_directories(folder);
    const fs::path copy = folder / "Mirvox.exe";
    // The registered path is expected to be that of the running program, so a copy has to run from
    // the folder with the blank.
    fs::copy_file(serverProgram(), copy);

    ASSERT_EQ(runServer({"/regserver"}, copy.string()), 0);

    const std::wstring value = defaultValue(kClsidKey + L"\\LocalServer32").value_or(L"(missing)");
    // This needs a volume that keeps short names; elsewhere the short form would still contain the
    // blank.
    EXPECT_EQ(value, shortPathOf(copy.wstring()));
    EXPECT_EQ(value.find(L' '), std::wstring::npos);
    // The copy removes its own registration before the temporary folder disappears.
    EXPECT_EQ(runServer({"/unregserver"}, copy.string()), 0);
}

}  // namespace
}  // namespace mirvox::test
