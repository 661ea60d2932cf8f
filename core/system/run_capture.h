// Runs a console command as a child process and captures what it prints.
#pragma once

#include <string>
#include <vector>

namespace kavrin {

// Runs `command` (program and arguments; never passed through a shell) with standard output and
// standard error on one pipe, reads everything in order, waits for the child and returns its
// exit code, or -1 when it cannot be started (then `capturedText` is left as it was).
// The working folder is `workDir`, or the program folder when empty. With waitAndCapture false
// the child is started and left running with its output discarded; the result is then 0.
// `showWindow` is the show-window code given to the child on Windows.
int runAndCapture(const std::vector<std::string>& command, std::string& capturedText,
                  int showWindow = 0, bool waitAndCapture = true, const std::string& workDir = {});

// Builds the Windows command-line text for a program and arguments (quoting blanks and quotes
// the way the C runtime splits them again).
std::string quoteWindowsCommandLine(const std::vector<std::string>& command);

}  // namespace kavrin
