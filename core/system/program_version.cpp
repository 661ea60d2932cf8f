/*
 * Picks the program's version, preferring a small text file in the program folder and falling back
 * to the program file's own version when that gives nothing.
 */
#include "core/system/program_version.h"

#include "core/system/atomic_file.h"
#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
#include "core/text/text_trim.h"

namespace kavrin {

namespace {

constexpr std::size_t kMaxVersionFile = 256;

}  // namespace

std::optional<std::string> readVersionFile(const std::filesystem::path& folder) {
    std::error_code error;
    const auto text = readRegularFile(folder / kVersionFileName, error);
    // The limit applies before trimming, so 257 bytes are refused even if most are blanks. A read
    // error also counts as no version.
    if (!text || text->size() > kMaxVersionFile) {
        return std::nullopt;
    }
    std::string version = trimControl(*text);
    if (version.empty()) {
        return std::nullopt;
    }
    return version;
}

std::string programVersion() {
    if (auto version = readVersionFile(pathFromUtf8(exeFolder()))) {
        return *version;
    }
    return getFileVersion("");
}

}  // namespace kavrin
