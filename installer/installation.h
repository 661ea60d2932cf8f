// One installation run: payload out of the installer, extraction, configuration hand-over and
// shortcuts, in that order. Everything the window shows arrives through the callbacks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "installer/install_folders.h"
#include "installer/installer_resources.h"
#include "installer/unzip_archive.h"

namespace kavrin::installer {

// Status texts shown while the run proceeds.
inline constexpr const char* kStatusUnzipping = "正在释放";
inline constexpr const char* kStatusConfiguring = "正在更新配置数据";
inline constexpr const char* kStatusShortcuts = "正在创建快捷方式";
inline constexpr const char* kStatusDone = "安装完成";

struct InstallRequest {
    std::string folder;     // the installation folder as typed (UTF-8)
    std::string host;       // the server address, passed on as it stands
    std::string port;       // the server port: empty or 1 to 65535, passed on as it stands
    bool autostart = true;  // "开机自动启动": an autostart entry beside the two shortcuts
};

struct InstallCallbacks {
    std::function<void(const std::string& text)> status;         // the status line
    std::function<void(std::uint64_t maximum)> progressMaximum;  // the bar's maximum
    std::function<void(std::uint64_t position)> progressPosition;
    UnzipProgressHandler unzipProgress;  // during the extraction
};

// The temporary archive of an installer program: its full path with ".zip" appended.
std::filesystem::path temporaryArchivePath(const std::filesystem::path& installerProgram);

// Writes the resource unchanged into `fileName`; throws InstallError on failure.
void extractResource(const InstallerResources& resources, const std::string& resourceName,
                     const std::filesystem::path& fileName);

// Runs the installation. The temporary archive is removed whatever happens. A failing step
// throws InstallError with a text for the user, and the later steps do not run.
void runInstallation(const InstallerResources& resources,
                     const std::filesystem::path& installerProgram, const InstallRequest& request,
                     const ShortcutFolders& shortcutFolders, const InstallCallbacks& callbacks);

}  // namespace kavrin::installer
