// The window operations the conversion window needs from the window system. Win32 implements
// them for the real window; tests use a fake with a message queue of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "converter/logic/viewer_control.h"

namespace mirvox {

// The extended window style that keeps a window from being activated by clicks.
inline constexpr std::intptr_t kExStyleNoActivate = 0x08000000;  // WS_EX_NOACTIVATE

class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    // Creates the viewer control with this window as owner and parent. Raises ViewerError when
    // the control cannot be created.
    virtual std::unique_ptr<ViewerControl> createViewerControl() = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setCaption(const std::string& text) = 0;
    virtual void setTopMost() = 0;
    virtual void setStopButtonVisible(bool visible) = 0;

    // Embedding: drop frame and caption bar, follow the parent's client area, change parent.
    virtual void removeFrame() = 0;
    virtual void fillParent() = 0;
    virtual void setParent(std::intptr_t parentHandle) = 0;

    virtual void setPosition(int left, int top) = 0;
    virtual void setBounds(int left, int top, int width, int height) = 0;

    virtual std::intptr_t exStyle() = 0;
    virtual void setExStyle(std::intptr_t style) = 0;

    // Paints the window now.
    virtual void repaint() = 0;
    // Dispatches every pending window message (the control's events and the abort button).
    virtual void processMessages() = 0;
    // A modal message box with an OK button; returns when the user has dismissed it.
    virtual void messageBox(const std::string& text) = 0;
};

}  // namespace mirvox
