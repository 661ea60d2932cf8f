// The browser process: the window application with the main window, until it has closed.
#pragma once

namespace kavrin {

struct CommandLine;

// Application title, flags, page API, main window and message loop. Returns when the
// application has ended.
int runBrowserApplication(int argc, char** argv, const CommandLine& options);

}  // namespace kavrin
