/*
 * Turns a raw command line into arguments, and arguments into typed options. The splitter makes
 * one forward pass and drops quotes as it goes. The option reader puts the name=value arguments
 * into a ParamBag local to the call and fills the options from it, so a missing argument takes the
 * bag's empty text or 0.
 */
#include "core/system/command_line.h"

namespace kavrin {

namespace {

bool isBlank(char c) {
    // Without the cast, bytes of 128 and above would be negative where char is signed, and UTF-8
    // letters would count as blanks.
    return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> result;
    std::size_t i = 0;
    const std::size_t n = line.size();
    for (;;) {
        // Skip blanks and empty quote pairs between arguments.
        for (;;) {
            while (i < n && isBlank(line[i])) {
                ++i;
            }
            if (i + 1 < n && line[i] == '"' && line[i + 1] == '"') {
                i += 2;
                continue;
            }
            break;
        }
        if (i >= n) {
            break;
        }
        std::string argument;
        // Quoted and bare runs join into one argument until a blank outside quotes: `ip="a b"c`
        // gives `ip=a bc`. An unclosed quote runs to the end of the line.
        while (i < n && !isBlank(line[i])) {
            if (line[i] == '"') {
                ++i;
                while (i < n && line[i] != '"') {
                    argument += line[i++];
                }
                if (i < n) {
                    ++i;  // the closing quote
                }
            } else {
                argument += line[i++];
            }
        }
        // Reached only by a lone quote as the line's last character, as empty pairs were skipped
        // above.
        if (argument.empty()) {
            break;
        }
        result.push_back(std::move(argument));
    }
    return result;
}

void parseCommandLine(ParamBag& bag, const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        const auto eq = argument.find('=');
        // `a=b` is stored and `a=` stores empty text, but `a` and `a=b=c` are passed over. When a
        // name repeats, the last value wins.
        if (eq == std::string::npos || argument.find('=', eq + 1) != std::string::npos) {
            continue;  // not exactly two pieces
        }
        bag.set(argument.substr(0, eq), argument.substr(eq + 1));
    }
}

CommandLine readCommandLine(const std::vector<std::string>& arguments) {
    ParamBag bag;
    parseCommandLine(bag, arguments);
    CommandLine options;
    options.command = bag.int32("cmd");
    options.configHost = bag.text("ip");
    options.configPort = bag.text("port");
    options.dashboardProtocol = bag.text("dp");
    options.dashboardHost = bag.text("dip");
    options.dashboardPort = bag.text("dport");
    options.pageProtocol = bag.text("sp");
    options.pageHost = bag.text("sip");
    options.pagePort = bag.text("sport");
    options.userName = bag.text("uname");
    options.password = bag.text("upass");
    // Only the number 2 switches these flags on; 1 leaves them off.
    options.debug = bag.int32("isDebug") == 2;
    options.showMenu = bag.int32("isShowMenu") == 2;
    options.memoryLimitMegabytes = bag.int64("memLimit");
    // A missing argument reads as empty text, which differs from "0", so the default is on.
    options.keepScreenOn = bag.text("keepScreenOn") != "0";
    options.updateInterval = bag.text("updateInterval");
    return options;
}

}  // namespace kavrin
