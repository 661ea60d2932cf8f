// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <commctrl.h>

#include <exception>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "core/text/text_codec.h"
#include "installer/hxKavrinInstallFrm_win32.h"
#include "installer/install_folders.h"
#include "installer/installation.h"
#include "installer/progress_scale.h"
#include "installer/select_folder_win32.h"
#include "installer/server_defaults.h"

namespace kavrin::installer {

namespace {

constexpr const wchar_t* kWindowClass = L"ThxKavrinInstallForm";
constexpr const wchar_t* kCaption = L"澄衡产线视窗系统 - 安装程序";
constexpr int kClientWidth = 553;
constexpr int kClientHeight = 198;
constexpr int kFontHeight = 12;
// Not WS_CLIPCHILDREN: the window paints the background inside the group box.
constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
// AdjustWindowRectEx in vLayout must get the same styles as CreateWindowExW, or the client area
// comes out in the wrong size.
constexpr DWORD kFrameExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
// Posted once the window is up, to show an error of FormCreate like any other error.
constexpr UINT kShowStartupError = WM_APP + 1;

// These serve as child window ids, by which vLayout finds the controls and WM_COMMAND names its
// sender. Starting at 100 keeps them apart from IDOK (1) and IDCANCEL (2), which IsDialogMessageW
// can send for Enter and Esc.
enum ControlId : int {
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
    ControlId id;
    const wchar_t* windowClass;
    const wchar_t* text;
    DWORD style;
    DWORD exStyle;
    // Affects the position only: every control is a direct child of the window, so that button
    // clicks reach its own WM_COMMAND handler.
    bool inGroup;
    int left, top, width, height;
};

// Must equal the position in the kGroup row below. The browse button, at 448, 23 in the group,
// thus lies at 457, 31 in the window.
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

// MulDiv rounds to the nearest integer and keeps the product in 64 bits. The client width of 553
// becomes 691 at 120 dpi (from 691.25) and 830 at 144 dpi (from 829.5).
int scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), 96);
}

// The dots per inch of the screen the window is on (Windows 10 and later), else of the system.
UINT dpiOf(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Looked up by name at run time, so that the program still starts where user32 lacks the
    // function. The static keeps the result, null included, so the lookup happens once.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32"), "GetDpiForWindow")));
    if (window && getDpiForWindow) {
        // Zero means failure and falls through to the system value.
        if (const UINT dpi = getDpiForWindow(window)) {
            return dpi;
        }
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Measures the control's current text in the given font, without needing the font to be set on the
// control.
SIZE textSize(HWND control, HFONT font) {
    const int length = GetWindowTextLengthW(control);
    // One character more than the text, for the terminator that GetWindowTextW writes.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), length, &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The font must not stay selected in the device context, since vLayout deletes it when it
    // makes a new one.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    // The height is that of the font, so that the empty status line still gets the height of a
    // full line.
    size.cy = metrics.tmHeight;
    return size;
}

}  // namespace

// Only stores its arguments. The window exists after bCreate has returned true, and iRun is meant
// to follow that.
ThxKavrinInstallForm::ThxKavrinInstallForm(std::filesystem::path installerProgram,
                                           InstallerResources resources)
    : FInstallerProgram(std::move(installerProgram)), FResources(std::move(resources)) {}

// Creates the window hidden and without size, then adds the controls, lays them out and fills them
// before showing it. The order matters: vLayout looks up the controls by id and FormCreate writes
// to them. Returns false if the window cannot be created.
bool ThxKavrinInstallForm::bCreate(HINSTANCE instance, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ThxKavrinInstallForm::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));      // IDI_APPLICATION
    // A system colour index is passed as a brush with 1 added, so that index 0 differs from a null
    // brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);

    // The last argument carries `this` to WindowProc. FWindow is still null while this call runs,
    // so messages sent during creation get default handling.
    FWindow = CreateWindowExW(kFrameExStyle, kWindowClass, kCaption, kFrameStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, this);
    if (!FWindow) {
        return false;
    }
    vCreateControls();
    vLayout(dpiOf(FWindow));
    FormCreate();
    ShowWindow(FWindow, showCommand);
    UpdateWindow(FWindow);
    SetFocus(edt_Host);
    if (!FStartupError.empty()) {
        // Posted rather than shown here, so that the box opens from the message loop in iRun, over
        // a window already on screen.
        PostMessageW(FWindow, kShowStartupError, 0, 0);
    }
    return true;
}

