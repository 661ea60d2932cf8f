// The browser module's entry: an engine subprocess, or the browser process with its windows.
#include <QApplication>

#include "browser/launcher/browser_module.h"
#include "browser/startup/browser_application.h"
#include "browser/startup/engine_setup.h"

namespace QtWebEngineCore {
// The engine's subprocess entry, exported by the engine library.
int processMain(int argc, const char** argv);
}  // namespace QtWebEngineCore

extern "C" __attribute__((visibility("default"))) int kavrinBrowserMain(
    int argc, char** argv, const kavrin::CommandLine* options) {
    if (!options) {
        kavrin::prepareEngineEnvironment();
        return QtWebEngineCore::processMain(argc, const_cast<const char**>(argv));
    }
    return kavrin::runBrowserApplication(argc, argv, *options);
}
