// The engine module's entry: an engine subprocess (zygote, renderer, GPU, utility). It needs
// only the engine library, so a subprocess starts without loading the window toolkit and the
// program's own code; the browser process waits for its zygote while it starts the engine.
#include "browser/launcher/browser_module.h"

namespace QtWebEngineCore {
// The engine's subprocess entry, exported by the engine library.
int processMain(int argc, const char** argv);
}  // namespace QtWebEngineCore

extern "C" __attribute__((visibility("default"))) int kavrinEngineMain(int argc, char** argv) {
    // The engine's settings reach a subprocess on its command line; the environment is the
    // browser process's own.
    return QtWebEngineCore::processMain(argc, const_cast<const char**>(argv));
}