// Runs until WM_QUIT, for which GetMessageW returns 0; the comparison also ends the loop on its
// error value, -1. The result is the code given to PostQuitMessage.
int ThxKavrinInstallForm::iRun() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Handles Tab and the other dialog keys, which a plain window does not get by itself. A
        // message it has processed must not be dispatched again.
        if (!IsDialogMessageW(FWindow, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

// Creates the controls in table order with no size or position, which vLayout supplies, and stores
// each handle in its member. A new table row needs a case here if its handle is used later.
void ThxKavrinInstallForm::vCreateControls() {
    for (const ControlLayout& layout : kControls) {
        HWND control = CreateWindowExW(
            layout.exStyle, layout.windowClass, layout.text, WS_CHILD | WS_VISIBLE | layout.style,
            0, 0, 0, 0, FWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)),
            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(FWindow, GWLP_HINSTANCE)), nullptr);
        switch (layout.id) {
            case kGroup:
                grp_1 = control;
                break;
            case kPathLabel:
                lbl3 = control;
                break;
            case kPath:
                edt_Path = control;
                break;
            case kSelect:
                btn_Select = control;
                break;
            case kHostLabel:
                lbl1 = control;
                break;
            case kHost:
                edt_Host = control;
                break;
            case kPortLabel:
                lbl2 = control;
                break;
            case kPort:
                edt_Port = control;
                break;
            case kInstall:
                btn_Install = control;
                break;
            case kAutostart:
                chk_Autostart = control;
                break;
            case kInfo:
                lblInfo = control;
                break;
            case kProgress:
                pbPross = control;
                break;
        }
    }
    SendMessageW(chk_Autostart, BM_SETCHECK, BST_CHECKED, 0);
    // No length limit on the edits.
    for (HWND edit : {edt_Path, edt_Host, edt_Port}) {
        // Zero selects the largest length the control supports, not an empty field.
        SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    }
}

