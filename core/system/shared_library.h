// A shared library loaded at run time. Engine libraries keep threads and exit handlers of their
// own, so a loaded library stays for the rest of the process.
#pragma once

#include <string>

namespace kavrin {

class SharedLibrary {
public:
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const { return m_handle != nullptr; }
    // Why loading failed.
    const std::string& error() const { return m_error; }
    void* symbol(const char* name) const;

    // The platform's file name for a library: "lib<name>.so" or "<name>.dll".
    static std::string fileName(const std::string& name);

private:
    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace kavrin
