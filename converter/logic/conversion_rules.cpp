/*
 * Derives the names a conversion works with: a target pairs a suffix with a caption, targetName
 * appends that suffix to the source name, and isSolidWorksExt judges an extension with its dot, as
 * fileExtension returns it.
 */
#include "converter/logic/conversion_rules.h"

#include <algorithm>
#include <array>

namespace mirvox {

ConversionTarget htmlTarget() {
    return {".html", "转化成HTML"};
}

ConversionTarget stlTarget() {
    return {".stl", "转化成STL"};
}

ConversionTarget eDrawingsTarget(const std::string& extension) {
    return {extension, "转化成eDrawings"};
}

std::string targetName(const std::string& sourceName, const std::string& saveExt) {
    return sourceName + saveExt;
}

std::string fileExtension(const std::string& fileName) {
    // A dot before the last folder or drive separator belongs to a folder name.
    const auto last = fileName.find_last_of(".\\/:");
    // "C:\a.b\part" stops at the last "\" and gives nothing; "C:\a.b\part.SLDPRT" gives ".SLDPRT".
    if (last == std::string::npos || fileName[last] != '.') {
        return {};
    }
    return fileName.substr(last);
}

namespace {

char asciiLower(char c) {
    // Only A to Z change, so neither the locale nor the bytes of other UTF-8 letters matter.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool isSolidWorksExt(const std::string& ext) {
    static const std::array<std::string, 3> kSolidWorks = {".sldasm", ".sldprt", ".slddrw"};
    std::string lower(ext);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    return std::find(kSolidWorks.begin(), kSolidWorks.end(), lower) != kSolidWorks.end();
}

}  // namespace mirvox
