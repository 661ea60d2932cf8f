// Windows matches file names without regard to letter case itself; the name is the one the
// folder holds, so a write replaces the item's file under the name it already has.
#include <windows.h>

#include "core/store/item_file_name.h"
#include "core/system/utf8_path.h"

namespace kavrin {

std::string foldedItemName(std::string_view name) {
    std::wstring wide = pathFromUtf8(std::string(name)).wstring();
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return pathToUtf8(std::filesystem::path(wide));
}

std::optional<std::string> itemFileName(const std::filesystem::path& folder, const std::string& key,
                                        std::error_code& error) {
    error.clear();
    if (key.find_first_of("*?") != std::string::npos) {
        return std::nullopt;  // patterns, never a file name on Windows
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder / pathFromUtf8(key)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            error = {static_cast<int>(code), std::system_category()};
        }
        return std::nullopt;
    }
    FindClose(search);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return std::nullopt;
    }
    return pathToUtf8(std::filesystem::path(found.cFileName));
}

}  // namespace kavrin
