#include "installer/engine_check.h"

namespace kavrin::installer {

// The Windows payload carries the engine's runtime with the browser module when it carries the
// module at all; there is no system package to point to.
std::vector<MissingLibrary> missingEngineLibraries(const std::filesystem::path&) {
    return {};
}

}  // namespace kavrin::installer
