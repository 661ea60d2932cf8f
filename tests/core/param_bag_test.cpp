/*
 * Pins how a ParamBag stores texts under names that ignore case and reads them back as text or as
 * 32-bit and 64-bit integers, where a missing name or unreadable number gives an empty text or 0
 * instead of an error.
 */
#include "core/system/param_bag.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

struct IntCase {
    const char* text;
    std::int32_t expected;
};

TEST(ParamBag, IntegerReadingFollowsTheBagRules) {
    // Blanks may lead but not trail. Hex takes $, x or 0x in either case: 2760 is 8192 + 1792 + 96
    // = 10080. Eight hex digits fill the 32 bits as they are, so $FFFFFFFF is -1, while a decimal
    // number out of range gives 0.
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
        bag.set("v", c.text);
        EXPECT_EQ(bag.int32("v"), c.expected) << "text: '" << c.text << "'";
    }
}

TEST(ParamBag, MissingNamesReadAsEmptyOrZero) {
    ParamBag bag;
    EXPECT_EQ(bag.text("cmd"), "");
    EXPECT_EQ(bag.int32("cmd"), 0);
    EXPECT_EQ(bag.int64("cmd"), 0);
    EXPECT_FALSE(bag.contains("cmd"));
}

TEST(ParamBag, NamesIgnoreCaseAndKeepTheFirstSpelling) {
    ParamBag bag;
    bag.set("CMD", "10080");
    EXPECT_EQ(bag.int32("cmd"), 10080);
    // Replaces the value of the existing entry and adds none.
    bag.set("cmd", "5");
    ASSERT_EQ(bag.size(), 1u);
    EXPECT_EQ(bag.entries()[0].name, "CMD");
    EXPECT_EQ(bag.text("Cmd"), "5");
}

TEST(ParamBag, EmptyNameStoresNothing) {
    ParamBag bag;
    bag.set("", "v");
    EXPECT_EQ(bag.size(), 0u);
    EXPECT_EQ(bag.text(""), "");
}

TEST(ParamBag, WideNumbersReadOnlyAs64Bits) {
    ParamBag bag;
    bag.set("big", "5000000000");
    EXPECT_EQ(bag.int64("big"), 5000000000LL);
    EXPECT_EQ(bag.int32("big"), 0);  // does not fit 32 bits
}

}  // namespace
}  // namespace kavrin
