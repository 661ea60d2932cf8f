#include "installer/entry_name.h"

#include "core/system/windows_names.h"
#include "installer/install_error.h"

namespace kavrin::installer {

namespace {

[[noreturn]] void refuse(const std::string& entryName) {
    throw InstallError("安装包中的条目名称不安全，已拒绝释放：\"" + entryName + "\"");
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string safeEntryPath(const std::string& entryName) {
    if (entryName.empty() || isSeparator(entryName.front())) {
        refuse(entryName);
    }
    if (entryName.size() >= 2 && isLetter(entryName[0]) && entryName[1] == ':') {
        refuse(entryName);
    }
    std::string result;
    std::size_t start = 0;
    while (start <= entryName.size()) {
        std::size_t end = start;
        while (end < entryName.size() && !isSeparator(entryName[end])) {
            ++end;
        }
        const std::string part = entryName.substr(start, end - start);
        // Besides "..", parts that Windows resolves to something else than a file of that name
        // in the folder: a device ("NUL", "com1.txt"), only dots and blanks (the folder itself
        // or its parent), and a colon (a stream of another file).
        if (part != "." && (part == ".." || isOnlyDotsAndBlanks(part) ||
                            isWindowsDeviceName(part) || part.find(':') != std::string::npos)) {
            refuse(entryName);
        }
        if (!part.empty() && part != ".") {
            if (!result.empty()) {
                result += '/';
            }
            result += part;
        }
        start = end + 1;
    }
    return result;
}

bool isFolderEntry(const std::string& entryName) {
    return !entryName.empty() && isSeparator(entryName.back());
}

}  // namespace kavrin::installer
