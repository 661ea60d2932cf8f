// Opening a file with the application the desktop associates with its type.
#pragma once

#include <filesystem>

namespace kavrin {

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // Starts opening `file` and returns without waiting; the outcome is not examined.
    virtual void open(const std::filesystem::path& file) = 0;
};

// The desktop's own opener: the shell's "open" action (ShellExecuteW) on Windows, xdg-open
// (started with an argument vector) elsewhere.
ShellOpener& systemShellOpener();

}  // namespace kavrin
