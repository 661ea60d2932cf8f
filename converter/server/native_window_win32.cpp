/*
 * Creates and drives the converter's window: a small frame with a stop button, which also hosts
 * the viewer control. Messages reach the object through a static procedure that finds it in the
 * window's user data and passes them to handleMessage. From there a stop click or a close request
 * goes to the stop handler, and a size change goes to the viewer control, which registers itself
 * in m_control. Placing the window inside a foreign parent combines setParent and fillParent, in
 * either order. Posted messages wait until processMessages or a modal box takes them from the
 * queue.
 */
#include "converter/server/native_window_win32.h"

#include "converter/com/error_info.h"
#include "converter/logic/viewer_error.h"
#include "converter/server/viewer_control_win32.h"
#include "core/text/text_codec.h"

namespace mirvox {

namespace {

// The window class keeps the name clients find the conversion window by.
constexpr const wchar_t* kWindowClass = L"TMainForm";
constexpr const wchar_t* kMessageBoxCaption = L"Mirvox";
constexpr int kClientWidth = 325;
constexpr int kClientHeight = 63;
constexpr int kStopId = 1;
// WS_VISIBLE is left out, so the window stays hidden until show(). WS_CLIPCHILDREN keeps
// background painting off the child windows.
constexpr DWORD kFramedStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr LONG_PTR kFrameStyles = WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX |
                                  WS_MAXIMIZEBOX | WS_BORDER | WS_DLGFRAME;
constexpr LONG_PTR kFrameExStyles = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME;

void registerWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Messages sent during CreateWindowExW get default handling; the constructor installs
    // windowProc on the window afterwards.
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour serves as a class brush when passed as its index plus one, since index 0 is
    // a valid colour and a null brush means no background painting.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);  // a second registration fails harmlessly
}

}  // namespace

