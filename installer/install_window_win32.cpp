// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <commctrl.h>

#include <exception>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "core/text/text_codec.h"
#include "installer/install_folders.h"
#include "installer/install_window_win32.h"
#include "installer/select_folder_win32.h"
#include "installer/server_defaults.h"

namespace kavrin::installer {

namespace {

// The window class keeps the name other programs find the installer window by.
constexpr const wchar_t* kWindowClass = L"ThxKavrinInstallForm";
// Also the title of the error box.
constexpr const wchar_t* kCaption = L"澄衡产线视窗系统 - 安装程序";
// Client size and font height are in pixels at 96 dpi; layOut scales them.
constexpr int kClientWidth = 553;
constexpr int kClientHeight = 198;
constexpr int kFontHeight = 12;
// Not WS_CLIPCHILDREN: the window paints the background inside the group box.
constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kFrameExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
// Posted once the window is up, to show an error of showDefaults like any other error.
constexpr UINT kShowStartupError = WM_APP + 1;

enum ControlId : int {
    // Numbering starts well above IDOK (1) and IDCANCEL (2), which IsDialogMessageW sends as
    // commands for Enter and Escape, so those keys match no control here.
    kGroup = 100,
    kPathLabel,
    kPath,
    kSelect,
    kHostLabel,
    kHost,
    kPortLabel,
    kPort,
    kInstall,
    kAutostart,
    kInfo,
    kProgress,
};

// One control of the window. Positions are in pixels at 96 dpi; those of the controls in the
// group box are relative to it. A label without a size takes the size of its text.
struct ControlLayout {
    // Serves as the child window's identifier too: layOut finds the control by it and WM_COMMAND
    // reports it.
    ControlId id;
    const wchar_t* windowClass;
    const wchar_t* text;
    // Added to WS_CHILD | WS_VISIBLE, which createControls gives each control.
    DWORD style;
    DWORD exStyle;
    bool inGroup;
    int left, top, width, height;
};

// Added to the positions of the controls marked inGroup. They must equal the left and top of the
// kGroup entry, or the frame and its contents drift apart.
constexpr int kGroupLeft = 9;
constexpr int kGroupTop = 8;

// In creation order, which is the tab order: address, port, path, browse, install, autostart. The
// group box comes last, so that it lies below the controls it frames.
constexpr ControlLayout kControls[] = {
    {kHost, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, true, 74, 55, 368, 20},
    {kPort, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, true, 74, 85, 368, 20},
    {kPath, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, true, 74, 25, 368, 20},
    {kSelect, L"BUTTON", L"浏览", WS_TABSTOP | BS_PUSHBUTTON, 0, true, 448, 23, 75, 25},
    {kInstall, L"BUTTON", L"立即安装", WS_TABSTOP | BS_PUSHBUTTON, 0, true, 448, 54, 75, 51},
    {kAutostart, L"BUTTON", L"开机自动启动", WS_TABSTOP | BS_AUTOCHECKBOX, 0, true, 74, 108, 120,
     16},
    {kPathLabel, L"STATIC", L"安装路径", SS_LEFT | SS_NOPREFIX, 0, true, 20, 29, 0, 0},
    {kHostLabel, L"STATIC", L"服务端地址", SS_LEFT | SS_NOPREFIX, 0, true, 8, 59, 0, 0},
    {kPortLabel, L"STATIC", L"服务端端口", SS_LEFT | SS_NOPREFIX, 0, true, 8, 89, 0, 0},
    // The status line is as wide as the bar below it, so that long entry names fit.
    {kInfo, L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, false, 17, 143, 515, 0},
    {kProgress, PROGRESS_CLASSW, L"", 0, 0, false, 17, 162, 515, 17},
    {kGroup, L"BUTTON", L"安装配置", BS_GROUPBOX | WS_CLIPSIBLINGS, 0, false, 9, 8, 536, 129},
};

// MulDiv rounds to the nearest pixel: 75 at 120 dpi is 93.75 and becomes 94. At 96 dpi the value
// stays as it is.
int scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), 96);
}

// The dots per inch of the screen the window is on (Windows 10 and later), else of the system.
UINT dpiOf(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Looked up by name at run time, once, since a direct import would keep the program from
    // starting on a Windows whose user32 lacks the function.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32"), "GetDpiForWindow")));
    if (window && getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window)) {
            return dpi;
        }
    }
    // Reached when the function is missing or returns 0. The screen's own value serves instead,
    // and 96 if that is not positive either.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Measures the control's text in the given font. The font is selected into the control's device
// context only for the measurement, and the old one goes back before the context is released.
SIZE textSize(HWND control, HFONT font) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), length, &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    // The height comes from the font and not from the text, so an empty status line still gets the
    // height of a full line.
    size.cy = metrics.tmHeight;
    return size;
}

}  // namespace

