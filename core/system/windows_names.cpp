/*
 * Tests file names against the rules Windows applies when resolving them. The checks share one
 * trimming helper, and isHostileFileName combines them.
 */
#include "core/system/windows_names.h"

#include <algorithm>
#include <array>

#include "core/text/ascii_case.h"

namespace kavrin {

std::string withoutTrailingDotsAndBlanks(std::string name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    return name;
}

bool isWindowsDeviceName(const std::string& name) {
    // The size must match the number of names: spare entries would be null pointers, which the
    // comparison below would read.
    static constexpr std::array<const char*, 32> kNames = {
        "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "COM0", "COM1", "COM2", "COM3", "COM4",
        "COM5", "COM6", "COM7", "COM8", "COM9", "LPT0", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5",
        "LPT6", "LPT7", "LPT8", "LPT9",
        // The superscript digits one to three count as digits here.
        "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};
    // Only the part before the first dot counts, trimmed and upper-cased: "aux .tar.gz" gives
    // "AUX" and matches. The whole stem is compared, so "COM10" does not.
    const std::string stem =
        asciiUppered(withoutTrailingDotsAndBlanks(name.substr(0, name.find('.'))));
    return std::any_of(kNames.begin(), kNames.end(), [&](const char* n) { return stem == n; });
}

bool isOnlyDotsAndBlanks(const std::string& name) {
    return !name.empty() && withoutTrailingDotsAndBlanks(name).empty();
}

bool isHostileFileName(const std::string& name) {
    // The explicit length 4 keeps the NUL in the set of characters searched for.
    return name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos ||
           isOnlyDotsAndBlanks(name) || isWindowsDeviceName(name);
}

}  // namespace kavrin
