// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <cstring>

#include "core/system/run_capture.h"
#include "core/system/system_info.h"
#include "core/system/unique_handle.h"
#include "core/text/text_codec.h"

namespace kavrin {

// Returns -1 when the child cannot be started, 0 at once when waitAndCapture is false, and
// otherwise the child's exit code. capturedText is changed only in the waiting case.
int runAndCapture(const std::vector<std::string>& command, std::string& capturedText,
                  int showWindow, bool waitAndCapture, const std::string& workDir) {
    if (command.empty() || command.front().empty()) {
        return -1;
    }
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle readEnd;
    UniqueHandle writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &sa, 0)) {
        return -1;
    }
    // Only the child's end is inherited.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

    std::string folder = workDir;
    if (folder.empty()) {
        folder = exeFolder();
        // The separator that exeFolder() leaves at the end is taken off, so "C:\Tools\" becomes
        // "C:\Tools".
        if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
            folder.pop_back();
        }
    }
    const std::wstring wideFolder = utf8ToWide(folder);
    // Not const, because CreateProcessW may write into the command line buffer it is given.
    std::wstring line = utf8ToWide(quoteWindowsCommandLine(command));

    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Without these flags Windows ignores wShowWindow and the standard handles set below.
    si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    si.wShowWindow = static_cast<WORD>(showWindow);
    si.hStdOutput = waitAndCapture ? writeEnd.get() : nullptr;
    si.hStdError = waitAndCapture ? writeEnd.get() : nullptr;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                        nullptr, wideFolder.c_str(), &si, &pi)) {
        return -1;
    }
    UniqueHandle process(pi.hProcess);
    UniqueHandle thread(pi.hThread);
    // The parent's copy of the write end must go before reading: ReadFile reports the end only
    // once every write handle is closed, so the loop below would otherwise never finish.
    writeEnd.reset();
    if (!waitAndCapture) {
        return 0;
    }

    capturedText.clear();
    char block[256];
    for (;;) {
        std::memset(block, 0, sizeof block);
        DWORD read = 0;
        if (!ReadFile(readEnd.get(), block, sizeof block, &read, nullptr) || read == 0) {
            break;
        }
        capturedText.append(block, strnlen(block, read));
    }
    // The output can end before the process does, and the exit code is final only after it has
    // exited.
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

}  // namespace kavrin
