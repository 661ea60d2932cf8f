#include "installer/engine_check.h"

#include "core/system/run_capture.h"

namespace kavrin::installer {

namespace {
constexpr const char* kBrowserModule = "libhxkavrin_browser.so";
}

std::vector<MissingLibrary> missingEngineLibraries(const std::filesystem::path& installFolder) {
    const std::filesystem::path module = installFolder / kBrowserModule;
    std::error_code error;
    if (!std::filesystem::exists(module, error)) {
        return {};
    }
    // The loader lists every library the module needs, found or not; the module is not loaded.
    std::string listing;
    if (runAndCapture({"ldd", module.string()}, listing) < 0) {
        return {};
    }
    std::vector<MissingLibrary> missing;
    for (const std::string& library : notFoundLibraries(listing)) {
        missing.push_back({library, debianPackageOf(library)});
    }
    return missing;
}

}  // namespace kavrin::installer
