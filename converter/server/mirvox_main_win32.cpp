// Mirvox: the CAD conversion server, a COM local server. Started by COM ("-Embedding" or
// "/Automation") it serves one object with a hidden conversion window and ends when that object
// is released; "/regserver" and "/unregserver" register and unregister it; any other start ends
// at once.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Mirvox_h.h"
#include "converter/logic/conversion_window.h"
#include "converter/logic/start_mode.h"
#include "converter/logic/viewer_error.h"
#include "converter/server/com_server_win32.h"
#include "converter/server/native_window_win32.h"
#include "converter/server/registration_win32.h"
#include "core/text/text_codec.h"

namespace mirvox {
namespace {

std::vector<std::string> commandLineArguments() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) {
        result.push_back(kavrin::utf16ToUtf8(arguments[i]));
    }
    LocalFree(arguments);
    return result;
}

// OLE for the apartment of the main thread, for as long as the object lives.
class OleScope {
public:
    OleScope() : m_hr(OleInitialize(nullptr)) {}
    ~OleScope() {
        if (SUCCEEDED(m_hr)) {
            OleUninitialize();
        }
    }
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;
    HRESULT result() const { return m_hr; }

private:
    HRESULT m_hr;
};

void reportFailure(const char* what, const std::exception& failure) {
    std::fprintf(stderr, "Mirvox: %s: %s\n", what, failure.what());
    std::fflush(stderr);
}

int runRegistration() {
    OleScope ole;
    try {
        registerServer();
        return 0;
    } catch (const std::exception& failure) {
        reportFailure("registration failed", failure);
        return 1;
    }
}

int runUnregistration() {
    OleScope ole;
    unregisterServer();
    return 0;
}

int runServer(HINSTANCE instance) {
    OleScope ole;
    if (FAILED(ole.result())) {
        return 1;
    }
    try {
        NativeWindowWin32 window(instance);
        ConversionWindow conversion(window);
        window.setStopHandler([&conversion] { conversion.stopConversion(); });

        auto* factory = new ClassFactory(conversion);
        DWORD cookie = 0;
        const HRESULT hr = CoRegisterClassObject(CLSID_eDrawings2021X64Intf, factory,
                                                 CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie);
        factory->Release();
        if (FAILED(hr)) {
            return 1;
        }
        MSG message;
        while (!window.quitRequested() && GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        CoRevokeClassObject(cookie);
        return 0;
    } catch (const std::exception& failure) {
        reportFailure("cannot serve", failure);
        return 1;
    }
}

}  // namespace
}  // namespace mirvox

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace mirvox;
    switch (startModeFromArguments(commandLineArguments())) {
        case StartMode::Automation:
            return runServer(instance);
        case StartMode::RegServer:
            return runRegistration();
        case StartMode::UnregServer:
            return runUnregistration();
        case StartMode::Plain:
            break;
    }
    return 0;
}
