// The gate's decision and the address form pages see, as tables.
#include <gtest/gtest.h>

#include "core/api/envelope.h"
#include "core/api/reply_script.h"
#include "core/origin/bridge_access.h"
#include "core/text/json_text.h"

namespace kavrin {
namespace {

// The dashboard comes with a path and a fragment, while the frames come as bare origins or with
// other paths, so the match rests on scheme, host and port alone. Both the calling frame and the
// main frame must match.
TEST(BridgeAccess, OnlyTheDashboardsOwnFramesInItsOwnWindowsAreAdmitted) {
    const auto dashboard = Origin::fromUrl("http://10.0.0.5:9280/kavrin/#/");
    struct Case {
        const char* frame;
        const char* mainFrame;
        bool admitted;
    };
    // The second row shows that an upper-case scheme and a trailing slash do not matter. From
    // there on each row breaks one thing: a port of 9281 instead of 9280 is already enough for a
    // refusal.
    const Case cases[] = {
        {"http://10.0.0.5:9280", "http://10.0.0.5:9280/kavrin/", true},
        {"HTTP://10.0.0.5:9280/", "http://10.0.0.5:9280", true},
        {"http://10.0.0.5:9281", "http://10.0.0.5:9280", false},      // another port
        {"http://10.0.0.6:9280", "http://10.0.0.5:9280", false},      // another host
        {"https://10.0.0.5:9280", "http://10.0.0.5:9280", false},     // another scheme
        {"http://10.0.0.5:9280", "http://evil.example:9280", false},  // framed by a stranger
        {"http://10.0.0.5:9280", "", false},                          // main frame unknown
        {"null", "http://10.0.0.5:9280", false},                      // sandboxed or data:
        {"file://", "http://10.0.0.5:9280", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isCallerAdmitted(CallerOrigins{c.frame, c.mainFrame}, dashboard), c.admitted)
            << c.frame << " in " << c.mainFrame;
    }
    // With no dashboard origin known there is nothing to match, so even a frame that agrees with
    // its main frame is refused.
    EXPECT_FALSE(isCallerAdmitted(CallerOrigins{"http://10.0.0.5:9280", "http://10.0.0.5:9280"},
                                  std::nullopt));
}

TEST(BridgeAccess, WebOriginsAreWrittenAsPagesShowThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:10080/kavrin/", "http://127.0.0.1:10080"},
        {"http://Host.Example/", "http://host.example"},
        {"https://host:443/x", "https://host"},
        {"http://[::1]:8080/", "http://[::1]:8080"},
    };
    for (const auto& [url, origin] : cases) {
        EXPECT_EQ(Origin::fromUrl(url)->webOrigin(), origin) << url;
    }
}

// The reply is a complete envelope with a null _data, so a page can handle it like other failed
// calls. The expected message text says that the request is too long.
TEST(BridgeAccess, OversizedCallsAreAnsweredWithoutTheirRequest) {
    const Json reply = Json::parse(oversizedCallReply());
    EXPECT_EQ(reply["errcode"], 1);
    EXPECT_TRUE(reply["_data"].is_null());
    EXPECT_NE(reply["errmsg"].get<std::string>().find("请求过长"), std::string::npos);
}

TEST(ReplyBatch, RepliesGoOnlyToTheirDocumentOfTheDashboardsOrigin) {
    ReplyBatch batch("http://127.0.0.1:10080", "docKey");
    // An empty batch gives no script at all, so a caller can tell that there is nothing to run.
    EXPECT_TRUE(batch.script().empty());
    batch.addCallback("{\"errcode\":0}");
    batch.addSettle("frameA", 1, "ABC");
    batch.addSettle("frameA", 2, "{\"errcode\":1}");
    batch.addCallback("it's");
    const std::string script = batch.script();
    // The list is flat and keeps the order of adding: 0 comes before a callback's reply, a frame
    // name before that frame's pairs of number and reply. The two neighbouring settles of frameA
    // share one array. Replies that are JSON go in as they are; "ABC" and "it's" are not, so they
    // become strings, and the apostrophe is escaped because the whole list sits in a single-quoted
    // literal.
    EXPECT_EQ(script,
              "(function(){if(location.origin!=='http://127.0.0.1:10080')return;"
              "var d=window[\"\\x01hxapi\\x01deliver\"];if(typeof d===\"function\")d('docKey','"
              "[0,{\"errcode\":0},\"frameA\",[1,\"ABC\",2,{\"errcode\":1}],0,\"it\\'s\"]');})();");
}

}  // namespace
}  // namespace kavrin
