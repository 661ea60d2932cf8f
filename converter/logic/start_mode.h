// How the server was started, from its command line.
#pragma once

#include <string>
#include <vector>

namespace mirvox {

enum class StartMode {
    Plain,        // none of the switches below: ends at once
    Automation,   // "AUTOMATION" or "EMBEDDING": started by COM
    RegServer,    // "REGSERVER"
    UnregServer,  // "UNREGSERVER"
};

// A parameter is a switch when it begins with "/" or "-"; switch names ignore letter case. A
// start by COM wins over registration, registration over unregistration.
StartMode startModeFromArguments(const std::vector<std::string>& arguments);

// True when one of `arguments` is the switch `name` (upper case).
bool hasSwitch(const std::vector<std::string>& arguments, const std::string& name);

}  // namespace mirvox
