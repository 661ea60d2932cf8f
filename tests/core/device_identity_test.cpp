/*
 * Checks the strings that identify a machine, from raw command output up to the record a page
 * receives. The platform's queries, or substitutes built with printing(), run through a page API
 * the fixture owns. Their cleaned output is the device string, its digest is the device id, and a
 * digest of that id with a suffix is the HX id. The expected values are rebuilt here by the same
 * chain, so a change to the cleaning shows up in the ids too. The last test covers the computer
 * name apart from any page API.
 */
#include "core/system/device_identity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include <memory>

#include "core/api/page_api.h"
#include "core/system/system_info.h"
#include "core/text/json_text.h"
#include "core/text/md5_hex.h"
#include "support/page_api_in_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kavrin {
namespace {

// The MD5 digest of zero bytes, which is what an empty device string must give.
const std::string kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

#ifdef _WIN32
// No blank stands before the "&", because cmd's echo would print it. The text becomes part of the
// command line itself, so it must hold nothing cmd treats specially.
std::vector<std::string> printing(const std::string& text, int exitCode = 0) {
    return {"cmd", "/c", "echo " + text + "& exit " + std::to_string(exitCode)};
}
const std::string kLineEnd = "__";  // CR LF
#else
// The text travels as "$1" (the second "sh" fills $0), so the shell never parses it. The explicit
// exit replaces echo's own status, which lets a command print something and still fail.
std::vector<std::string> printing(const std::string& text, int exitCode = 0) {
    return {"sh", "-c", "echo \"$1\"; exit " + std::to_string(exitCode), "sh", text};
}
const std::string kLineEnd = "_";  // LF
#endif
// A program that cannot be started at all, as opposed to one that runs, prints and exits with an
// error.
const std::vector<std::string> kUnstartable = {"no-such-program-kavrin-xyz"};

// Wine's ntdll exports wine_get_version and the one in Windows does not, so the export tells them
// apart at run time.
bool runsUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// The title's four Chinese characters count as "?" each.
std::string expectedHXDeviceId(const std::string& deviceId) {
    // The suffix is an underscore and four question marks, one for each character of the title.
    // The digest is lowered afterwards, so the result doesn't depend on the case md5Hex writes.
    std::string expected = md5Hex(deviceId + "_????");
    for (char& c : expected) {
        // Passing through unsigned char keeps the argument in tolower's valid range where plain
        // char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return expected;
}

// Each test's page API of its own, with the platform's queries unless the test gives others.
class DeviceIdentityTest : public ::testing::Test {
protected:
    // Replaces the fixture's page API. The new one is built before the assignment destroys the old
    // one.
    void useQueries(std::vector<DeviceQuery> queries) {
        api = std::make_unique<test::PageApiInFolder>(std::move(queries));
    }
    std::unique_ptr<test::PageApiInFolder> api = std::make_unique<test::PageApiInFolder>();
};

TEST_F(DeviceIdentityTest, IdsAreDigestsOfTheDeviceStringTakenNow) {
    const std::string deviceString = (*api)->getDeviceStr();
    const std::string id = (*api)->getDeviceId();
    // Blanks and line ends must already be gone here, since the digest covers exactly these bytes.
    EXPECT_EQ(deviceString.find_first_of(" \r\n"), std::string::npos) << deviceString;
    EXPECT_TRUE(std::regex_match(id, std::regex("^[0-9a-f]{32}$"))) << id;
    // The skip leaves the test at this point, so the two shape checks above still count under
    // Wine. The comparisons below need separate calls to see the same device string.
    if (runsUnderWine()) {
        GTEST_SKIP() << "Wine's wmic writes UTF-16 into the pipe, which the command runner cuts "
                        "at zero bytes as the pipe happens to deliver them: "
                     << deviceString;
    }
    EXPECT_EQ(id, lowerDigest(deviceString));
    EXPECT_EQ((*api)->getHXDeviceId(), expectedHXDeviceId(id));
    // The same machine answers the same every time.
    EXPECT_EQ((*api)->getDeviceStr(), deviceString);
}

TEST_F(DeviceIdentityTest, QueriesAreConcatenatedAndCleaned) {
    // Each inner list is one query with its commands in order of preference, and the outer list is
    // joined in order. In the third case "first" exits with 1, "last" with 2 and the final program
    // never starts, so the result is "last" and its line end: a command that cannot start doesn't
    // wipe out earlier output.
    const struct {
        const char* what;
        std::vector<DeviceQuery> queries;
        std::string expected;
    } cases[] = {
        {"in order, blanks removed, line ends as _",
         {{printing("UUID  A-B")}, {printing("cpu 1")}, {printing("disk")}},
         "UUIDA-B" + kLineEnd + "cpu1" + kLineEnd + "disk" + kLineEnd},
        {"a failing command gives way to the next",
         {{printing("denied", 1), printing("machine")}},
         "machine" + kLineEnd},
        {"when every command fails the last one's output counts",
         {{printing("first", 1), printing("last", 2), kUnstartable}},
         "last" + kLineEnd},
        {"an unstartable command contributes nothing",
         {{kUnstartable}, {kUnstartable, printing("x")}},
         "x" + kLineEnd},
    };
    for (const auto& c : cases) {
        useQueries(c.queries);
        EXPECT_EQ((*api)->getDeviceStr(), c.expected) << c.what;
    }
    // Blanks vanish, CR and LF become one underscore each, and the tab stays: "a b" gives "ab", CR
    // LF gives "__", and "d", blank, LF gives "d_".
    EXPECT_EQ(cleanDeviceText("a b\r\nc\td \n"), "ab__c\td_");
}

TEST_F(DeviceIdentityTest, NoCommandStartsGivesTheDigestOfNothing) {
    // Three queries that cannot start and no queries at all come to the same result: an empty
    // string, and a normal digest instead of an error.
    useQueries(std::vector<DeviceQuery>{{kUnstartable}, {kUnstartable}, {kUnstartable}});
    EXPECT_EQ((*api)->getDeviceStr(), "");
    EXPECT_EQ((*api)->getDeviceId(), kEmptyDigest);
    useQueries(std::vector<DeviceQuery>{});
    EXPECT_EQ((*api)->getDeviceId(), kEmptyDigest);
}

TEST_F(DeviceIdentityTest, InformationRecordHasEveryMemberInOrder) {
    useQueries(std::vector<DeviceQuery>{{printing("UUID 4C4C")}, {printing("BFEB FBFF")}});
    const std::string deviceString = "UUID4C4C" + kLineEnd + "BFEBFBFF" + kLineEnd;
    // The request holds a character beyond ASCII, so the "_data" check further down also proves
    // that it survives escaping and parsing.
    const Json record = parseJsonOrNull((*api)->getHXDeviceInfo(R"({"k":[1,"二"]})"));
    ASSERT_TRUE(record.is_object());
    const struct {
        const char* name;
        Json::value_t type;
    } members[] = {
        {"_data", Json::value_t::object},
        {"supportSyncMethod", Json::value_t::boolean},
        {"useWKWebView", Json::value_t::boolean},
        {"jailbreak", Json::value_t::boolean},
        {"channel", Json::value_t::string},
        {"debug", Json::value_t::boolean},
        {"appParam", Json::value_t::string},
        {"appId", Json::value_t::string},
        {"developVersion", Json::value_t::string},
        {"version", Json::value_t::string},
        {"appVersion", Json::value_t::string},
        {"appName", Json::value_t::string},
        {"systemType", Json::value_t::string},
        {"systemVersion", Json::value_t::string},
        {"deviceId", Json::value_t::string},
        {"deviceModel", Json::value_t::string},
        {"deviceName", Json::value_t::string},
        {"uiMode", Json::value_t::string},
        {"apptype", Json::value_t::string},
        {"operator", Json::value_t::string},
        {"iOS7StatusBarAppearance", Json::value_t::boolean},
        {"statusBarAppearance", Json::value_t::boolean},
        {"hxdeviceid", Json::value_t::string},
        {"deviceToken", Json::value_t::string},
    };
    // Must stop the test on a mismatch, because the walk below advances the record's iterator once
    // per table row and would run past the end of a shorter record.
    ASSERT_EQ(record.size(), std::size(members));
    auto it = record.begin();
    for (const auto& m : members) {
        EXPECT_EQ(it.key(), m.name);
        EXPECT_EQ(it.value().type(), m.type) << m.name;
        ++it;
    }
    const std::string title = kApplicationTitle;
    // Members whose values don't depend on the machine. The rest are compared with the functions
    // they come from.
    const Json fixed = {{"supportSyncMethod", true},
                        {"useWKWebView", false},
                        {"jailbreak", false},
                        {"channel", "PC Desktop"},
                        {"debug", false},
                        {"appParam", ""},
                        {"appId", title + "_PC_Client"},
                        {"appName", title},
                        {"systemType", "pc"},
                        {"deviceModel", "pc"},
                        {"uiMode", "pc"},
                        {"apptype", "3"},
                        {"operator", "PC Network"},
                        {"iOS7StatusBarAppearance", false},
                        {"statusBarAppearance", true}};
    for (const auto& [name, value] : fixed.items()) {
        EXPECT_EQ(record[name], value) << name;
    }
    EXPECT_EQ(record["_data"], parseJsonOrNull(R"({"k":[1,"二"]})"));
    EXPECT_EQ(record["developVersion"], getFileVersion(""));
    EXPECT_EQ(record["version"], record["developVersion"]);
    EXPECT_EQ(record["appVersion"], record["developVersion"]);
    EXPECT_EQ(record["systemVersion"], getOSVersion());
    // The three identity members form a chain. Where a line ends in LF, the token is
    // "UUID4C4C_BFEBFBFF_", deviceId is the digest of that token, and hxdeviceid is derived from
    // deviceId, not from the token.
    EXPECT_EQ(record["deviceToken"], deviceString);
    EXPECT_EQ(record["deviceId"], lowerDigest(deviceString));
    EXPECT_EQ(record["hxdeviceid"], expectedHXDeviceId(lowerDigest(deviceString)));
    EXPECT_EQ(record["deviceName"], computerName());
}

TEST_F(DeviceIdentityTest, InformationRecordIsAsciiAndTakesAnyRequest) {
    const std::string text = (*api)->getHXDeviceInfo("not json");
    for (unsigned char c : text) {
        ASSERT_LT(c, 128u) << text;
    }
    const Json record = parseJsonOrNull(text);
    // An unreadable request is echoed as null and is no error. The record carries neither errcode
    // nor errmsg, unlike the replies of buildEnvelope.
    EXPECT_TRUE(record["_data"].is_null());
    EXPECT_FALSE(record.contains("errcode"));
    EXPECT_FALSE(record.contains("errmsg"));
    // Searched in the raw text, since parsing would turn the escapes back into characters. The
    // four escapes are the title, the same four characters that expectedHXDeviceId counts as
    // question marks.
    EXPECT_NE(text.find(R"("appId":"\u8f66\u95f4\u770b\u56fe_PC_Client")"), std::string::npos)
        << text;
}

#ifndef _WIN32
TEST(ComputerName, IsComputerNameOrElseTheHostName) {
    const char* saved = std::getenv("COMPUTERNAME");
    // Copied at once, because changing the environment may invalidate the pointer getenv returned.
    const std::string savedValue = saved ? saved : "";
    ::setenv("COMPUTERNAME", "WORKSHOP-PC7", 1);
    EXPECT_EQ(computerName(), "WORKSHOP-PC7");
    ::unsetenv("COMPUTERNAME");
    // The zeroed buffer and the size of one less guarantee a terminator even if the host name is
    // cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(computerName(), host);
    EXPECT_FALSE(computerName().empty());
    // If the variable was not set before, the unsetenv above has already restored that state.
    if (saved) {
        ::setenv("COMPUTERNAME", savedValue.c_str(), 1);
    }
}
#endif

}  // namespace
}  // namespace kavrin
