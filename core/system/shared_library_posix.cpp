#include <dlfcn.h>

#include "core/system/shared_library.h"

namespace kavrin {

SharedLibrary::SharedLibrary(const std::string& path)
    : m_handle(::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
    if (!m_handle) {
        const char* message = ::dlerror();
        m_error = message ? message : path;
    }
}

SharedLibrary::~SharedLibrary() {
    // Engine libraries keep threads and atexit handlers; they are never unloaded.
}

void* SharedLibrary::symbol(const char* name) const {
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}

std::string SharedLibrary::fileName(const std::string& name) {
    return "lib" + name + ".so";
}

}  // namespace kavrin
