// One installation started from an install window, and what the window shows of it: the status
// line, one progress bar fed from the steps' maximum and position reports and from the
// extraction's progress per entry, the buttons that could start another run, and the error box.
// Both windows (Qt and Win32) run their installation through it and only draw what it reports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "installer/installation.h"
#include "installer/progress_scale.h"

namespace kavrin::installer {

// What an install window draws of a running installation.
class InstallView {
public:
    virtual ~InstallView() = default;
    // The buttons that would start another run or change the folder are disabled while busy.
    virtual void setBusy(bool busy) = 0;
    // The status line, painted at once.
    virtual void showStatus(const std::string& text) = 0;
    virtual void showProgress(const BarProgress& bar) = 0;
    // Handles the window's pending events, so that it stays responsive during the extraction.
    virtual void handlePendingEvents() = 0;
    virtual void showError(const std::string& text) = 0;
};

class InstallRunner {
public:
    // `resources` and `view` outlive the runner; `installerProgram` is the installer's own file,
    // beside which the temporary archive is written.
    InstallRunner(const InstallerResources& resources, std::filesystem::path installerProgram,
                  InstallView& view);

    // Whether an installation is under way.
    bool running() const { return m_running; }

    // Runs the installation of `request`. The window's events are handled during the extraction:
    // a call from inside a running installation starts nothing. A failure is shown with its text
    // ("安装失败" when it has none) once the buttons are enabled again.
    void install(const InstallRequest& request, const ShortcutFolders& shortcutFolders);

    // Shows the bar for `position` of `maximum` and keeps both for the next single report.
    void setProgress(std::uint64_t maximum, std::uint64_t position);

private:
    const InstallerResources& m_resources;
    std::filesystem::path m_installerProgram;
    InstallView& m_view;
    std::uint64_t m_progressMaximum = 0;
    std::uint64_t m_progressPosition = 0;
    bool m_running = false;
};

}  // namespace kavrin::installer
