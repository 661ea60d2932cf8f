#include "core/system/command_line.h"

namespace kavrin {

namespace {
std::vector<std::string>& storedArguments() {
    static std::vector<std::string> arguments;
    return arguments;
}
}  // namespace

void setProgramArguments(int argc, char** argv) {
    auto& arguments = storedArguments();
    arguments.clear();
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
}

std::vector<std::string> programArguments() {
    return storedArguments();
}

}  // namespace kavrin
