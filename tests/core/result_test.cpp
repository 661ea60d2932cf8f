/*
 * Checks that a result object keeps its value and its failure message apart, even when both are
 * strings, and that a status without a failure counts as success.
 */
#include "core/text/result.h"

#include <gtest/gtest.h>

#include <string>

namespace kavrin {
namespace {

// Gives both outcomes from one function: 8 yields 4, while 7 yields the failure "odd: 7".
Result<int> half(int n) {
    if (n % 2 != 0) {
        return Failure{"odd: " + std::to_string(n)};
    }
    return n / 2;
}

TEST(Result, CarriesTheValueOrTheMessage) {
    const Result<int> even = half(8);
    ASSERT_TRUE(even.ok());
    EXPECT_EQ(even.value(), 4);
    const Result<int> odd = half(7);
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error(), "odd: 7");

    // A text value is never taken for a message, nor a message for a value.
    const Result<std::string> text = std::string("value");
    EXPECT_TRUE(text.ok());
    EXPECT_EQ(text.value(), "value");
    const Result<std::string> failed = Failure{"value"};
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "value");
}

TEST(Result, StatusIsSuccessUnlessAFailureIsGiven) {
    const Status done;
    EXPECT_TRUE(done.ok());
    // A success still answers error(), with the empty text.
    EXPECT_EQ(done.error(), "");
    const Status refused = Failure{"键值不能为空！"};
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), "键值不能为空！");
}

}  // namespace
}  // namespace kavrin
