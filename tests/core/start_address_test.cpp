/*
 * Puts server records as raw JSON text through the page API into its item store, then reads them
 * back from that same store as a start address, as a parsed record and as dialog settings. The
 * fixture gives each test a fresh folder, so a test begins with no record, and each store() call
 * writes under the same key. The cases fix what missing, mistyped and unparsable input becomes in
 * each reader.
 */
#include <gtest/gtest.h>

#include "core/api/page_api.h"
#include "core/settings/config_mode.h"
#include "core/settings/server_settings.h"
#include "core/settings/start_address.h"
#include "core/text/json_text.h"
#include "support/page_api_in_folder.h"

namespace kavrin {
namespace {

// The server record in the store of a page API of the test's own, written through the page API.
class StoredRecord : public ::testing::Test {
protected:
    // The key-only request for getItem, used to read a written record back the way a page gets it.
    static std::string request() { return toJsonText(Json{{"key", kServerConfKey}}); }
    void store(const std::string& record) {
        api->setItem(toJsonText(Json{{"key", kServerConfKey}, {"val", record}}));
    }
    const ItemStore& items() { return api->store(); }

    test::PageApiInFolder api;
};

TEST_F(StoredRecord, StartAddressFollowsTheStoredRecord) {
    const CommandLine params;
    EXPECT_EQ(getStartUrl(params, false, items()).url, "http://127.0.0.1:10080/kavrin/#/");
    // An object with missing or null fields yields empty parts, not defaults: {"IP":"h"} gives
    // "://h:/kavrin/#/". Text that is not a JSON object falls back to the whole default address. A
    // numeric port is taken as its digits, and scurrprotocol does not affect the address.
    const struct {
        std::string record, url;
    } cases[] = {
        {R"({"IP":"h","port":"8443","currprotocol":"https"})", "https://h:8443/kavrin/#/"},
        {R"({"IP":"10.0.0.5","port":"9280","currprotocol":"http","scurrprotocol":"https"})",
         "http://10.0.0.5:9280/kavrin/#/"},
        {R"({"IP":"h"})", "://h:/kavrin/#/"},
        {R"({"IP":"h","port":9280,"currprotocol":null})", "://h:9280/kavrin/#/"},
        {R"(["not","an","object"])", "http://127.0.0.1:10080/kavrin/#/"},
        {"garbage", "http://127.0.0.1:10080/kavrin/#/"},
    };
    for (const auto& c : cases) {
        store(c.record);
        EXPECT_EQ(getStartUrl(params, false, items()).url, c.url) << c.record;
    }
}

TEST_F(StoredRecord, OneReadForTheStartAddressAndTheDialog) {
    // Fields are turned into text one by one: null or missing becomes empty, true becomes "true",
    // and the unknown key x is ignored. A JSON string or empty text is no record at all.
    const struct {
        std::string record;
        std::optional<ServerRecord> read;
    } cases[] = {
        {R"({"IP":"h","port":"1","currprotocol":"https"})", ServerRecord{"h", "1", "https", {}}},
        {R"({"IP":"h","port":9280,"currprotocol":"http","scurrprotocol":"https"})",
         ServerRecord{"h", "9280", "http", "https"}},
        {R"({"IP":null,"port":true,"x":1})", ServerRecord{"", "true", "", {}}},
        {R"("IMServerConf")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        store(c.record);
        EXPECT_EQ(readServerRecord(items()), c.read) << c.record;
        const ServerSettings dialog = loadServerSettings(items());
        // Without a record the dialog fields are empty, whereas getStartUrl falls back to its
        // default address.
        EXPECT_EQ(dialog.host, c.read ? c.read->host : "") << c.record;
        EXPECT_EQ(dialog.port, c.read ? c.read->port : "") << c.record;
    }
}

TEST_F(StoredRecord, LoginAddressWhenDebugging) {
    store(R"({"IP":"h","port":"1","currprotocol":"https"})");
    // In the debug case the stored record plays no part: the pieces come from the command line,
    // and absent ones leave their separators standing.
    EXPECT_EQ(getStartUrl(CommandLine{}, true, items()).url,
              "://:/kavrin/#/?act=login&IP=&port=&uname=&upass=&currprotocol=");
    // sp, sip and sport form the address itself, while dp, dip and dport go into the query as
    // currprotocol, IP and port.
    const CommandLine params =
        readCommandLine({"sp=https", "sip=s.host", "sport=8443", "dip=d.host", "dport=9280",
                         "uname=李雷", "upass=p&w d", "dp=http"});
    const StartAddress login = getStartUrl(params, true, items());
    EXPECT_EQ(login.url,
              "https://s.host:8443/kavrin/#/?act=login&IP=d.host&port=9280&uname=李雷&upass=p&w "
              "d&currprotocol=http");
    EXPECT_EQ(getStartUrl(params, false, items()).url,
              "https://h:1/kavrin/#/");  // isDebug other than 2
}

TEST_F(StoredRecord, SettingsDialogReadsValidatesAndWrites) {
    EXPECT_EQ(loadServerSettings(items()).host, "");
    EXPECT_FALSE(loadServerSettings(items()).https);
    // Loading returns the text as stored: blanks are not trimmed and "80a" is not refused.
    store(R"({"IP":" h ","port":"80a","currprotocol":"HTTPS"})");
    const ServerSettings loaded = loadServerSettings(items());
    EXPECT_EQ(loaded.host, " h ");
    EXPECT_EQ(loaded.port, "80a");
    EXPECT_FALSE(loaded.https);  // only exactly "https"

    // With both fields empty the host is reported first. Blanks and tabs alone count as empty.
    EXPECT_EQ(validateServerSettings({"", "", false}).error(), "IM服务器地址不能为空！");
    EXPECT_EQ(validateServerSettings({" \t", "1", false}).error(), "IM服务器地址不能为空！");
    EXPECT_EQ(validateServerSettings({"h", " ", false}).error(), "IM服务器端口不能为空！");
    EXPECT_TRUE(validateServerSettings({" h ", "1", true}).ok());

    const ServerSettings settings{" h ", "8443", true};
    EXPECT_TRUE(storeServerSettings(settings, items()).ok());
    // The content is compared as text, so the key order and the closing CR LF are part of what is
    // checked.
    const Json reply = parseJsonOrNull(api->getItem(request()));
    EXPECT_EQ(reply["content"],
              "{\"IP\":\" h \",\"port\":\"8443\",\"currprotocol\":\"https\"}\r\n");
    EXPECT_EQ(serverSettingsUrl(settings), "https:// h :8443/kavrin/#/");
    EXPECT_TRUE(loadServerSettings(items()).https);
}

}  // namespace
}  // namespace kavrin
