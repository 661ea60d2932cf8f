// The installer's window on Windows, plain Win32: installation folder, server address and port,
// the install button, the status line and the progress bar. The installation itself is
// runInstallation; this window only shows it.
#pragma once

// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "installer/installer_resources.h"
#include "installer/unzip_archive.h"
#include "installer/win32_handles.h"

namespace kavrin::installer {

class ThxKavrinInstallForm {
public:
    // `installerProgram` is the installer's own file: the temporary archive is written beside
    // it. `resources` carries the payload and the default settings.
    ThxKavrinInstallForm(std::filesystem::path installerProgram, InstallerResources resources);
    ThxKavrinInstallForm(const ThxKavrinInstallForm&) = delete;
    ThxKavrinInstallForm& operator=(const ThxKavrinInstallForm&) = delete;

    // Creates and shows the window; false when Windows refuses to create it.
    bool bCreate(HINSTANCE instance, int showCommand);
    // Runs the message loop until the window is closed; returns the exit code.
    int iRun();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void FormCreate();
    void LoadServerDefaults();
    void btn_SelectClick();
    void btn_InstallClick();
    void OnUnZipProcess(const UnzipProgress& progress);

    void vCreateControls();
    void vLayout(UINT dpi);
    void vSetProgress(std::uint64_t maximum, std::uint64_t position);
    void vSetText(HWND control, const std::string& utf8);
    std::string sGetText(HWND control) const;
    void vShowError(const std::string& utf8);
    void vPumpMessages();
    void vSetBusy(bool busy);

    std::filesystem::path FInstallerProgram;
    InstallerResources FResources;
    HWND FWindow = nullptr;
    HWND grp_1 = nullptr;
    HWND lbl3 = nullptr;
    HWND edt_Path = nullptr;
    HWND btn_Select = nullptr;
    HWND lbl1 = nullptr;
    HWND edt_Host = nullptr;
    HWND lbl2 = nullptr;
    HWND edt_Port = nullptr;
    HWND btn_Install = nullptr;
    HWND chk_Autostart = nullptr;  // "开机自动启动": an autostart entry, ticked by default
    HWND lblInfo = nullptr;
    HWND pbPross = nullptr;
    FontHandle FFont;
    UINT FDpi = 96;
    std::uint64_t FProgressMaximum = 0;
    std::uint64_t FProgressPosition = 0;
    bool FInstalling = false;
    bool FCloseRequested = false;
    std::string FStartupError;
};

}  // namespace kavrin::installer
