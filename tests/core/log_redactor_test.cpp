/*
 * Checks log redaction and line splitting: secrets give way to "***" whether plain,
 * percent-encoded or inside an upass= parameter, and text that arrives in pieces comes out as
 * whole lines.
 */
#include "core/text/log_redactor.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(LogRedactor, SecretsNeverReachTheLog) {
    // The empty second secret must change nothing; the "nothing secret" case would show it.
    const LogRedactor redactor({"p@ss w0rd&中", ""});
    const struct {
        std::string line, expected;
    } cases[] = {
        {"url=http://h:1/kavrin/#/?act=login&uname=li&upass=p@ss w0rd&中&currprotocol=http\n",
         "url=http://h:1/kavrin/#/?act=login&uname=li&upass=***&currprotocol=http\n"},
        {"NotifyBeforeURLRequest: http://h/?upass=p%40ss%20w0rd%26%E4%B8%AD&x=1\n",
         "NotifyBeforeURLRequest: http://h/?upass=***&x=1\n"},
        {"typed p@ss w0rd&中 twice p@ss w0rd&中\n", "typed *** twice ***\n"},
        {"upass=other#frag\n", "upass=***#frag\n"},
        {"nothing secret\n", "nothing secret\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactor.redact(c.line), c.expected);
    }
}

TEST(LogRedactor, LinesAreReassembledAcrossReads) {
    LineSplitter splitter;
    EXPECT_TRUE(splitter.feed("upa").empty());
    // "next" has no newline yet, so it is held back until the following feed completes it.
    EXPECT_EQ(splitter.feed("ss=x\nnext"), std::vector<std::string>{"upass=x\n"});
    EXPECT_EQ(splitter.feed("\n"), std::vector<std::string>{"next\n"});
}

}  // namespace
}  // namespace kavrin
