// Shell links (.lnk) through IShellLinkW and IPersistFile.
// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <system_error>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "installer/configure_run.h"
#include "installer/install_error.h"
#include "installer/shortcuts.h"
#include "installer/win32_handles.h"

namespace kavrin::installer {

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& reason) {
    throw InstallError("无法创建快捷方式 " + pathToUtf8(file) + "：" + reason);
}

void check(HRESULT result, const std::filesystem::path& file) {
    if (FAILED(result)) {
        fail(file, std::system_category().message(static_cast<int>(result)));
    }
}

}  // namespace

std::filesystem::path shortcutFileName() {
    return pathFromUtf8(std::string(kShortcutName) + ".lnk");
}

std::vector<std::filesystem::path> CreateShortcuts(const std::filesystem::path& installFolder,
                                                   const ShortcutFolders& folders) {
    const std::filesystem::path program = installFolder / kBrowserProgram;
    // The working folder is the program's folder, written with its trailing backslash.
    const std::filesystem::path workingFolder = program.parent_path() / "";
    const std::filesystem::path fileName = shortcutFileName();

    const ComApartment apartment;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> persist;
    check(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                           link.out()),
          fileName);
    check(link->SetPath(program.c_str()), fileName);
    check(link->SetWorkingDirectory(workingFolder.c_str()), fileName);
    check(link->QueryInterface(IID_IPersistFile, persist.out()), fileName);

    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders.inOrder()) {
        if (folder.empty()) {
            fail(fileName, "注册表中没有该用户的桌面或开始菜单目录");
        }
        files.push_back(folder / fileName);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            fail(files.back(), error.message());
        }
        // The link object does not take the saved file as its own.
        check(persist->Save(files.back().c_str(), FALSE), files.back());
    }
    return files;
}

}  // namespace kavrin::installer
