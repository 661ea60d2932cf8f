// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <vector>

#include "core/system/system_info.h"
#include "core/text/text_codec.h"

namespace kavrin {

// The buffer has room for the longest path Windows supports. On failure n is 0 and the result is
// empty, which makes exeFolder() return ".\".
std::string exePath() {
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(n);
    return utf16ToUtf8(buffer.c_str());
}

std::string environmentText(const char* name) {
    const std::wstring wideName = utf8ToWide(name);
    // With no buffer the call returns the size needed, terminator included; the second call
    // returns the length without it. For "abc" that is 4 and then 3, so the resize drops the
    // terminator.
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wideName.c_str(), value.data(), size));
    return utf16ToUtf8(value.c_str());
}

std::string exeFolder() {
    const std::string path = exePath();
    // Either kind of slash ends the folder part, and the slash found is kept.
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : path.substr(0, slash + 1);
}

std::string newGuidText() {
    GUID guid{};
    // A failure yields the empty text, not a GUID of zeros.
    if (FAILED(CoCreateGuid(&guid))) {
        return {};
    }
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

// Loads the file's version resource into block and looks up FileVersion under the first language
// and code page pair it lists.
std::string readFileVersion(const std::string& path) {
    const std::wstring widePath = utf8ToWide(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(widePath.c_str(), &ignored);
    if (size == 0) {
        return {};
    }
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(widePath.c_str(), 0, size, block.data())) {
        return {};
    }
    std::wstring translation;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) &&
        length >= 4) {
        const auto* words = static_cast<const WORD*>(value);
        wchar_t hex[9];
        // The pair names the string table: 0x0409 and 0x04B0 give "040904B0", eight digits and a
        // terminator in hex.
        std::swprintf(hex, 9, L"%04X%04X", words[0], words[1]);
        translation = hex;
    }
    const std::wstring query = L"\\StringFileInfo\\" + translation + L"\\FileVersion";
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) {
        return {};
    }
    // The value points into block, so it is converted to a string of its own before block is
    // destroyed.
    return utf16ToUtf8(static_cast<const wchar_t*>(value));
}

}  // namespace kavrin
