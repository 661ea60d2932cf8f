// The server port as the installer's field holds it: empty (passed on as it is) or a number from
// 1 to 65535. Anything else could never reach the dashboard.
#pragma once

#include <optional>
#include <string>

namespace kavrin::installer {

// The message that refuses the field's text, or nothing when it may be installed.
std::optional<std::string> portFieldError(const std::string& port);

}  // namespace kavrin::installer
