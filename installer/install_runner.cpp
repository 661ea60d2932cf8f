/*
 * Turns the callbacks of runInstallation into calls on an InstallView, with setBusy(true) before
 * the run and setBusy(false) after it. install returns only when the run has ended, so each unzip
 * report also lets the view handle its pending events. Progress reports of either kind meet in
 * setProgress, which remembers the last maximum and position.
 */
#include "installer/install_runner.h"

#include <exception>

namespace kavrin::installer {

namespace {

constexpr const char* kFailedWithoutText = "安装失败";

}  // namespace

InstallRunner::InstallRunner(const InstallerResources& resources,
                             std::filesystem::path installerProgram, InstallView& view)
    : m_resources(resources), m_installerProgram(std::move(installerProgram)), m_view(view) {}

void InstallRunner::install(const InstallRequest& request, const ShortcutFolders& shortcutFolders) {
    if (m_running) {
        return;
    }
    m_running = true;
    m_view.setBusy(true);

    InstallCallbacks callbacks;
    callbacks.status = [this](const std::string& text) { m_view.showStatus(text); };
    // A single report carries one of the two values, the other comes from the last call: maximum
    // 200, then position 50, draws 50 of 200.
    callbacks.progressMaximum = [this](std::uint64_t maximum) {
        setProgress(maximum, m_progressPosition);
    };
    callbacks.progressPosition = [this](std::uint64_t position) {
        setProgress(m_progressMaximum, position);
    };
    callbacks.unzipProgress = [this](const UnzipProgress& progress) {
        m_view.showStatus(kStatusUnzipping + progress.fileName);
        setProgress(progress.compressedSize, progress.position);
        m_view.handlePendingEvents();
    };

    std::string failure;
    try {
        runInstallation(m_resources, m_installerProgram, request, shortcutFolders, callbacks);
    } catch (const std::exception& error) {
        failure = error.what();
        // An empty failure means success below, so an exception without text needs a substitute.
        if (failure.empty()) {
            failure = kFailedWithoutText;
        }
    }
    m_running = false;
    m_view.setBusy(false);
    if (!failure.empty()) {
        m_view.showError(failure);
    }
}

void InstallRunner::setProgress(std::uint64_t maximum, std::uint64_t position) {
    m_progressMaximum = maximum;
    m_progressPosition = position;
    m_view.showProgress(scaleProgress(maximum, position));
}

}  // namespace kavrin::installer