// The runner keeps a reference to the resources, so it is given the member and not the parameter,
// which has been moved from.
InstallWindow::InstallWindow(std::filesystem::path installerProgram, InstallerResources resources)
    : m_resources(std::move(resources)),
      m_runner(m_resources, std::move(installerProgram), *this) {}

bool InstallWindow::create(HINSTANCE instance, int showCommand) {
    // Registers the progress bar's window class, without which createControls could not create
    // that control.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &InstallWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));      // IDI_APPLICATION
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    // The result is not looked at: without a registered class CreateWindowExW returns null, and
    // that is handled below.
    RegisterClassExW(&windowClass);

    // The size is 0 for now, as layOut sets it once the window's dpi can be asked for. The last
    // argument hands this object to windowProc.
    m_window = CreateWindowExW(kFrameExStyle, kWindowClass, kCaption, kFrameStyle, CW_USEDEFAULT,
                               CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, this);
    if (!m_window) {
        return false;
    }
    // The order matters: layOut looks the controls up by identifier, and showDefaults writes into
    // them. Both come before ShowWindow, so the window appears complete.
    createControls();
    layOut(dpiOf(m_window));
    showDefaults();
    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);
    SetFocus(m_hostEdit);
    if (!m_startupError.empty()) {
        // Posted and not called, so create returns first and the box opens from the message loop
        // in run.
        PostMessageW(m_window, kShowStartupError, 0, 0);
    }
    return true;
}

// GetMessageW returns 0 for WM_QUIT and -1 on failure, and both end the loop. IsDialogMessageW
// gives the window the Tab key handling of a dialog; a message it has handled must not be
// dispatched again.
int InstallWindow::run() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(m_window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

void InstallWindow::createControls() {
    for (const ControlLayout& layout : kControls) {
        // Controls marked inGroup are children of the window as well, not of the group box, so
        // their WM_COMMAND messages arrive in handleMessage and GetDlgItem on the window finds
        // them. For a child window the menu argument carries the identifier.
        HWND control = CreateWindowExW(
            layout.exStyle, layout.windowClass, layout.text, WS_CHILD | WS_VISIBLE | layout.style,
            0, 0, 0, 0, m_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)),
            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_window, GWLP_HINSTANCE)), nullptr);
        switch (layout.id) {
            case kGroup:
                m_settingsGroup = control;
                break;
            case kPathLabel:
                m_pathLabel = control;
                break;
            case kPath:
                m_pathEdit = control;
                break;
            case kSelect:
                m_browseButton = control;
                break;
            case kHostLabel:
                m_hostLabel = control;
                break;
            case kHost:
                m_hostEdit = control;
                break;
            case kPortLabel:
                m_portLabel = control;
                break;
            case kPort:
                m_portEdit = control;
                break;
            case kInstall:
                m_installButton = control;
                break;
            case kAutostart:
                m_autostartCheck = control;
                break;
            case kInfo:
                m_statusLabel = control;
                break;
            case kProgress:
                m_progressBar = control;
                break;
        }
    }
    SendMessageW(m_autostartCheck, BM_SETCHECK, BST_CHECKED, 0);
    // No length limit on the edits.
    for (HWND edit : {m_pathEdit, m_hostEdit, m_portEdit}) {
        SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    }
}