NativeWindowWin32::NativeWindowWin32(HINSTANCE instance) {
    registerWindowClass(instance);
    // The constants give the client area, but CreateWindowExW takes the outer size. The adjusted
    // rectangle can start at negative coordinates, hence the subtractions below.
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kFramedStyle, FALSE, 0);
    m_window = CreateWindowExW(0, kWindowClass, L"转化成网页", kFramedStyle, CW_USEDEFAULT,
                               CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                               nullptr, nullptr, instance, nullptr);
    if (m_window == nullptr) {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        throw ViewerError("cannot create the conversion window: " + systemErrorText(hr), hr);
    }
    // The object pointer is stored before the procedure that reads it is installed, so
    // handleMessage is reachable from the first message on.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc));

    // A negative height selects by character height (11 units) instead of cell height. The font is
    // a member, so it is deleted after the destructor body has destroyed the window that uses it.
    m_font.reset(CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    // For a child window the menu argument carries the control id, which returns in WM_COMMAND. In
    // client pixels the button covers x 128 to 203 and y 18 to 43. A failed creation is tolerated,
    // so m_stopButton may be null.
    m_stopButton = CreateWindowExW(0, L"BUTTON", L"中止",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 128, 18, 75, 25,
                                m_window, reinterpret_cast<HMENU>(kStopId), instance, nullptr);
    SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
    if (m_stopButton != nullptr) {
        SendMessageW(m_stopButton, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
    }
}

NativeWindowWin32::~NativeWindowWin32() {
    // Clearing the pointer first sends the messages of DestroyWindow to DefWindowProcW instead of
    // to an object already being torn down.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

LRESULT CALLBACK NativeWindowWin32::windowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    auto* self = reinterpret_cast<NativeWindowWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handleMessage(message, wParam, lParam);
}

LRESULT NativeWindowWin32::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // The low word holds the control id and the high word the notification code. Without a
            // handler the click falls through to default handling.
            if (LOWORD(wParam) == kStopId && HIWORD(wParam) == BN_CLICKED && m_onStop) {
                m_onStop();
                return 0;
            }
            break;
        case WM_CLOSE:
            // The window lives as long as the process: closing it aborts the conversion.
            if (m_onStop) {
                m_onStop();
            }
            // Default handling of WM_CLOSE would destroy the window and leave m_window stale, so
            // the message ends here even without a handler.
            return 0;
        case WM_SIZE:
            // Null before a viewer control is fully constructed and again once its destructor
            // starts.
            if (m_control != nullptr) {
                m_control->parentResized();
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

std::unique_ptr<ViewerControl> NativeWindowWin32::createViewerControl() {
    // m_control goes in by reference: the control writes its own address there and clears it on
    // destruction, so this window must outlive the control.
    return std::make_unique<ViewerControlWin32>(m_window, m_control);
}

void NativeWindowWin32::show() {
    const bool child = (GetWindowLongPtrW(m_window, GWL_STYLE) & WS_CHILD) != 0;
    // Centres a top-level window on its first show, replacing a position set earlier. A window 341
    // pixels wide on a 1920 pixel screen gets left = (1920 - 341) / 2 = 789.
    if (!m_shownBefore && !child) {
        RECT frame{};
        GetWindowRect(m_window, &frame);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        SetWindowPos(m_window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Set for an embedded window too, so one first shown as a child is not centred after it leaves
    // its parent.
    m_shownBefore = true;
    ShowWindow(m_window, SW_SHOW);
}

void NativeWindowWin32::hide() {
    ShowWindow(m_window, SW_HIDE);
}

void NativeWindowWin32::setCaption(const std::string& text) {
    SetWindowTextW(m_window, kavrin::utf8ToWide(text).c_str());
}

void NativeWindowWin32::setTopMost() {
    SetWindowPos(m_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void NativeWindowWin32::setStopButtonVisible(bool visible) {
    ShowWindow(m_stopButton, visible ? SW_SHOW : SW_HIDE);
}

void NativeWindowWin32::removeFrame() {
    SetWindowLongPtrW(m_window, GWL_STYLE, GetWindowLongPtrW(m_window, GWL_STYLE) & ~kFrameStyles);
    SetWindowLongPtrW(m_window, GWL_EXSTYLE,
                      GetWindowLongPtrW(m_window, GWL_EXSTYLE) & ~kFrameExStyles);
    // Windows caches frame metrics; SWP_FRAMECHANGED makes it recompute the client area for the
    // new styles.
    SetWindowPos(m_window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void NativeWindowWin32::fillParent() {
    // The wish is remembered, so a call made before setParent takes effect once there is a parent.
    m_fillParent = true;
    applyFill();
}

void NativeWindowWin32::applyFill() {
    const bool child = (GetWindowLongPtrW(m_window, GWL_STYLE) & WS_CHILD) != 0;
    HWND parent = GetParent(m_window);
    // GetParent also returns the owner of a popup window, so the WS_CHILD test is needed besides
    // the null test.
    if (!m_fillParent || !child || parent == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(parent, &client);
    SetWindowPos(m_window, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void NativeWindowWin32::setParent(std::intptr_t parentHandle) {
    HWND parent = reinterpret_cast<HWND>(parentHandle);
    LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
    if (parent != nullptr) {
        // WS_CHILD and WS_POPUP exclude each other, and SetParent does not change either, so the
        // styles are switched by hand before the move.
        style = (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD;
    } else {
        style &= ~static_cast<LONG_PTR>(WS_CHILD);
    }
    SetWindowLongPtrW(m_window, GWL_STYLE, style);
    ::SetParent(m_window, parent);
    applyFill();
}

void NativeWindowWin32::setPosition(int left, int top) {
    SetWindowPos(m_window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void NativeWindowWin32::setBounds(int left, int top, int width, int height) {
    SetWindowPos(m_window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::intptr_t NativeWindowWin32::exStyle() {
    return GetWindowLongPtrW(m_window, GWL_EXSTYLE);
}

void NativeWindowWin32::setExStyle(std::intptr_t style) {
    SetWindowLongPtrW(m_window, GWL_EXSTYLE, style);
}

void NativeWindowWin32::repaint() {
    // RDW_UPDATENOW paints before the call returns, without waiting for the message queue to be
    // pumped.
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void NativeWindowWin32::processMessages() {
    MSG message;
    // A null window handle covers all windows of this thread. The loop returns as soon as the
    // queue is empty, and a stop click is handled inside DispatchMessageW, so the stop handler
    // runs within this call.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            m_quit = true;  // the message loop ends once the running call has returned
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void NativeWindowWin32::messageBox(const std::string& text) {
    MessageBoxW(m_window, kavrin::utf8ToWide(text).c_str(), kMessageBoxCaption, MB_OK);
}

}  // namespace mirvox
