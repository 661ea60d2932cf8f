/*
 * Looks at the server from outside: finds its processes and windows by enumeration, reads files it
 * leaves, and polls until an expected state or a timeout is reached. Waits on the test thread
 * dispatch window messages between polls. A WindowHand polls on a thread of its own, because the
 * test thread is then inside a call to the server. Its state lives on the heap, so the thread's
 * pointer to it stays valid when the WindowHand is moved, and the thread is joined before that
 * state is freed.
 */
#include "converter/tests/com_client_support.h"

#include <tlhelp32.h>

#include <fstream>
#include <sstream>

#include "core/text/text_codec.h"

namespace mirvox::test {

namespace {

// Bounds the search of a hand. When it runs out, `acted` stays false and the thread ends, so the
// join in done() or the destructor cannot wait for ever.
constexpr DWORD kHandTimeoutMs = 30000;
constexpr DWORD kPollMs = 20;

struct FindServerWindow {
    DWORD processId;
    HWND found = nullptr;
};

// EnumWindows callback. FALSE stops the enumeration, so the first match is kept; a `processId` of
// 0 accepts the window of any process.
BOOL CALLBACK findServerWindowIn(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<FindServerWindow*>(data);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (std::wstring(className) == L"TMainForm" &&
        (search->processId == 0 || owner == search->processId)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring windowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

struct FindDialog {
    HWND found = nullptr;
};

// "#32770" is the system's class for every dialog, so the caption is compared too, and a box not
// yet visible is left for a later poll.
BOOL CALLBACK findMessageBox(HWND window, LPARAM data) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (std::wstring(className) == L"#32770" && windowText(window) == L"Mirvox" &&
        IsWindowVisible(window)) {
        reinterpret_cast<FindDialog*>(data)->found = window;
        return FALSE;
    }
    return TRUE;
}

// Static controls without text, such as one that only shows an icon, are passed over; the first
// with text ends the enumeration.
BOOL CALLBACK collectStaticText(HWND window, LPARAM data) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    const std::wstring text = windowText(window);
    if (_wcsicmp(className, L"Static") == 0 && !text.empty()) {
        *reinterpret_cast<std::wstring*>(data) = text;
        return FALSE;
    }
    return TRUE;
}

// Waits about `milliseconds` while dispatching this thread's window messages: a server whose window
// is a child of one of ours needs our thread to answer while it ends.
void pumpMessages(DWORD milliseconds) {
    // With no handles to wait for, this returns on the first new message or at the timeout, so a
    // wait may be shorter than asked. Callers therefore measure their timeout by the clock and not
    // by counting rounds.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

std::vector<DWORD> serverProcesses() {
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return found;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, L"Mirvox.exe") == 0) {
            found.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return found;
}

bool waitForServerCount(std::size_t count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (serverProcesses().size() == count) {
            return true;
        }
        // The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ms.
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        pumpMessages(50);
    }
}

HWND findServerWindow(DWORD processId) {
    FindServerWindow search{processId};
    EnumWindows(findServerWindowIn, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<std::string> journal(const std::filesystem::path& document) {
    // The suffix follows the whole name, as in "a.sldprt.substitute.log". A journal that does not
    // exist yet reads as an empty list.
    std::ifstream file(std::filesystem::path(document.wstring() + L".substitute.log"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> journalLines(const std::filesystem::path& document,
                                      const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : journal(document)) {
        // Searching backwards from position 0 can match only at the start of the line.
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

bool waitForFile(const std::filesystem::path& file, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!std::filesystem::exists(file)) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        pumpMessages(50);
    }
    return true;
}

std::string readText(const std::filesystem::path& file) {
    // Binary mode keeps line ends as they are in the file.
    std::ifstream input(file, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream output(file, std::ios::binary | std::ios::trunc);
    output << text;
}

WindowHand WindowHand::clickStop(const std::wstring& caption) {
    WindowHand hand;
    State* state = hand.m_state.get();
    state->thread = std::thread([state, caption] {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kHandTimeoutMs) {
            HWND window = FindWindowW(L"TMainForm", caption.c_str());
            if (window != nullptr && IsWindowVisible(window)) {
                HWND button = FindWindowExW(window, nullptr, L"Button", L"中止");
                if (button != nullptr) {
                    // Posted, not sent, so the hand does not wait for the server to handle the
                    // click; `acted` means that the click was queued.
                    PostMessageW(button, BM_CLICK, 0, 0);
                    state->acted = true;
                    return;
                }
            }
            Sleep(kPollMs);
        }
    });
    return hand;
}

WindowHand WindowHand::answerMessageBox() {
    WindowHand hand;
    State* state = hand.m_state.get();
    state->thread = std::thread([state] {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kHandTimeoutMs) {
            FindDialog search;
            EnumWindows(findMessageBox, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr) {
                std::wstring text;
                EnumChildWindows(search.found, collectStaticText, reinterpret_cast<LPARAM>(&text));
                // Stored without a lock: text() reads it only after joining this thread.
                state->text = kavrin::utf16ToUtf8(text.c_str());
                // The same command that the box receives when its OK button is pressed.
                PostMessageW(search.found, WM_COMMAND, IDOK, 0);
                state->acted = true;
                return;
            }
            Sleep(kPollMs);
        }
    });
    return hand;
}

WindowHand::~WindowHand() {
    // The state is null in a moved-from hand, and the thread is no longer joinable once done() has
    // run.
    if (m_state && m_state->thread.joinable()) {
        m_state->thread.join();
    }
}

bool WindowHand::done() {
    if (m_state->thread.joinable()) {
        m_state->thread.join();
    }
    return m_state->acted;
}

std::string WindowHand::text() {
    done();
    return m_state->text;
}

}  // namespace mirvox::test
