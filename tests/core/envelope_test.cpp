/*
 * Checks buildEnvelope, which wraps each page operation: it parses the request, echoes it as
 * "_data", and lets a callback fill in the rest of the reply. An error thrown by the callback
 * becomes errcode 1 with a message, so the caller gets JSON either way. memberText reads request
 * members as text for such callbacks.
 */
#include "core/api/envelope.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

// The smallest callback that succeeds, so the reply shows just what the envelope itself adds.
std::string noWork(const std::string& data) {
    return buildEnvelope(data, [](Json& reply, const Json&) { reply["errcode"] = 0; });
}

TEST(Envelope, EchoesTheParsedRequest) {
    EXPECT_EQ(noWork(R"({"key":"a","val":"x"})"), R"({"_data":{"key":"a","val":"x"},"errcode":0})");
    EXPECT_EQ(noWork(""), R"({"_data":null,"errcode":0})");
    EXPECT_EQ(noWork("not json"), R"({"_data":null,"errcode":0})");
    EXPECT_EQ(noWork("[1, 2 ,3]"), R"({"_data":[1,2,3],"errcode":0})");
}

TEST(Envelope, WritesPureAsciiWithLowerCaseEscapes) {
    // A raw character and an escaped one come out alike, as lower-case escapes. The slash stays
    // bare, while DEL is escaped although it is ASCII.
    const std::string reply = noWork("{\"v\":\"中\\u00e9\\u0001\\n\\t\\\"\\\\/\\u007f\"}");
    EXPECT_EQ(reply,
              "{\"_data\":{\"v\":\"\\u4e2d\\u00e9\\u0001\\n\\t\\\"\\\\/\\u007f\"},\"errcode\":0}");
    for (char c : reply) {
        EXPECT_LT(static_cast<unsigned char>(c), 128);
    }
    // U+1F600 lies beyond 16 bits, so its four UTF-8 bytes become the surrogate pair d83d, de00.
    EXPECT_EQ(noWork("{\"e\":\"\xF0\x9F\x98\x80\"}"),
              "{\"_data\":{\"e\":\"\\ud83d\\ude00\"},\"errcode\":0}");
}

TEST(Envelope, ErrorsBecomeErrcodeOneAndKeepEarlierMembers) {
    // The callback reports success before it throws. The error overwrites errcode in place, which
    // is why it still stands before "content".
    const std::string reply = buildEnvelope("{\"a\":1}", [](Json& reply, const Json&) {
        reply["errcode"] = 0;
        reply["content"] = "partial";
        throw OperationError("键值未设置！");
    });
    EXPECT_EQ(reply,
              "{\"_data\":{\"a\":1},\"errcode\":1,\"content\":\"partial\","
              "\"errmsg\":\"\\u952e\\u503c\\u672a\\u8bbe\\u7f6e\\uff01\"}");
}

TEST(Envelope, ReadingAMemberOfANonObjectFails) {
    for (const char* data : {"", "garbage", "5", "\"text\"", "[]"}) {
        const Json reply = Json::parse(buildEnvelope(data, [](Json& reply, const Json& request) {
            // Throws for a request that is no object, so the success line after it is not reached.
            reply["x"] = memberText(request, "key");
            reply["errcode"] = 0;
        }));
        EXPECT_EQ(reply["errcode"], 1) << data;
        EXPECT_FALSE(reply["errmsg"].get<std::string>().empty());
    }
}

// A null member and a missing one both read as empty text, and a nested object reads as compact
// JSON.
TEST(Envelope, MembersReadAsText) {
    const Json request = Json::parse(R"({"s":"x","n":12,"b":true,"z":null,"o":{"a":1}})");
    EXPECT_EQ(memberText(request, "s"), "x");
    EXPECT_EQ(memberText(request, "n"), "12");
    EXPECT_EQ(memberText(request, "b"), "true");
    EXPECT_EQ(memberText(request, "z"), "");
    EXPECT_EQ(memberText(request, "o"), R"({"a":1})");
    EXPECT_EQ(memberText(request, "missing"), "");
}

TEST(Envelope, HostileTextsNeverBreakTheReply) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_EQ(noWork(deep), R"({"_data":null,"errcode":0})");
    const std::string nested = std::string(100, '[') + std::string(100, ']');
    EXPECT_EQ(Json::parse(noWork(nested))["errcode"], 0);
    EXPECT_NE(noWork(nested).find("[[[["), std::string::npos);
    // The nesting limit counts containers, not brackets inside strings.
    const std::string brackets = std::string(kMaxJsonDepth * 2, '[');
    // The last two rows test escapes. In the fourth an escaped quote does not end the string, so
    // its brackets don't count. In the fifth the string ends after an escaped backslash, so the
    // brackets that follow do count and exceed the limit.
    const struct {
        std::string request;
        bool kept;
    } limits[] = {
        {std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), true},
        {std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'), false},
        {"{\"a\":\"" + brackets + "\"}", true},
        {"{\"a\":\"\\\"" + brackets + "\\\\\",\"b\":[1]}", true},
        {"{\"a\":\"\\\\\",\"b\":" + brackets + std::string(kMaxJsonDepth * 2, ']') + "}", false},
    };
    for (const auto& limit : limits) {
        EXPECT_EQ(Json::parse(noWork(limit.request))["_data"].is_null(), !limit.kept)
            << limit.request.substr(0, 40);
    }
    // Invalid UTF-8 inside a string still gives valid JSON text.
    EXPECT_NO_THROW(Json::parse(buildEnvelope(
        "{}", [](Json& reply, const Json&) { reply["bad"] = std::string("\xC3\x28\xFF"); })));
    const std::string big = "{\"val\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}";
    // Nothing in the value needs escaping, so the reply is longer by exactly the 22 bytes of the
    // wrapper.
    EXPECT_EQ(noWork(big).size(), big.size() + std::string(R"({"_data":,"errcode":0})").size());
}

}  // namespace
}  // namespace kavrin
