#include "core/api/param_bag.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

struct IntCase {
    const char* text;
    std::int32_t expected;
};

TEST(ParamBag, IntegerReadingFollowsTheBagRules) {
    const IntCase cases[] = {
        {"2", 2},
        {" 2", 2},
        {"+2", 2},
        {"-7", -7},
        {"2a", 0},
        {"2.0", 0},
        {"2 ", 0},
        {"", 0},
        {"$2760", 10080},
        {"0x2760", 10080},
        {"x2760", 10080},
        {"X2760", 10080},
        {"0X2760", 10080},
        {"$", 0},
        {"0x", 0},
        {"+", 0},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"-2147483648", INT32_MIN},
        {"-2147483649", 0},
        {"$FFFFFFFF", -1},
        {"$100000000", 0},
        {"abc", 0},
        {"10080", 10080},
        {"\t5", 5},
        {"--5", 0},
    };
    for (const auto& c : cases) {
        ParamBag bag;
        bag.sSetProp("v", c.text);
        EXPECT_EQ(bag.iGetProp("v"), c.expected) << "text: '" << c.text << "'";
    }
}

TEST(ParamBag, MissingNamesReadAsEmptyOrZero) {
    ParamBag bag;
    EXPECT_EQ(bag.sGetProp("cmd"), "");
    EXPECT_EQ(bag.iGetProp("cmd"), 0);
    EXPECT_EQ(bag.iGetProp64("cmd"), 0);
    EXPECT_EQ(bag.dGetProp("cmd"), 0.0);
    EXPECT_FALSE(bag.bGetProp("cmd"));
    EXPECT_FALSE(bag.ExistsProp("cmd"));
}

TEST(ParamBag, NamesIgnoreCaseAndKeepTheFirstSpelling) {
    ParamBag bag;
    bag.sSetProp("CMD", "10080");
    EXPECT_EQ(bag.iGetProp("cmd"), 10080);
    bag.sSetProp("cmd", "5");
    ASSERT_EQ(bag.iGetPropCount(), 1);
    EXPECT_EQ(bag.props()[0].PropName, "CMD");
    EXPECT_EQ(bag.sGetProp("Cmd"), "5");
}

TEST(ParamBag, EmptyNameStoresNothing) {
    ParamBag bag;
    bag.sSetProp("", "v");
    EXPECT_EQ(bag.iGetPropCount(), 0);
    EXPECT_EQ(bag.sGetProp(""), "");
}

TEST(ParamBag, TypedValuesReadBackAsText) {
    ParamBag bag;
    bag.iSetProp("i", -12);
    bag.iSetProp64("big", 5000000000LL);
    bag.bSetProp("yes", true);
    bag.bSetProp("no", false);
    bag.dSetProp("d", 1.5);
    EXPECT_EQ(bag.sGetProp("i"), "-12");
    EXPECT_EQ(bag.iGetProp64("big"), 5000000000LL);
    EXPECT_EQ(bag.iGetProp("big"), 0);  // does not fit 32 bits
    EXPECT_TRUE(bag.bGetProp("yes"));
    EXPECT_FALSE(bag.bGetProp("no"));
    EXPECT_EQ(bag.sGetProp("no"), "0");
    EXPECT_EQ(bag.dGetProp("d"), 1.5);
}

}  // namespace
}  // namespace kavrin
