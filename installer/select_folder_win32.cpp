// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <shlobj.h>

#include "installer/select_folder_win32.h"
#include "installer/win32_handles.h"

namespace kavrin::installer {

namespace {

constexpr UINT kBrowseFlags = 0x41;  // BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE

// The item the desktop folder parses from `name`; null when it cannot.
ItemIdList parsedItem(HWND owner, const wchar_t* name) {
    ItemIdList item;
    ComPtr<IShellFolder> desktop;
    if (SUCCEEDED(SHGetDesktopFolder(reinterpret_cast<IShellFolder**>(desktop.out())))) {
        std::wstring text = name;
        PIDLIST_RELATIVE parsed = nullptr;
        if (SUCCEEDED(desktop->ParseDisplayName(owner, nullptr, text.data(), nullptr, &parsed,
                                                nullptr))) {
            item.reset(reinterpret_cast<PIDLIST_ABSOLUTE>(parsed));
        }
    }
    return item;
}

}  // namespace

bool selectFolder(HWND owner, const std::wstring& title, std::wstring& path) {
    // The new dialog style needs OLE on this thread.
    const HRESULT ole = OleInitialize(nullptr);
    const ItemIdList root = parsedItem(owner, L"\\");

    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = root.get();
    info.lpszTitle = title.c_str();
    info.ulFlags = kBrowseFlags;
    const ItemIdList chosen(SHBrowseForFolderW(&info));

    bool picked = false;
    if (chosen) {
        wchar_t folder[MAX_PATH] = {};
        if (SHGetPathFromIDListW(chosen.get(), folder)) {
            path = folder;
            picked = true;
        }
    }
    if (SUCCEEDED(ole)) {
        OleUninitialize();
    }
    return picked;
}

}  // namespace kavrin::installer
