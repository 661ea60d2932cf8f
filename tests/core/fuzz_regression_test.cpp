// Inputs found or used while fuzzing the window-free logic, kept as table cases.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/envelope.h"
#include "core/api/reply_script.h"
#include "core/files/doc_list.h"
#include "core/system/command_line.h"
#include "core/system/param_bag.h"
#include "core/text/int_text.h"
#include "core/text/json_text.h"

namespace kavrin {
namespace {

// The item keys fuzzing found are in the table of hostile names (attack_strings_test.cpp).

TEST(FuzzRegression, CommandLineSplitting) {
    // Quotes group text and are dropped, even in the middle of a word: "a b"c" d" becomes the
    // single argument a bc d. An unclosed quote runs to the end, and empty arguments disappear.
    // The bytes 0x01 and NUL separate arguments just as a blank does, while 0x7F does not.
    const struct {
        std::string line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"prog \"\" a", {"prog", "a"}},
        {"prog \"\" \"\"", {"prog"}},
        {"prog a\"\"b", {"prog", "ab"}},
        {"prog \"", {"prog"}},
        {"prog \"unterminated run", {"prog", "unterminated run"}},
        {"a\x01"
         "b\x7f\xC3\xA9",
         {"a", "b\x7f\xC3\xA9"}},
        {"\"a b\"c\" d\"", {"a bc d"}},
        {"", {}},
        {std::string("x\0y", 3), {"x", "y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitCommandLine(c.line), c.arguments) << c.line;
    }
    // Names match without regard to case and the later value wins, so "key=2" replaces "KEY=1".
    // "=v" has no name, and "a==b" and "x=y=z" have more than one equals sign. None of these three
    // is stored, which leaves two entries.
    ParamBag bag;
    parseCommandLine(bag, {"KEY=1", "key=2", "=v", "a==b", "c=", "x=y=z"});
    EXPECT_EQ(bag.text("Key"), "2");
    EXPECT_TRUE(bag.contains("c"));
    EXPECT_EQ(bag.size(), 2u);
}

TEST(FuzzRegression, IntegerEdges) {
    // Hexadecimal digits fill the bit pattern of the type, so $FFFFFFFF is -1 in 32 bits but
    // 4294967295 in 64, and a minus sign then negates the result. Decimal numbers must fit the
    // signed range: 2147483648 has no 32-bit value. Blanks and tabs may lead, but a leading line
    // feed or a trailing blank is refused.
    const struct {
        std::string text;
        std::optional<std::int32_t> as32;
        std::optional<std::int64_t> as64;
    } cases[] = {
        {"-$80000000", INT32_MIN, -0x80000000LL},
        {"$FFFFFFFF", -1, 0xFFFFFFFFLL},
        {"-$FFFFFFFF", 1, -0xFFFFFFFFLL},
        {"$100000000", std::nullopt, 0x100000000LL},
        {"2147483648", std::nullopt, 2147483648LL},
        {"-2147483648", INT32_MIN, -2147483648LL},
        {"-9223372036854775808", std::nullopt, INT64_MIN},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"$FFFFFFFFFFFFFFFF", std::nullopt, -1},
        {"00000000000000000000000012", 12, 12},
        {"-0", 0, 0},
        {" \t+x1f", 31, 31},
        {"0x", std::nullopt, std::nullopt},
        {"\t+x", std::nullopt, std::nullopt},
        {"0x0x1", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"\n1", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseInt32(c.text), c.as32) << c.text;
        EXPECT_EQ(parseInt64(c.text), c.as64) << c.text;
    }
}

TEST(FuzzRegression, EnvelopesStayAsciiJson) {
    const std::string requests[] = {
        "",
        "[[[[]]]]",
        "{\"a\":\"\\u2028\\ud83d\\ude00\"}",
        "\xE9\xFF",
        "1e400",
        std::string(kMaxJsonDepth + 8, '['),
        "{\"a\":1}trailing",
    };
    // Invalid UTF-8, a NUL inside the text (hence the explicit length), and U+2028.
    const std::string messages[] = {"\xE9\xFF bad", std::string("nul\0inside", 10), "\xE2\x80\xA8"};
    for (const auto& request : requests) {
        for (const auto& message : messages) {
            // The message enters the reply twice, as an ordinary member and as the error text, so
            // both ways have to cope with bad bytes.
            const std::string reply = buildEnvelope(request, [&](Json& out, const Json&) {
                out["value"] = message;
                throw OperationError(message);
            });
            for (const char c : reply) {
                ASSERT_LT(static_cast<unsigned char>(c), 0x80) << reply;
            }
            const Json parsed = Json::parse(reply);
            // Compared with the parser's own result, so a request it cannot read must be echoed as
            // null.
            EXPECT_EQ(parsed["_data"], parseJsonOrNull(request));
            EXPECT_EQ(parsed["errcode"], 1);
            // Only the type is checked, because invalid bytes cannot come back unchanged from
            // valid JSON.
            EXPECT_TRUE(parsed["value"].is_string());
        }
    }
}

TEST(FuzzRegression, ReplyLiterals) {
    // U+2028 and U+2029 are escaped because older JavaScript engines end a line there, even inside
    // a string literal. The sixth row has a stray 0xE2 right before such a sequence: the stray
    // byte passes through and the sequence after it must still be found. An incomplete sequence at
    // the end passes unchanged.
    const struct {
        std::string text, literal;
    } cases[] = {
        {"it's", "'it\\'s'"},
        {"\\'", "'\\\\\\''"},
        {"a\\", "'a\\\\'"},
        {"\r\n", "'\\r\\n'"},
        {"\xE2\x80\xA8\xE2\x80\xA9", "'\\u2028\\u2029'"},
        {"\xE2\xE2\x80\xA8", "'\xE2\\u2028'"},
        {"\xE2\x80", "'\xE2\x80'"},
        {std::string("\x01\x7f\0", 3), "'\\x01\\x7f\\x00'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(singleQuotedLiteral(c.text), c.literal) << c.text;
        // The script is a call around the same literal, so the escaping must hold in both.
        EXPECT_EQ(replyScript(c.text), "$hxapi.currCallBack(" + c.literal + ");");
    }
}

TEST(FuzzRegression, DocListWithOddEntries) {
    // 2.0 counts as a whole number and selects the null entry. Having no address, that entry gives
    // an empty one below, not the missing value of an empty list.
    const Json request = Json::parse(R"({"filelist":[1,"x",null,{"url":"u"}],"index":2.0})");
    ASSERT_TRUE(checkDocRequest(request).ok());
    DocList list("f");
    EXPECT_EQ(list.setListData(request), "");
    EXPECT_EQ(list.lines(), (std::vector<std::string>{"", "", "", ""}));
    for (const int line : {INT_MIN, INT_MAX, -1, 4, 0}) {
        const auto change = list.closeUp(line);
        EXPECT_NE(change.kind, DocList::Switch::AskPage) << line;
        EXPECT_FALSE(list.locked());
    }
    EXPECT_EQ(list.closeUp(3).kind, DocList::Switch::AskPage);
    EXPECT_TRUE(list.locked());
    // Even an answer that is no object ends the wait.
    EXPECT_EQ(list.afterGetFileUrl(Json::parse("[1]")), "");
    EXPECT_FALSE(list.locked());
    // A line far out of range must still leave currentEntry with an object, so callers can look up
    // members in it.
    list.dropDown(INT_MIN);
    EXPECT_TRUE(list.currentEntry().is_object());

    // "$1" is read as hexadecimal 1, which is past the only entry. The lowest 64-bit number has 32
    // zero bits at its low end, so cutting it to 32 bits before the range check would turn it into
    // the valid index 0.
    for (const char* text : {R"({"filelist":[],"index":0})", R"({"filelist":[1],"index":"$1"})",
                             R"({"filelist":[1],"index":0.5})", R"({"filelist":{},"index":0})",
                             R"({"filelist":[1],"index":-9223372036854775808})"}) {
        EXPECT_FALSE(checkDocRequest(Json::parse(text)).ok()) << text;
    }
}

}  // namespace
}  // namespace kavrin
