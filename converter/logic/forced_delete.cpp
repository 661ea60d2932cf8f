/*
 * Lets Windows take drive paths longer than MAX_PATH: "C:\a" becomes "\\?\C:\a", while "a\b"
 * stays.
 */
#include "converter/logic/forced_delete.h"

namespace mirvox {

std::string longPathForm(const std::string& path) {
    static const std::string kPrefix = "\\\\?\\";
    if (path.find(':') != std::string::npos && path.find(kPrefix) == std::string::npos) {
        return kPrefix + path;
    }
    return path;
}

}  // namespace mirvox
