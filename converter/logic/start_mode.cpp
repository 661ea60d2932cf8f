/*
 * Decides the start mode by testing the whole argument list for one switch name at a time, in
 * order of precedence, so the position of a switch on the command line does not matter.
 */
#include "converter/logic/start_mode.h"

#include <algorithm>

namespace mirvox {

namespace {

char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// Only the argument is raised to upper case, so a `name` with lower-case letters never matches.
// "-Embedding" becomes "EMBEDDING" and must equal `name` as a whole; a lone "/" is no switch.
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

StartMode startModeFromArguments(const std::vector<std::string>& arguments) {
    if (hasSwitch(arguments, "AUTOMATION") || hasSwitch(arguments, "EMBEDDING")) {
        return StartMode::Automation;
    }
    if (hasSwitch(arguments, "REGSERVER")) {
        return StartMode::RegServer;
    }
    if (hasSwitch(arguments, "UNREGSERVER")) {
        return StartMode::UnregServer;
    }
    return StartMode::Plain;
}

}  // namespace mirvox
