// The configuration run on Windows: CreateProcessW with the program named on its own and a
// command line the program splits back into exactly the arguments given.
// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "core/text/text_codec.h"
#include "installer/configure_run.h"
#include "installer/install_error.h"
#include "installer/win32_handles.h"

namespace kavrin::installer {

namespace {

inline void closeHandle(HANDLE handle) {
    CloseHandle(handle);
}
using Handle = UniqueHandle<HANDLE, closeHandle>;

}  // namespace

void runConfigure(const std::filesystem::path& installFolder, const std::string& host,
                  const std::string& port) {
    const auto command = configureCommand(installFolder, host, port);
    std::wstring line = utf8ToWide(configureCommandLine(command));
    const std::filesystem::path program = installFolder / kBrowserProgram;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        installFolder.c_str(), &startup, &process)) {
        throw InstallError("无法启动 " + pathToUtf8(program) + " 更新配置数据");
    }
    // Not waited for.
    const Handle processHandle(process.hProcess);
    const Handle threadHandle(process.hThread);
}

}  // namespace kavrin::installer
