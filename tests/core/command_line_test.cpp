#include "core/system/command_line.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsLikeTheSystemLine) {
    const struct {
        std::string line;
        Args expected;
    } cases[] = {
        {"prog.exe ip=h1 port=9280", {"prog.exe", "ip=h1", "port=9280"}},
        {"prog uname=\"Li Lei\"", {"prog", "uname=Li Lei"}},
        {"prog \"uname=Li Lei\"", {"prog", "uname=Li Lei"}},
        {"\"C:\\Program Files\\HXKavrin.exe\" a=1", {"C:\\Program Files\\HXKavrin.exe", "a=1"}},
        {"prog   \t a=1\r\nb=2", {"prog", "a=1", "b=2"}},
        {"prog \"\" a=1", {"prog", "a=1"}},
        {"prog \"\"\"\" a=1", {"prog", "a=1"}},
        {"prog a=\"unterminated value", {"prog", "a=unterminated value"}},
        {"prog a=1 \"", {"prog", "a=1"}},
        {"prog back\\slash=\\\"x", {"prog", "back\\slash=\\x"}},
        {"prog a=\"\"", {"prog", "a="}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitCommandLine(c.line), c.expected) << "line: " << c.line;
    }
}

TEST(CommandLine, FillsTheBagFromNameValueArguments) {
    ParamBag bag;
    parseCommandLine(bag, {"ip=h1", "port=9280", "key=", "a=b=c", "plain", "=v", "IP=a", "ip=b",
                           "--type=renderer", "-x=1"});
    EXPECT_EQ(bag.sGetProp("ip"), "b");
    EXPECT_EQ(bag.props()[0].PropName, "ip");
    EXPECT_EQ(bag.sGetProp("port"), "9280");
    EXPECT_TRUE(bag.ExistsProp("key"));
    EXPECT_EQ(bag.sGetProp("key"), "");
    EXPECT_FALSE(bag.ExistsProp("a"));
    EXPECT_FALSE(bag.ExistsProp("plain"));
    EXPECT_EQ(bag.sGetProp("--type"), "renderer");
    EXPECT_EQ(bag.sGetProp("-x"), "1");
    EXPECT_EQ(bag.iGetPropCount(), 5);  // ip, port, key, --type, -x
}

TEST(CommandLine, SplitThenParseKeepsQuotedBlanks) {
    ParamBag bag;
    auto args = splitCommandLine("HXKavrin.exe uname=\"Li Lei\" upass=\"a b\"");
    args.erase(args.begin());
    parseCommandLine(bag, args);
    EXPECT_EQ(bag.sGetProp("uname"), "Li Lei");
    EXPECT_EQ(bag.sGetProp("upass"), "a b");
}

}  // namespace
}  // namespace kavrin
