// Keeps the screen on (no screen saver, no display power-off) while the dashboard is shown:
// held while the main window is shown and not minimised, let go when it is minimised or the
// program ends, held again when it is restored.
#pragma once

#include <memory>

namespace kavrin {

// The platform's way to hold the screen on.
class ScreenInhibitor {
public:
    virtual ~ScreenInhibitor() = default;
    virtual void hold() = 0;
    virtual void release() = 0;
};

class ScreenKeeper {
public:
    // `enabled` false (keepScreenOn=0): never holds.
    ScreenKeeper(std::unique_ptr<ScreenInhibitor> inhibitor, bool enabled);
    ~ScreenKeeper();
    ScreenKeeper(const ScreenKeeper&) = delete;
    ScreenKeeper& operator=(const ScreenKeeper&) = delete;

    // Whether the main window is shown and not minimised.
    void setShown(bool shown);
    bool holding() const { return m_holding; }

private:
    std::unique_ptr<ScreenInhibitor> m_inhibitor;
    bool m_enabled;
    bool m_holding = false;
};

// Windows: SetThreadExecutionState on the calling thread (the window thread).
std::unique_ptr<ScreenInhibitor> makeExecutionStateInhibitor();

}  // namespace kavrin
