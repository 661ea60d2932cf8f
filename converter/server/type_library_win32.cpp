/*
 * Locates the running program file and loads the type library embedded in it. The path feeds the
 * library loader, and the library in turn yields the type description of the server's interface,
 * which is kept for later calls.
 */
#include "converter/server/type_library_win32.h"

#include <windows.h>

#include "Mirvox_h.h"
#include "converter/com/error_info.h"
#include "converter/logic/viewer_error.h"

namespace mirvox {

std::wstring programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A truncated path is reported by a length equal to the buffer size, so a smaller one
        // means it fitted. Otherwise the buffer doubles: 260, 520, 1040.
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

ComPtr<ITypeLib> programTypeLibrary() {
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it as a side effect.
    const HRESULT hr = LoadTypeLibEx(programPath().c_str(), REGKIND_NONE, library.put());
    if (FAILED(hr)) {
        throw ViewerError("cannot load the type library: " + systemErrorText(hr), hr);
    }
    return library;
}

ComPtr<ITypeInfo> serverTypeInfo() {
    // Initialised by the first call, even with several threads. If that throws, the variable stays
    // uninitialised and the next call tries again.
    static const ComPtr<ITypeInfo> info = [] {
        ComPtr<ITypeInfo> result;
        const HRESULT hr =
            programTypeLibrary()->GetTypeInfoOfGuid(IID_IeDrawings2021X64Intf, result.put());
        if (FAILED(hr)) {
            throw ViewerError("cannot describe the interface: " + systemErrorText(hr), hr);
        }
        return result;
    }();
    return info;
}

}  // namespace mirvox
