// Holding the screen on under Linux: through the desktop's inhibit service on the session bus
// (org.freedesktop.ScreenSaver: Inhibit / UnInhibit), or, where none answers, by suspending the
// X server's own screen saver and display power-off for as long as the hold lasts.
#pragma once

#include <memory>

#include "core/screen/screen_keeper.h"

namespace kavrin {

std::unique_ptr<ScreenInhibitor> makeDesktopScreenInhibitor();

}  // namespace kavrin
