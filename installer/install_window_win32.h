// The installer's window on Windows, plain Win32: installation folder, server address and port,
// the install button, the status line and the progress bar. The installation itself runs in
// InstallRunner; this window only draws what it reports.
#pragma once

// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "installer/install_runner.h"
#include "installer/installer_resources.h"
#include "installer/win32_handles.h"

namespace kavrin::installer {

class InstallWindow : private InstallView {
public:
    // `installerProgram` is the installer's own file: the temporary archive is written beside
    // it. `resources` carries the payload and the default settings.
    InstallWindow(std::filesystem::path installerProgram, InstallerResources resources);
    InstallWindow(const InstallWindow&) = delete;
    InstallWindow& operator=(const InstallWindow&) = delete;

    // Creates and shows the window; false when Windows refuses to create it.
    bool create(HINSTANCE instance, int showCommand);
    // Runs the message loop until the window is closed; returns the exit code.
    int run();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    void layOut(UINT dpi);
    void showDefaults();
    void loadServerDefaults();
    void chooseFolder();
    void install();
    void setText(HWND control, const std::string& utf8);
    std::string textOf(HWND control) const;

    void setBusy(bool busy) override;
    void showStatus(const std::string& text) override;
    void showProgress(const BarProgress& bar) override;
    void handlePendingEvents() override;
    void showError(const std::string& text) override;

    InstallerResources m_resources;
    InstallRunner m_runner;
    HWND m_window = nullptr;
    HWND m_settingsGroup = nullptr;
    HWND m_pathLabel = nullptr;
    HWND m_pathEdit = nullptr;
    HWND m_browseButton = nullptr;
    HWND m_hostLabel = nullptr;
    HWND m_hostEdit = nullptr;
    HWND m_portLabel = nullptr;
    HWND m_portEdit = nullptr;
    HWND m_installButton = nullptr;
    HWND m_autostartCheck = nullptr;  // "开机自动启动": an autostart entry, ticked by default
    HWND m_statusLabel = nullptr;
    HWND m_progressBar = nullptr;
    FontHandle m_font;
    UINT m_dpi = 96;
    bool m_closeRequested = false;
    std::string m_startupError;
};

}  // namespace kavrin::installer
