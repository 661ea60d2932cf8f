#include "converter/logic/start_mode.h"

#include <algorithm>

namespace mirvox {

namespace {

char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool hasSwitch(const std::vector<std::string>& arguments, const std::string& name) {
    return std::any_of(arguments.begin(), arguments.end(), [&name](const std::string& argument) {
        if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) {
            return false;
        }
        std::string upper = argument.substr(1);
        std::transform(upper.begin(), upper.end(), upper.begin(), asciiUpper);
        return upper == name;
    });
}

TStartMode startModeFromArguments(const std::vector<std::string>& arguments) {
    if (hasSwitch(arguments, "AUTOMATION") || hasSwitch(arguments, "EMBEDDING")) {
        return TStartMode::Automation;
    }
    if (hasSwitch(arguments, "REGSERVER")) {
        return TStartMode::RegServer;
    }
    if (hasSwitch(arguments, "UNREGSERVER")) {
        return TStartMode::UnregServer;
    }
    return TStartMode::Plain;
}

}  // namespace mirvox
