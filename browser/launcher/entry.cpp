#include "browser/launcher/entry.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "browser/launcher/browser_module.h"
#include "core/settings/config_mode.h"
#include "core/store/item_store.h"
#include "core/system/command_line.h"
#include "core/system/shared_library.h"
#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
#include "core/update/release_switch.h"
#include "core/watch/beat_sender.h"
#include "core/watch/child_program.h"
#include "core/watch/restart_policy.h"
#include "core/watch/watchman.h"

namespace kavrin {

namespace {

// Loads the browser module from the program folder and runs it. When it cannot be loaded the
// program says which file or library is missing and ends with a failure code.
int runBrowserModule(int argc, char** argv, const CommandLine* options) {
    const std::string path = exeFolder() + SharedLibrary::fileName(kBrowserModuleName);
    SharedLibrary module(path);
    if (!module.loaded()) {
        std::fprintf(stderr,
                     "HXKavrin: 无法加载浏览器模块 %s：%s\n"
                     "HXKavrin: 请确认该文件存在，且浏览器引擎的库（Qt WebEngine）已安装。\n",
                     path.c_str(), module.error().c_str());
        return kModuleMissingExitCode;
    }
    auto entry = reinterpret_cast<KavrinBrowserMain>(module.symbol(kBrowserMainSymbol));
    if (!entry) {
        std::fprintf(stderr, "HXKavrin: 浏览器模块 %s 缺少入口 %s\n", path.c_str(),
                     kBrowserMainSymbol);
        return kModuleMissingExitCode;
    }
    return entry(argc, argv, options);
}

// An engine subprocess runs from the small engine module; without it, from the browser module.
int runEngineModule(int argc, char** argv) {
    SharedLibrary module(exeFolder() + SharedLibrary::fileName(kEngineModuleName));
    auto entry = module.loaded()
                     ? reinterpret_cast<KavrinEngineMain>(module.symbol(kEngineMainSymbol))
                     : nullptr;
    if (!entry) {
        return runBrowserModule(argc, argv, nullptr);
    }
    return entry(argc, argv);
}

}  // namespace

bool isEngineSubprocess(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--type=", 7) == 0) {
            return true;
        }
    }
    return false;
}

int runEntry(int argc, char** argv) {
    if (isEngineSubprocess(argc, argv)) {
        return runEngineModule(argc, argv);
    }
    const std::vector<std::string> arguments = programArguments(argc, argv);
    const CommandLine options = readCommandLine(arguments);
    if (options.configOnly()) {
        (void)runConfigurationOnly(options, ItemStore::forProgram());  // not examined
        return 0;
    }
    if (startedByWatchman()) {
        return runBrowserModule(argc, argv, &options);
    }
    // The first process stays as the watchman of the browser process, its child. The child runs
    // from the folder of the version chosen, and keeps its data in this installation folder.
    const std::string installation = exeFolder();
    ChildProgram program = browserChildProgram(arguments);
    program.environment.push_back(std::string(kInstallationVariable) + "=" + installation);
    const auto settings = WatchSettings::forProgram(std::move(program), options);
    update::TrialLimits limits;
    limits.loadDeadline = settings.loadDeadline;
    update::ReleaseSwitch releases(pathFromUtf8(installation), limits, stderr);
    return runWatchman(settings, stderr, &releases);
}

}  // namespace kavrin
