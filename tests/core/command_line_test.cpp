/*
 * Checks the way from a raw command line to typed options in three stages. splitCommandLine cuts
 * the line into arguments, parseCommandLine puts those of the form name=value into a ParamBag, and
 * readCommandLine turns arguments into the fields of a CommandLine. Splitting keeps the program
 * name as the first argument, so it is taken off before the arguments are parsed. Names match
 * without regard to case, and a later value replaces an earlier one.
 */
#include "core/system/command_line.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

using Args = std::vector<std::string>;

// Quotes group blanks and are then dropped, wherever in the argument they stand. An argument left
// with no characters vanishes, so a lone "" gives nothing, while a="" still gives "a=". A missing
// closing quote lets the value run to the end of the line. A backslash is an ordinary character
// and does not escape a quote: back\slash=\"x ends as back\slash=\x.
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

// An argument counts only with exactly one equals sign and a name before it, so "a=b=c", "plain"
// and "=v" are skipped. "key=" is kept with an empty value, which contains() can tell from a
// missing name. Leading dashes are part of the name.
TEST(CommandLine, FillsTheBagFromNameValueArguments) {
    ParamBag bag;
    parseCommandLine(bag, {"ip=h1", "port=9280", "key=", "a=b=c", "plain", "=v", "IP=a", "ip=b",
                           "--type=renderer", "-x=1"});
    EXPECT_EQ(bag.text("ip"), "b");
    // IP=a and ip=b overwrite the value of the first entry in place and add no entries of their
    // own, which is why the size below is 5 and not 7.
    EXPECT_EQ(bag.entries()[0].name, "ip");
    EXPECT_EQ(bag.text("port"), "9280");
    EXPECT_TRUE(bag.contains("key"));
    EXPECT_EQ(bag.text("key"), "");
    EXPECT_FALSE(bag.contains("a"));
    EXPECT_FALSE(bag.contains("plain"));
    EXPECT_EQ(bag.text("--type"), "renderer");
    EXPECT_EQ(bag.text("-x"), "1");
    EXPECT_EQ(bag.size(), 5u);  // ip, port, key, --type, -x
}

TEST(CommandLine, SplitThenParseKeepsQuotedBlanks) {
    ParamBag bag;
    auto args = splitCommandLine("HXKavrin.exe uname=\"Li Lei\" upass=\"a b\"");
    args.erase(args.begin());
    parseCommandLine(bag, args);
    EXPECT_EQ(bag.text("uname"), "Li Lei");
    EXPECT_EQ(bag.text("upass"), "a b");
}

TEST(CommandLine, OptionsReadOnceFromTheArguments) {
    // Without arguments every switch has its default; keepScreenOn is the one that starts as true.
    const CommandLine none = readCommandLine({});
    EXPECT_EQ(none.command, 0);
    EXPECT_FALSE(none.configOnly());
    EXPECT_FALSE(none.debug);
    EXPECT_FALSE(none.showMenu);
    EXPECT_TRUE(none.keepScreenOn);
    EXPECT_EQ(none.memoryLimitMegabytes, 0);

    const CommandLine texts = readCommandLine(
        {"ip=h1", "port=9280", "dp=https", "dip=d.host", "dport=1", "sp=http", "sip=s.host",
         "sport=2", "uname=Li Lei", "upass=p=w", "UPASS=a b", "updateInterval=30"});
    EXPECT_EQ(texts.configHost, "h1");
    EXPECT_EQ(texts.configPort, "9280");
    EXPECT_EQ(texts.dashboardProtocol, "https");
    EXPECT_EQ(texts.dashboardHost, "d.host");
    EXPECT_EQ(texts.dashboardPort, "1");
    EXPECT_EQ(texts.pageProtocol, "http");
    EXPECT_EQ(texts.pageHost, "s.host");
    EXPECT_EQ(texts.pagePort, "2");
    EXPECT_EQ(texts.userName, "Li Lei");
    EXPECT_EQ(texts.password, "a b");  // "upass=p=w" is not name=value
    EXPECT_EQ(texts.updateInterval, "30");

    // A leading $ marks a hexadecimal number, as 0x does: $2760 is 2*4096 + 7*256 + 6*16 = 10080,
    // the command for configuration only. isDebug and isShowMenu switch on at 2, not at 1 or 3.
    // keepScreenOn goes off for 0, but text that is no number leaves it on. The memory limit of
    // 5000000000 does not fit in 32 bits, hence the 64-bit field, and 1.5 is no whole number and
    // leaves 0.
    const struct {
        Args arguments;
        bool configOnly, debug, showMenu, keepScreenOn;
        std::int64_t memoryLimit;
    } cases[] = {
        {{"cmd=10080"}, true, false, false, true, 0},
        {{"CMD=$2760"}, true, false, false, true, 0},
        {{"cmd=10081"}, false, false, false, true, 0},
        {{"isDebug=2", "ISSHOWMENU=0x2"}, false, true, true, true, 0},
        {{"isDebug=1", "isShowMenu=3"}, false, false, false, true, 0},
        {{"keepScreenOn=0"}, false, false, false, false, 0},
        {{"keepScreenOn=no"}, false, false, false, true, 0},
        {{"keepScreenOn="}, false, false, false, true, 0},
        {{"memLimit=5000000000"}, false, false, false, true, 5000000000LL},
        {{"memLimit=1.5"}, false, false, false, true, 0},
    };
    for (const auto& c : cases) {
        const CommandLine options = readCommandLine(c.arguments);
        // The label shows the first argument only, so keep the first one different from row to
        // row.
        const std::string label = c.arguments.front();
        EXPECT_EQ(options.configOnly(), c.configOnly) << label;
        EXPECT_EQ(options.debug, c.debug) << label;
        EXPECT_EQ(options.showMenu, c.showMenu) << label;
        EXPECT_EQ(options.keepScreenOn, c.keepScreenOn) << label;
        EXPECT_EQ(options.memoryLimitMegabytes, c.memoryLimit) << label;
    }
}

}  // namespace
}  // namespace kavrin
