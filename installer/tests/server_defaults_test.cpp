// The default address and port read from the settings text.
#include <gtest/gtest.h>

#include "installer/server_defaults.h"

namespace kavrin::installer {
namespace {

TEST(ServerDefaults, LinesAreTrimmedAndCounted) {
    const struct {
        const char* text;
        const char* host;
        const char* port;
    } cases[] = {
        {"192.168.1.20\r\n9280\r\n", "192.168.1.20", "9280"},
        {"", "", ""},
        {"10.0.0.1\r\n", "10.0.0.1", ""},  // one line: no port
        {"10.0.0.1", "10.0.0.1", ""},      // no final line break
        {"  10.0.0.1 \t\r\n\t 9280  \r\n", "10.0.0.1", "9280"},
        {"\r\n9280\r\n", "", "9280"},          // an empty first line
        {"a\nb\n", "a", "b"},                  // LF only
        {"a\rb\r", "a", "b"},                  // CR only
        {"a\r\nb\r\nc\r\nd\r\n", "a", "b"},    // further lines ignored
        {"\x01 a \x1f\r\n\x7f", "a", "\x7f"},  // control characters trimmed, DEL is not one
        {"a\r\n\r\n", "a", ""},                // second line empty
    };
    for (const auto& c : cases) {
        const ServerDefaults defaults = parseServerDefaults(c.text);
        EXPECT_EQ(defaults.host, c.host) << c.text;
        EXPECT_EQ(defaults.port, c.port) << c.text;
    }
}

TEST(ServerDefaults, TextRoundTrips) {
    EXPECT_EQ(serverDefaultsText("127.0.0.1", kDefaultServerPort), "127.0.0.1\r\n9280\r\n");
    const ServerDefaults defaults = parseServerDefaults(serverDefaultsText("h", "1"));
    EXPECT_EQ(defaults.host, "h");
    EXPECT_EQ(defaults.port, "1");
}

}  // namespace
}  // namespace kavrin::installer
