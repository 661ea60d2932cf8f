#include <filesystem>
#include <system_error>

#include "converter/logic/forced_delete.h"

namespace mirvox {

// POSIX files have no hidden attribute; a read-only file gets its owner write permission back.
void forceDeleteFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path file(path);
    const auto status = fs::symlink_status(file, ignored);
    if (!fs::exists(status) || fs::is_directory(status)) {
        return;
    }
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove(file, ignored);
}

}  // namespace mirvox
