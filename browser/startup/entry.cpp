#include "entry.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "browser_module.h"
#include "command_line.h"
#include "config_mode.h"
#include "ent_clas.h"
#include "shared_library.h"
#include "system_info.h"

namespace kavrin {

namespace {

// Loads the browser module from the program folder and runs it. When it cannot be loaded the
// program says why and ends like any other run.
int runBrowserModule(int argc, char** argv, const TEntClas* params) {
    const std::string path = exeFolder() + SharedLibrary::fileName(kBrowserModuleName);
    SharedLibrary module(path);
    auto entry = reinterpret_cast<KavrinBrowserMain>(module.symbol(kBrowserMainSymbol));
    if (!entry) {
        std::fprintf(stderr, "HXKavrin: 无法加载浏览器引擎（%s）\n",
                     module.loaded() ? kBrowserMainSymbol : module.error().c_str());
        return 0;
    }
    entry(argc, argv, params);
    return 0;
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
        return runBrowserModule(argc, argv, nullptr);
    }
    setProgramArguments(argc, argv);
    auto gParamBag = std::make_unique<TEntClas>();
    parseCommandLine(*gParamBag);
    if (gParamBag->iGetProp("cmd") == kConfigOnlyCommand) {
        runConfigurationOnly(*gParamBag);  // the reply is not examined
        return 0;
    }
    return runBrowserModule(argc, argv, gParamBag.get());
}

}  // namespace kavrin
