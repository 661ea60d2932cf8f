/*
 * Copies main's arguments unchanged, starting at index 1 to leave out the program path.
 */
#include "core/system/command_line.h"

namespace kavrin {

std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

}  // namespace kavrin
