/*
 * Clears the read-only and hidden attributes of a file and then deletes it, ending early when its
 * attributes cannot be read.
 */
#include <windows.h>

#include "converter/logic/forced_delete.h"
#include "core/text/text_codec.h"

namespace mirvox {

void forceDeleteFile(const std::string& path) {
    const std::wstring name = kavrin::utf8ToWide(longPathForm(path));
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    // DeleteFileW refuses a read-only file, so this comes first.
    SetFileAttributesW(name.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    SetFileAttributesW(name.c_str(),
                       attributes & ~DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
    DeleteFileW(name.c_str());
}

}  // namespace mirvox
