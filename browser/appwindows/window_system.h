// What the desktop's window manager would do for a borderless window, done by the window itself
// where no window manager runs (a bare X server).
#pragma once

class QWidget;

namespace kavrin {

// True when a window manager runs that moves, resizes and minimises windows on request.
bool windowManagerPresent();

// Takes a window that asked to be minimised off the screen, for a desktop where no window manager
// does it (see windowManagerPresent). The window comes back when it is mapped again (a task
// bar, `xdotool windowmap`).
void iconifyWithoutWindowManager(QWidget& window);

}  // namespace kavrin
