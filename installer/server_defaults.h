// The default dashboard server address and port carried by the installer: a text of lines,
// line 1 the address, line 2 the port, further lines ignored.
#pragma once

#include <string>
#include <string_view>

namespace kavrin::installer {

// The port the shipped installer proposes.
inline constexpr const char* kDefaultServerPort = "9280";

struct ServerDefaults {
    std::string host;  // empty when the text has no line
    std::string port;  // empty when the text has fewer than two lines
};

// Lines end at CR LF, LF or CR; a final line break adds no empty line. Each value is trimmed of
// leading and trailing blanks and control characters.
ServerDefaults parseServerDefaults(std::string_view text);

// The settings text for an address and a port: address CR LF port CR LF.
std::string serverDefaultsText(const std::string& host, const std::string& port);

}  // namespace kavrin::installer
