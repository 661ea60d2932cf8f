// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <stdexcept>
#include <string>

#include "installer/tests/shortcut_reader_win32.h"
#include "installer/win32_handles.h"

namespace kavrin::installer::test {

// One COM object is used through two interfaces: IPersistFile loads the file into it, then
// IShellLinkW reads the fields, so loading must come first.
ShortcutInfo readShortcut(const std::filesystem::path& file) {
    // Declared before both pointers, so it is destroyed after they are.
    const ComApartment apartment;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> persist;
    // The chain stops at the first failure, so link is not used unless it was created.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.out())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, persist.out())) ||
        FAILED(persist->Load(file.c_str(), STGM_READ))) {
        throw std::runtime_error("cannot load the shell link");
    }
    wchar_t text[MAX_PATH * 2] = {};
    ShortcutInfo info;
    if (FAILED(link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) {
        throw std::runtime_error("the shell link has no target");
    }
    info.target = text;
    // Cleared so that the old target cannot pass for the working folder.
    text[0] = L'\0';
    if (FAILED(link->GetWorkingDirectory(text, MAX_PATH * 2))) {
        throw std::runtime_error("the shell link has no working folder");
    }
    info.workingFolder = text;
    return info;
}

}  // namespace kavrin::installer::test
