// The rules of a conversion that need no window: the target of each entry point, the target name
// and the source kinds that are saved once.
#pragma once

#include <string>

namespace mirvox {

struct ConversionTarget {
    std::string saveExt;  // appended to the source name
    std::string caption;  // window caption while converting
};

ConversionTarget htmlTarget();
ConversionTarget stlTarget();
ConversionTarget eDrawingsTarget(const std::string& extension);

// The source name with the extension appended, not replaced: "part.sldprt" + ".html" gives
// "part.sldprt.html".
std::string targetName(const std::string& sourceName, const std::string& saveExt);

// The text from the last "." of the file name on; empty when the file name has none.
std::string fileExtension(const std::string& fileName);

// True for ".sldasm", ".sldprt" and ".slddrw" in any ASCII letter case.
bool isSolidWorksExt(const std::string& ext);

}  // namespace mirvox
