/*
 * Writes and removes the registry entries through which COM finds this server. Registering first
 * registers the type library embedded in the program file, then reads its version, and uses that
 * version both for the class entries and for an extra type library key. The table of class entries
 * is built without touching the registry, and writeDefaultValue stores each entry. Unregistering
 * reads the version in the same way, then deletes the whole key trees, even when the library could
 * not be loaded.
 */
#include "converter/server/registration_win32.h"

#include <windows.h>

#include <cwchar>

#include "Mirvox_h.h"
#include "converter/com/error_info.h"
#include "converter/logic/viewer_error.h"
#include "converter/server/server_identity.h"
#include "converter/server/type_library_win32.h"
#include "core/text/text_codec.h"

namespace mirvox {

namespace {

std::wstring clsidKey() {
    return std::wstring(L"CLSID\\") + kClsidText;
}

std::wstring typeLibraryKey() {
    return std::wstring(L"TypeLib\\") + kLibidText;
}

// Version and attributes of the program's type library.
struct LibraryVersion {
    // These defaults remain in force when the library does not give out its attributes.
    WORD major = 1;
    WORD minor = 0;
    LCID lcid = 0x409;
    SYSKIND syskind = SYS_WIN64;
};

LibraryVersion libraryVersion(ITypeLib* library) {
    LibraryVersion version;
    TLIBATTR* attributes = nullptr;
    if (SUCCEEDED(library->GetLibAttr(&attributes))) {
        version = {attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                   attributes->syskind};
        // The attributes belong to the library and must be handed back to it, so the values are
        // copied out first.
        library->ReleaseTLibAttr(attributes);
    }
    return version;
}

void writeDefaultValue(const std::wstring& key, const std::wstring& value) {
    HKEY handle = nullptr;
    // Missing parent keys are created along the way, so entries can be written in any order.
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &handle, nullptr);
    if (status == ERROR_SUCCESS) {
        // The null name addresses the key's default value. The size is in bytes and includes the
        // terminator: two characters give (2 + 1) * 2 = 6.
        status =
            RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }
    // Reports a failure of either step, since status still holds the create error when the write
    // was skipped.
    if (status != ERROR_SUCCESS) {
        throw ViewerError("cannot write HKEY_CLASSES_ROOT\\" + kavrin::utf16ToUtf8(key.c_str()) +
                              ": " + systemErrorText(HRESULT_FROM_WIN32(status)),
                          HRESULT_FROM_WIN32(status));
    }
}

}  // namespace

std::vector<RegistryValue> registrationTable(const std::wstring& serverPath,
                                             const std::wstring& typeLibraryVersion) {
    const std::wstring clsid = clsidKey();
    return {
        {clsid, kClassDescription},
        {clsid + L"\\LocalServer32", localServerCommand(serverPath)},
        {clsid + L"\\ProgID", kProgID},
        {clsid + L"\\Version", typeLibraryVersion},
        {clsid + L"\\TypeLib", kLibidText},
        {kProgID, kClassDescription},
        {std::wstring(kProgID) + L"\\Clsid", kClsidText},
    };
}

std::wstring localServerCommand(const std::wstring& serverPath) {
    if (serverPath.find(L' ') == std::wstring::npos) {
        return serverPath;
    }
    std::wstring shortPath(MAX_PATH, L'\0');
    DWORD length = GetShortPathNameW(serverPath.c_str(), shortPath.data(),
                                     static_cast<DWORD>(shortPath.size()));
    // With too small a buffer the call returns the size it needs, terminator included; on success
    // it returns the length without it. A need of 301 exceeds 260, so the buffer grows to 301 and
    // the second call returns 300.
    if (length > shortPath.size()) {
        shortPath.resize(length);
        length = GetShortPathNameW(serverPath.c_str(), shortPath.data(), length);
    }
    // A result of 0 means failure, and one not below the buffer size means the path still did not
    // fit; both end up empty and lead to the quoted form.
    shortPath.resize(length < shortPath.size() ? length : 0);
    if (shortPath.empty() || shortPath.find(L' ') != std::wstring::npos) {
        // Never leave a path with blanks unquoted: Windows would try its first word as a program.
        return L"\"" + serverPath + L"\"";
    }
    return shortPath;
}

void registerServer() {
    const std::wstring path = programPath();
    const ComPtr<ITypeLib> library = programTypeLibrary();
    // The cast is needed because the API declares the path parameter as non-const.
    const HRESULT hr = RegisterTypeLib(library.get(), const_cast<OLECHAR*>(path.c_str()), nullptr);
    if (FAILED(hr)) {
        throw ViewerError("cannot register the type library: " + systemErrorText(hr), hr);
    }
    const LibraryVersion version = libraryVersion(library.get());
    // Both parts are 16-bit, so the longest text, 65535.65535, takes 12 characters with its
    // terminator.
    wchar_t versionText[16];
    std::swprintf(versionText, 16, L"%d.%d", version.major, version.minor);
    for (const auto& entry : registrationTable(path, versionText)) {
        writeDefaultValue(entry.key, entry.value);
    }
    // The library's locale is 0x409; the automation marshaler of Wine looks the library up for
    // the neutral locale only, so the program file is named there as well.
    writeDefaultValue(typeLibraryKey() + L"\\" + versionText + L"\\0\\" +
                          (version.syskind == SYS_WIN64 ? L"win64" : L"win32"),
                      path);
}

void unregisterServer() {
    try {
        // UnRegisterTypeLib needs the exact version, locale and platform, so they are read from
        // the library first.
        const LibraryVersion version = libraryVersion(programTypeLibrary().get());
        UnRegisterTypeLib(LIBID_Mirvox, version.major, version.minor, version.lcid,
                          version.syskind);
    } catch (const ViewerError&) {
        // Without its type library the program has nothing of it to unregister.
    }
    // Removes every version and locale below the library's key, including the neutral locale entry
    // that registerServer writes by hand.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, typeLibraryKey().c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, clsidKey().c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgID);
}

}  // namespace mirvox
