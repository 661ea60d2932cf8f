/*
 * Checks the port text by hand, character by character, so signs, spaces and trailing letters are
 * refused.
 */
#include "installer/port_field.h"

namespace kavrin::installer {

std::optional<std::string> portFieldError(const std::string& port) {
    if (port.empty()) {
        return std::nullopt;
    }
    constexpr std::size_t kLongestPort = 5;
    // Five digits keep the value at 99999 or less, within long. Thus 00080 passes as 80, and 65536
    // fails the range.
    bool digits = port.size() <= kLongestPort;
    long value = 0;
    for (const char c : port) {
        digits = digits && c >= '0' && c <= '9';
        value = digits ? value * 10 + (c - '0') : 0;
    }
    if (digits && value >= 1 && value <= 65535) {
        return std::nullopt;
    }
    return "服务端端口“" + port + "”无效：请填写1到65535之间的数字。";
}

}  // namespace kavrin::installer
