// The browser process: the window application with the main window, until it has closed.
#pragma once

namespace kavrin {

class ParamBag;

// Application title, flags, page API, main window and message loop. Returns when the
// application has ended.
int runBrowserApplication(int argc, char** argv, const ParamBag& params);

}  // namespace kavrin
