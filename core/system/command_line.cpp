#include "core/system/command_line.h"

namespace kavrin {

namespace {

bool isBlank(char c) {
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
        if (eq == std::string::npos || argument.find('=', eq + 1) != std::string::npos) {
            continue;  // not exactly two pieces
        }
        bag.sSetProp(argument.substr(0, eq), argument.substr(eq + 1));
    }
}

}  // namespace kavrin
