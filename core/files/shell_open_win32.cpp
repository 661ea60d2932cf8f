// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "core/files/shell_open.h"

namespace kavrin {

namespace {

// COM for the calling thread while the shell works (shell extensions may need it).
class ComScope {
public:
    ComScope()
        : m_initialised(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComScope() {
        if (m_initialised) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool m_initialised;
};

class ShellExecuteOpener : public ShellOpener {
public:
    void open(const std::filesystem::path& file) override {
        ComScope com;
        ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
};

}  // namespace

ShellOpener& systemShellOpener() {
    static ShellExecuteOpener opener;
    return opener;
}

}  // namespace kavrin
