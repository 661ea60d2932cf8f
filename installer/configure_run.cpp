#include "installer/configure_run.h"

#include "core/system/utf8_path.h"
#include "core/settings/config_mode.h"
#include "core/system/atomic_file.h"
#include "installer/install_error.h"

namespace kavrin::installer {

std::vector<std::string> configureCommand(const std::filesystem::path& installFolder,
                                          const std::string& host, const std::string& port) {
    // HXKavrin ignores an argument with more than one "=": such a value would be lost.
    for (const std::string* value : {&host, &port}) {
        if (value->find('=') != std::string::npos) {
            throw InstallError("服务端地址和端口不能包含“=”：" + *value);
        }
    }
    return {pathToUtf8(installFolder / kBrowserProgram),
            "cmd=" + std::to_string(kConfigOnlyCommand), "ip=" + host, "port=" + port};
}

std::string configureCommandLine(const std::vector<std::string>& command) {
    // HXKavrin splits its command line at blanks outside double quotes and drops the quotes;
    // nothing escapes a quote. So every argument is quoted whole, and one with a quote of its own
    // cannot be passed: it would end the quoting and let the typed text add arguments.
    std::string line;
    for (const auto& argument : command) {
        if (argument.find('"') != std::string::npos) {
            throw InstallError("服务端地址和端口不能包含双引号：" + argument);
        }
        line += (line.empty() ? "\"" : " \"") + argument + "\"";
    }
    return line;
}

}  // namespace kavrin::installer
