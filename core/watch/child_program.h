// Which program the watchman runs as the browser process, and from which folder. The one place
// that decides it.
#pragma once

#include <string>
#include <vector>

namespace kavrin {

struct ChildProgram {
    std::string executable;                // full path
    std::vector<std::string> arguments;    // without the program path
    std::string folder;                    // the working folder; empty: the watchman's own
    std::vector<std::string> environment;  // "NAME=value" entries set for the child
};

// The browser process: this very executable, started again with the same arguments.
ChildProgram browserChildProgram(const std::vector<std::string>& arguments);

}  // namespace kavrin
