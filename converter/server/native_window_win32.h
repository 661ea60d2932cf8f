// NativeWindowWin32: the Win32 window of the conversion server. Client area 325 x 63, caption
// "转化成网页", Tahoma, one button "中止"; created hidden. It carries out the window operations
// of the conversion logic and hosts the viewer control.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "converter/logic/native_window.h"

namespace mirvox {

class ViewerControlWin32;

class NativeWindowWin32 final : public NativeWindow {
public:
    // Raises ViewerError when the window cannot be created.
    explicit NativeWindowWin32(HINSTANCE instance);
    ~NativeWindowWin32() override;
    NativeWindowWin32(const NativeWindowWin32&) = delete;
    NativeWindowWin32& operator=(const NativeWindowWin32&) = delete;

    HWND handle() const { return m_window; }
    // Runs when the user clicks "中止" or closes the window.
    void setStopHandler(std::function<void()> handler) { m_onStop = std::move(handler); }
    // True once a WM_QUIT came through processMessages.
    bool quitRequested() const { return m_quit; }

    std::unique_ptr<ViewerControl> createViewerControl() override;
    void show() override;
    void hide() override;
    void setCaption(const std::string& text) override;
    void setTopMost() override;
    void setStopButtonVisible(bool visible) override;
    void removeFrame() override;
    void fillParent() override;
    void setParent(std::intptr_t parentHandle) override;
    void setPosition(int left, int top) override;
    void setBounds(int left, int top, int width, int height) override;
    std::intptr_t exStyle() override;
    void setExStyle(std::intptr_t style) override;
    void repaint() override;
    void processMessages() override;
    void messageBox(const std::string& text) override;

private:
    struct FontDeleter {
        void operator()(HFONT font) const { DeleteObject(font); }
    };

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void applyFill();

    HWND m_window = nullptr;
    HWND m_stopButton = nullptr;
    std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> m_font;
    std::function<void()> m_onStop;
    ViewerControlWin32* m_control = nullptr;
    bool m_shownBefore = false;
    bool m_fillParent = false;
    bool m_quit = false;
};

}  // namespace mirvox
