// The program's command line: splitting the raw line into arguments, the parameter bag of its
// name=value arguments and the options read from it once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/system/param_bag.h"

namespace kavrin {

// Splits a raw command line (UTF-8) into arguments, the program path included as the first.
// Blanks (code 32 and below) separate arguments; a double quote opens a run that ends at the
// next one and the quotes are dropped; there is no escape character. Splitting stops at the
// first argument that comes out empty.
std::vector<std::string> splitCommandLine(const std::string& line);

// Adds every argument of the form name=value (exactly one "=") to the bag as text.
void parseCommandLine(ParamBag& bag, const std::vector<std::string>& arguments);

// The value of "cmd" that selects the configuration-only start.
inline constexpr int kConfigOnlyCommand = 10080;

// The program's options. Argument names are matched in any letter case; a missing argument
// reads as empty text or 0. Texts are kept as given.
struct CommandLine {
    std::int32_t command = 0;  // cmd (a whole number as the bag reads it)
    // ip, port: the dashboard server the configuration-only start stores.
    std::string configHost;
    std::string configPort;
    // dp, dip, dport: the dashboard server's protocol, host and port of the debug login.
    std::string dashboardProtocol;
    std::string dashboardHost;
    std::string dashboardPort;
    // sp, sip, sport: protocol, host and port of the server the debug login page comes from.
    std::string pageProtocol;
    std::string pageHost;
    std::string pagePort;
    std::string userName;                   // uname
    std::string password;                   // upass
    bool debug = false;                     // isDebug=2
    bool showMenu = false;                  // isShowMenu=2
    std::int64_t memoryLimitMegabytes = 0;  // memLimit
    bool keepScreenOn = true;               // anything but keepScreenOn=0
    std::string updateInterval;             // updateInterval, seconds as text

    bool configOnly() const { return command == kConfigOnlyCommand; }
};

// The options of name=value arguments (the program path not included).
CommandLine readCommandLine(const std::vector<std::string>& arguments);

// The running program's arguments without its path: the raw command line split as above on
// Windows (where main's argument vector is ignored), main's argument vector elsewhere.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace kavrin
