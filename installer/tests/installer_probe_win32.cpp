// What a person sees of the installer, read from the Windows side of the desktop, for the
// end-to-end test that drives the installer with X input:
//   installer_probe windows <caption>   every visible top-level window with that caption: its
//                                       class, client area on the screen, frame buttons, whether
//                                       it takes input, and each child control: class, place in
//                                       the client area, whether it is enabled, whether it has the
//                                       keyboard focus, and the text it shows
//   installer_probe shortcut <file>     the target and working folder of a shell link
//   installer_probe                     started without arguments (as the program a shell link
//                                       names, in its place): writes its current folder and its
//                                       own path to "started.txt" beside itself
// Output is UTF-8, one item per line, fields separated by tabs.
// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "core/text/text_codec.h"
#include "installer/tests/shortcut_reader_win32.h"

namespace {

void print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

std::string textOf(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        2000, &ignored);
    std::string utf8 = kavrin::utf16ToUtf8(text);
    for (char& c : utf8) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return utf8;
}

std::string classOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return kavrin::utf16ToUtf8(name);
}

struct Search {
    std::wstring caption;
    HWND owner = nullptr;
};

// The control of `window`'s thread that has the keyboard focus.
HWND focusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus
                                                                              : nullptr;
}

BOOL CALLBACK printChild(HWND child, LPARAM parameter) {
    const HWND window = reinterpret_cast<HWND>(parameter);
    if (GetParent(child) != window || !IsWindowVisible(child)) {
        return TRUE;
    }
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    print("control\t" + classOf(child) + "\t" + std::to_string(rect.left) + "\t" +
          std::to_string(rect.top) + "\t" + std::to_string(rect.right - rect.left) + "\t" +
          std::to_string(rect.bottom - rect.top) + "\t" + (IsWindowEnabled(child) ? "1" : "0") +
          "\t" + (focusOf(window) == child ? "1" : "0") + "\t" + textOf(child));
    return TRUE;
}

BOOL CALLBACK printWindow(HWND window, LPARAM parameter) {
    const auto* search = reinterpret_cast<const Search*>(parameter);
    wchar_t caption[512] = {};
    GetWindowTextW(window, caption, 512);
    if (!IsWindowVisible(window) || search->caption != caption) {
        return TRUE;
    }
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    std::string buttons;
    buttons += (style & WS_SYSMENU) ? "close" : "";
    buttons += (style & WS_MINIMIZEBOX) ? ",minimize" : "";
    buttons += (style & WS_MAXIMIZEBOX) ? ",maximize" : "";
    buttons += (style & WS_THICKFRAME) ? ",resizable" : "";
    print("window\t" + classOf(window) + "\t" + std::to_string(origin.x) + "\t" +
          std::to_string(origin.y) + "\t" + std::to_string(client.right) + "\t" +
          std::to_string(client.bottom) + "\t" + buttons + "\t" +
          (IsWindowEnabled(window) ? "1" : "0"));
    EnumChildWindows(window, printChild, reinterpret_cast<LPARAM>(window));
    return TRUE;
}

}  // namespace

static int recordStart() {
    wchar_t current[MAX_PATH] = {};
    wchar_t self[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path program(self);
    const std::string line = kavrin::utf16ToUtf8(current) + "\t" + kavrin::utf16ToUtf8(self);
    return kavrin::writeFileAtomically(program.parent_path() / L"started.txt", line) ? 1 : 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 1) {
        return recordStart();
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: installer_probe windows <caption> | shortcut <file>\n");
        return 2;
    }
    const std::wstring command = argv[1];
    try {
        if (command == L"windows") {
            Search search{argv[2]};
            EnumWindows(printWindow, reinterpret_cast<LPARAM>(&search));
            return 0;
        }
        if (command == L"shortcut") {
            const auto info = kavrin::installer::test::readShortcut(argv[2]);
            print("target\t" + kavrin::pathToUtf8(info.target));
            print("working\t" + kavrin::pathToUtf8(info.workingFolder));
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 2;
}
