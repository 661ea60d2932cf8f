// The browser process: the window application with the main window, until it has closed.
#pragma once

namespace kavrin {

class TEntClas;

// Application title, flags, page API, main window and message loop. Returns when the
// application has ended.
int runBrowserApplication(int argc, char** argv, const TEntClas& params);

}  // namespace kavrin
