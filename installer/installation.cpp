/*
 * Carries out one installation as a straight sequence in which an exception from one step keeps
 * the later ones from running. The payload first becomes a temporary archive, and a scope guard
 * ties that archive's life to the run, so success and failure clean up alike. The folder made
 * absolute here is handed to extraction, configuration, shortcuts and the engine check. The engine
 * check comes last, so its error leaves a finished, configured installation behind.
 */
#include "installer/installation.h"

#include <system_error>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "installer/configure_run.h"
#include "installer/engine_check.h"
#include "installer/install_error.h"
#include "installer/port_field.h"
#include "installer/shortcuts.h"

namespace kavrin::installer {

namespace {

// Removes a file when the scope ends, however it ends.
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::filesystem::path file) : m_file(std::move(file)) {}
    // Uses the error-code overload because this may run while an exception unwinds, where a second
    // throw would end the program.
    ~RemoveOnExit() {
        std::error_code ignored;
        std::filesystem::remove(m_file, ignored);
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    std::filesystem::path m_file;
};

// The installation folder as an absolute path, with every missing folder above it created.
std::filesystem::path createInstallFolder(const std::string& text) {
    if (text.empty()) {
        throw InstallError("无法创建目录：安装路径为空");
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(pathFromUtf8(text), error);
    // The one error code carries through the steps. A folder that already exists is no error, so
    // installing over an earlier installation passes.
    if (!error) {
        std::filesystem::create_directories(folder, error);
    }
    if (!error && !std::filesystem::is_directory(folder, error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        throw InstallError("无法创建目录 " + text + "：" + error.message());
    }
    return folder;
}

// Callbacks are optional: calling an empty std::function would throw std::bad_function_call.
template <typename Callback, typename... Args>
void notify(const Callback& callback, Args&&... args) {
    if (callback) {
        callback(std::forward<Args>(args)...);
    }
}

}  // namespace

// The suffix is appended, not swapped for the extension: setup.exe gives setup.exe.zip, so the
// path never equals the installer's own.
std::filesystem::path temporaryArchivePath(const std::filesystem::path& installerProgram) {
    std::filesystem::path archive = installerProgram;
    archive += ".zip";
    return archive;
}

void extractResource(const InstallerResources& resources, const std::string& resourceName,
                     const std::filesystem::path& fileName) {
    resources.copyTo(resourceName, fileName);
}

void runInstallation(const InstallerResources& resources,
                     const std::filesystem::path& installerProgram, const InstallRequest& request,
                     const ShortcutFolders& shortcutFolders, const InstallCallbacks& callbacks) {
    // A port that can never work is refused before anything is written.
    if (const auto refused = portFieldError(request.port)) {
        throw InstallError(*refused);
    }
    const std::filesystem::path archive = temporaryArchivePath(installerProgram);
    extractResource(resources, kPayloadResource, archive);  // removes what it wrote on failure
    // Must outlive extractArchive, which still reads the file.
    const RemoveOnExit removeArchive(archive);

    const std::filesystem::path folder = createInstallFolder(request.folder);
    notify(callbacks.progressMaximum, GetArchiveSize(archive));
    extractArchive(archive, folder, callbacks.unzipProgress);

    notify(callbacks.progressPosition, std::uint64_t{0});
    notify(callbacks.status, std::string(kStatusConfiguring));
    runConfigure(folder, request.host, request.port);

    notify(callbacks.status, std::string(kStatusShortcuts));
    ShortcutFolders folders = shortcutFolders;
    // An empty autostart folder must skip the removal: joined with the file name it would give a
    // relative path, resolved against the current directory.
    if (!request.autostart && !folders.autostart.empty()) {
        // Unticked: the entry of an earlier installation goes too.
        std::error_code ignored;
        std::filesystem::remove(folders.autostart / shortcutFileName(), ignored);
        folders.autostart.clear();
    }
    CreateShortcuts(folder, folders);

    // The files stay installed; what is left to do is installing the engine's libraries.
    if (const auto missing = missingEngineLibraries(folder); !missing.empty()) {
        // The text goes both to the status line and into the exception, and kStatusDone is not
        // reported.
        const std::string text = missingEngineText(missing);
        notify(callbacks.status, text);
        throw InstallError(text);
    }
    notify(callbacks.status, std::string(kStatusDone));
}

}  // namespace kavrin::installer
