// The configuration run outside Windows: the argument vector as it is, through posix_spawn.
#include "installer/configure_run.h"

#include "core/system/atomic_file.h"
#include "core/system/run_capture.h"
#include "core/system/utf8_path.h"
#include "installer/install_error.h"

namespace kavrin::installer {

namespace {
constexpr int kHidden = 0;  // SW_HIDE
}

void runConfigure(const std::filesystem::path& installFolder, const std::string& host,
                  const std::string& port) {
    const auto command = configureCommand(installFolder, host, port);
    std::string ignored;
    if (runAndCapture(command, ignored, kHidden, /*waitAndCapture=*/false,
                      pathToUtf8(installFolder)) != 0) {
        throw InstallError("无法启动 " + command.front() + " 更新配置数据");
    }
}

}  // namespace kavrin::installer
