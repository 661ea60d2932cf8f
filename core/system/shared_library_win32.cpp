// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include "core/system/shared_library.h"
#include "core/text/text_codec.h"

namespace kavrin {

SharedLibrary::SharedLibrary(const std::string& path)
    : m_handle(LoadLibraryW(utf8ToWide(path).c_str())) {
    if (!m_handle) {
        m_error = path + ": error " + std::to_string(GetLastError());
    }
}

SharedLibrary::~SharedLibrary() {
    // Engine libraries keep threads and atexit handlers; they are never unloaded.
}

void* SharedLibrary::symbol(const char* name) const {
    return m_handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name))
                    : nullptr;
}

std::string SharedLibrary::fileName(const std::string& name) {
    return name + ".dll";
}

}  // namespace kavrin