// Used at start and again when the dpi changes. Sizes are always computed from the 96 dpi table,
// not from the current ones, so rounding does not build up over several changes. The negative font
// height asks for the character height without internal leading: -12 at 96 dpi, -15 at 120.
void ThxKavrinInstallForm::vLayout(UINT dpi) {
    FDpi = dpi;
    // "宋体", 12 pixels high at 96 dpi, character set GB2312.
    FFont.reset(CreateFontW(-scaled(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体"));

    // Starts as the client area and is grown by the frame and caption. Its left and top turn
    // negative, hence the differences for width and height.
    RECT frame{0, 0, scaled(kClientWidth, dpi), scaled(kClientHeight, dpi)};
    AdjustWindowRectEx(&frame, kFrameStyle, FALSE, kFrameExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred on the desktop.
    const int left =
        GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
    // The origin is added because it is not always 0: with a monitor above the primary one it may
    // be -1080, and a desktop 2160 high then puts a window of 230 at -1080 + 965 = -115.
    const int top =
        GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;
    SetWindowPos(FWindow, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    for (const ControlLayout& layout : kControls) {
        HWND control = GetDlgItem(FWindow, layout.id);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.get()), FALSE);
        // The group offset is added before scaling, so that the sum is rounded only once.
        const int x = layout.left + (layout.inGroup ? kGroupLeft : 0);
        const int y = layout.top + (layout.inGroup ? kGroupTop : 0);
        int w = scaled(layout.width, dpi);
        int h = scaled(layout.height, dpi);
        // Labels have neither width nor height and take both from their text. The status line
        // gives a width of 515, which stays, and takes only its height from the font.
        if (layout.height == 0) {
            const SIZE text = textSize(control, FFont.get());
            w = layout.width == 0 ? text.cx : w;
            h = text.cy;
        }
        // The z-order must stay as it is, because it determines the tab order and keeps the group
        // box below the controls.
        SetWindowPos(control, nullptr, scaled(x, dpi), scaled(y, dpi), w, h,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The fonts were set without a redraw, so everything is repainted once here.
    InvalidateRect(FWindow, nullptr, TRUE);
}

void ThxKavrinInstallForm::FormCreate() {
    vSetText(lblInfo, "");
    vSetProgress(0, 0);
    vSetText(edt_Path, pathToUtf8(defaultInstallFolder()));
    try {
        LoadServerDefaults();
    } catch (const std::exception& error) {
        // Only kept at this point, as the window is not visible yet; bCreate posts the message
        // that shows it.
        FStartupError = error.what();
    }
}

void ThxKavrinInstallForm::LoadServerDefaults() {
    // Cleared first, so that both fields are empty if reading or parsing throws.
    vSetText(edt_Host, "");
    vSetText(edt_Port, "");
    const ServerDefaults defaults = parseServerDefaults(FResources.read(kSettingsResource));
    vSetText(edt_Host, defaults.host);
    vSetText(edt_Port, defaults.port);
}

void ThxKavrinInstallForm::btn_SelectClick() {
    // In and out: the dialog gets the current folder, and the edit is changed only when the call
    // returns true.
    std::wstring path = utf8ToWide(sGetText(edt_Path));
    if (SelectFolder(FWindow, L"选择安装目录", path)) {
        SetWindowTextW(edt_Path, path.c_str());
    }
}

void ThxKavrinInstallForm::btn_InstallClick() {
    // The window keeps handling messages during the extraction: a second press while an
    // installation runs must not start another one inside it.
    if (FInstalling) {
        return;
    }
    vSetBusy(true);
    // The values are read once, so typing in the fields during extraction does not change the
    // running installation.
    const InstallRequest request{sGetText(edt_Path), sGetText(edt_Host), sGetText(edt_Port),
                                 SendMessageW(chk_Autostart, BM_GETCHECK, 0, 0) == BST_CHECKED};
    InstallCallbacks callbacks;
    callbacks.status = [this](const std::string& text) {
        vSetText(lblInfo, text);
        // Paints the label at once, as the status callback does not pump messages.
        UpdateWindow(lblInfo);
    };
    // Each of these two callbacks knows one value and takes the other from the last vSetProgress
    // call. After a maximum of 500, a position of 200 is drawn as 200 of 500.
    callbacks.progressMaximum = [this](std::uint64_t maximum) {
        vSetProgress(maximum, FProgressPosition);
    };
    callbacks.progressPosition = [this](std::uint64_t position) {
        vSetProgress(FProgressMaximum, position);
    };
    callbacks.unzipProgress = [this](const UnzipProgress& progress) { OnUnZipProcess(progress); };

    std::string failure;
    try {
        runInstallation(FResources, FInstallerProgram, request, ShortcutFolders::forUser(),
                        callbacks);
    } catch (const std::exception& error) {
        failure = error.what();
        // An empty string stands for success below, so an exception without a message needs a text
        // or it would go unreported.
        if (failure.empty()) {
            failure = "安装失败";
        }
    }
    // Comes before the message box, which runs its own message loop.
    vSetBusy(false);
    if (!failure.empty()) {
        vShowError(failure);
    }
    // Carries out a WM_CLOSE that arrived during the installation. It waits until here so that
    // runInstallation has returned and any error has been shown.
    if (FCloseRequested) {
        DestroyWindow(FWindow);
    }
}

// Reports one step of the extraction and then pumps messages, so that the window repaints and
// reacts. WindowProc can therefore run again inside runInstallation; FInstalling makes the
// handlers for install and close hold back.
void ThxKavrinInstallForm::OnUnZipProcess(const UnzipProgress& progress) {
    vSetText(lblInfo, kStatusUnzipping + progress.fileName);
    vSetProgress(progress.compressedSize, progress.position);
    vPumpMessages();
}

// Flag and buttons change together. The flag also blocks a click that was already queued when the
// button was disabled.
void ThxKavrinInstallForm::vSetBusy(bool busy) {
    FInstalling = busy;
    EnableWindow(btn_Install, !busy);
    EnableWindow(btn_Select, !busy);
}

// Remembers the unscaled 64-bit values for the callbacks that update one of the two, while the
// control gets the pair from scaleProgress. The range is sent first because the control limits a
// position to its current range.
void ThxKavrinInstallForm::vSetProgress(std::uint64_t maximum, std::uint64_t position) {
    FProgressMaximum = maximum;
    FProgressPosition = position;
    const BarProgress bar = scaleProgress(maximum, position);
    SendMessageW(pbPross, PBM_SETRANGE32, 0, bar.maximum);
    SendMessageW(pbPross, PBM_SETPOS, static_cast<WPARAM>(bar.position), 0);
}

void ThxKavrinInstallForm::vSetText(HWND control, const std::string& utf8) {
    SetWindowTextW(control, utf8ToWide(utf8).c_str());
}

// Returns the text as UTF-8, or an empty string when the control is empty or cannot be read.
std::string ThxKavrinInstallForm::sGetText(HWND control) const {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, text.data(), length + 1);
    // Cuts the buffer to what was really copied, which also drops the terminator.
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return utf16ToUtf8(text.c_str());
}

void ThxKavrinInstallForm::vShowError(const std::string& utf8) {
    MessageBoxW(FWindow, utf8ToWide(utf8).c_str(), kCaption, MB_OK | MB_ICONERROR);
}

// Handles what is waiting and returns once the queue is empty, where iRun would block for the next
// message.
void ThxKavrinInstallForm::vPumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessageW has removed WM_QUIT from the queue, so it is posted again for
            // GetMessageW in iRun to see; without that the program would not end.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!IsDialogMessageW(FWindow, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

LRESULT CALLBACK ThxKavrinInstallForm::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    // Stores the form pointer passed to CreateWindowExW with the window, from which later messages
    // retrieve it.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<ThxKavrinInstallForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Covers messages that come before WM_NCCREATE and those sent before CreateWindowExW has
    // returned, when HandleMessage would have no window handle or controls to work with.
    if (!form || !form->FWindow) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT ThxKavrinInstallForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // BN_CLICKED is 0, so Enter and Esc from IsDialogMessageW can pass this test too;
            // their ids match neither button and nothing happens.
            if (HIWORD(wParam) == BN_CLICKED) {
                if (LOWORD(wParam) == kSelect) {
                    btn_SelectClick();
                } else if (LOWORD(wParam) == kInstall) {
                    btn_InstallClick();
                }
            }
            return 0;
        case kShowStartupError:
            vShowError(FStartupError);
            return 0;
        case WM_DPICHANGED:
            // The high word holds the new vertical dpi. vLayout makes a new font and places the
            // window and its controls again.
            vLayout(HIWORD(wParam));
            return 0;
        case WM_CLOSE:
            // Closing during an installation waits for its end.
            if (FInstalling) {
                // Destroying the window here would pull it away from under the installation still
                // on the stack; btn_InstallClick acts on the flag when that ends.
                FCloseRequested = true;
                return 0;
            }
            DestroyWindow(FWindow);
            return 0;
        case WM_DESTROY:
            // Makes GetMessageW return 0, which ends iRun with exit code 0.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(FWindow, message, wParam, lParam);
    }
}

}  // namespace kavrin::installer
