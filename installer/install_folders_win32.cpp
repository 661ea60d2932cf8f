// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <string>

#include "installer/install_folders.h"
#include "installer/win32_handles.h"

namespace kavrin::installer {

namespace {

constexpr const wchar_t* kShellFoldersKey =
    L"Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A text value of an open key; empty when it is missing or not text.
std::wstring textValue(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};
    }
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) !=
        ERROR_SUCCESS) {
        return {};
    }
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

}  // namespace

std::filesystem::path defaultInstallFolder() {
    return L"D:\\Program Files\\HXKavrin";
}

ShortcutFolders ShortcutFolders::forUser() {
    ShortcutFolders folders;
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_READ, key.out()) ==
        ERROR_SUCCESS) {
        folders.desktop = textValue(key.get(), L"Desktop");
        folders.startMenu = textValue(key.get(), L"Start Menu");
        folders.autostart = textValue(key.get(), L"Startup");
    }
    return folders;
}

}  // namespace kavrin::installer