void InstallWindow::layOut(UINT dpi) {
    m_dpi = dpi;
    // "宋体", 12 pixels high at 96 dpi, character set GB2312.
    m_font.reset(CreateFontW(-scaled(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体"));

    // Starts from the wanted client area and grows it by the frame. The left and top edges become
    // negative, hence the subtractions. The styles must be those the window was created with.
    RECT frame{0, 0, scaled(kClientWidth, dpi), scaled(kClientHeight, dpi)};
    AdjustWindowRectEx(&frame, kFrameStyle, FALSE, kFrameExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred on the desktop.
    const int left =
        GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
    // The virtual screen's origin can be negative, when a monitor lies above the primary one: with
    // origin -1080, height 2160 and window height 240, top is -1080 + 960 = -120.
    const int top =
        GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;
    SetWindowPos(m_window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    for (const ControlLayout& layout : kControls) {
        HWND control = GetDlgItem(m_window, layout.id);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
        // The group offset is added before scaling, so the sum is rounded once: the address edit
        // at 74 + 9 = 83 goes to 104 at 120 dpi.
        const int x = layout.left + (layout.inGroup ? kGroupLeft : 0);
        const int y = layout.top + (layout.inGroup ? kGroupTop : 0);
        int w = scaled(layout.width, dpi);
        int h = scaled(layout.height, dpi);
        // Height 0 asks for the height of the font. The labels also have width 0 and take the
        // width of their text, while the status line keeps its scaled 515.
        if (layout.height == 0) {
            const SIZE text = textSize(control, m_font.get());
            w = layout.width == 0 ? text.cx : w;
            h = text.cy;
        }
        SetWindowPos(control, nullptr, scaled(x, dpi), scaled(y, dpi), w, h,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // WM_SETFONT was sent without a redraw, so the whole window is repainted here, background
    // included.
    InvalidateRect(m_window, nullptr, TRUE);
}

void InstallWindow::showDefaults() {
    setText(m_statusLabel, "");
    m_runner.setProgress(0, 0);
    setText(m_pathEdit, pathToUtf8(defaultInstallFolder()));
    try {
        loadServerDefaults();
    } catch (const std::exception& error) {
        // The window is not visible yet, so the text is kept for the message that create posts.
        m_startupError = error.what();
    }
}

void InstallWindow::loadServerDefaults() {
    // Emptied first, so that a failure in reading or parsing leaves no old values behind.
    setText(m_hostEdit, "");
    setText(m_portEdit, "");
    const ServerDefaults defaults = parseServerDefaults(m_resources.read(kSettingsResource));
    setText(m_hostEdit, defaults.host);
    setText(m_portEdit, defaults.port);
}

void InstallWindow::chooseFolder() {
    // path goes in as the current folder and comes back as the chosen one; when selectFolder
    // returns false the edit keeps its text.
    std::wstring path = utf8ToWide(textOf(m_pathEdit));
    if (selectFolder(m_window, L"选择安装目录", path)) {
        SetWindowTextW(m_pathEdit, path.c_str());
    }
}

void InstallWindow::install() {
    m_runner.install({textOf(m_pathEdit), textOf(m_hostEdit), textOf(m_portEdit),
                      SendMessageW(m_autostartCheck, BM_GETCHECK, 0, 0) == BST_CHECKED},
                     ShortcutFolders::forUser());
    // A close that arrived during the run was only noted by handleMessage. The runner has returned
    // and no longer draws on the controls, so the window can go now.
    if (m_closeRequested) {
        DestroyWindow(m_window);
    }
}

void InstallWindow::setBusy(bool busy) {
    EnableWindow(m_installButton, !busy);
    EnableWindow(m_browseButton, !busy);
}

void InstallWindow::showStatus(const std::string& text) {
    setText(m_statusLabel, text);
    // Makes the label paint at once, without waiting for the message loop, which is held up while
    // the installation runs.
    UpdateWindow(m_statusLabel);
}

void InstallWindow::showProgress(const BarProgress& bar) {
    // The range goes first, because the bar limits a position to the range it has at that moment.
    SendMessageW(m_progressBar, PBM_SETRANGE32, 0, bar.maximum);
    SendMessageW(m_progressBar, PBM_SETPOS, static_cast<WPARAM>(bar.position), 0);
}

void InstallWindow::setText(HWND control, const std::string& utf8) {
    SetWindowTextW(control, utf8ToWide(utf8).c_str());
}

std::string InstallWindow::textOf(HWND control) const {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The reported length may exceed the real one, so the text is cut to the count actually
    // copied. An empty control or a failure gives 0 and thus an empty string.
    const int copied = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return utf16ToUtf8(text.c_str());
}

void InstallWindow::showError(const std::string& text) {
    MessageBoxW(m_window, utf8ToWide(text).c_str(), kCaption, MB_OK | MB_ICONERROR);
}

void InstallWindow::handlePendingEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessageW has taken WM_QUIT out of the queue. It is posted again with the same
            // exit code, otherwise the loop in run would never see it and would not end.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!IsDialogMessageW(m_window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

LRESULT CALLBACK InstallWindow::windowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    // WM_NCCREATE carries the pointer given to CreateWindowExW. It is stored with the window, so
    // that later messages find their object.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<InstallWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // m_window is set only after CreateWindowExW returns. Messages sent during creation therefore
    // get the default handling, as handleMessage would pass on a null window.
    if (!self || !self->m_window) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handleMessage(message, wParam, lParam);
}

LRESULT InstallWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // The edits send WM_COMMAND too, with other notification codes. The check box needs no
            // branch, since BS_AUTOCHECKBOX toggles itself and install reads its state.
            if (HIWORD(wParam) == BN_CLICKED) {
                if (LOWORD(wParam) == kSelect) {
                    chooseFolder();
                } else if (LOWORD(wParam) == kInstall) {
                    install();
                }
            }
            return 0;
        case kShowStartupError:
            showError(m_startupError);
            return 0;
        case WM_DPICHANGED:
            // The high word is the new vertical dpi. layOut starts again from the 96 dpi table, so
            // rounding does not add up over several changes.
            layOut(HIWORD(wParam));
            return 0;
        case WM_CLOSE:
            // Closing during an installation waits for its end.
            if (m_runner.running()) {
                // This message was dispatched by handlePendingEvents, with install still on the
                // stack and using the controls; install destroys the window afterwards.
                m_closeRequested = true;
                return 0;
            }
            DestroyWindow(m_window);
            return 0;
        case WM_DESTROY:
            // Ends the loop in run, which returns this 0 as the exit code.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

}  // namespace kavrin::installer
