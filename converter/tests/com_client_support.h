// Helpers of the COM client tests: the apartment, the server's processes and windows, the
// substitute control's journal, and a hand that clicks "中止" or answers a message box.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mirvox::test {

// A single-threaded apartment for the test thread.
class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// The running Mirvox.exe processes.
std::vector<DWORD> serverProcesses();
// Waits up to `timeoutMs` until exactly `count` servers run; true when they do. The waits here
// dispatch the thread's window messages meanwhile.
bool waitForServerCount(std::size_t count, DWORD timeoutMs = 20000);

// The conversion window (class "TMainForm") of the process `processId`, or of any server.
HWND findServerWindow(DWORD processId = 0);

// The lines of the substitute control's journal of `document`.
std::vector<std::string> journal(const std::filesystem::path& document);
// The journal lines that begin with `prefix`.
std::vector<std::string> journalLines(const std::filesystem::path& document,
                                      const std::string& prefix);

// Waits up to `timeoutMs` for `file` to exist.
bool waitForFile(const std::filesystem::path& file, DWORD timeoutMs = 20000);

std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

// A helper thread that does one thing to the server's windows while the test thread is inside a
// call: it waits for a window, acts on it and records what it saw.
class WindowHand {
public:
    // Clicks "中止" once the conversion window with `caption` is visible.
    static WindowHand clickStop(const std::wstring& caption);
    // Reads and confirms the first message box (caption "Mirvox") that appears.
    static WindowHand answerMessageBox();

    WindowHand(WindowHand&&) noexcept = default;
    ~WindowHand();

    // Waits for the hand to finish; true when it found its window and acted.
    bool done();
    // The text of the message box it answered.
    std::string text();

private:
    struct State {
        std::thread thread;
        std::atomic<bool> acted{false};
        std::string text;
    };
    WindowHand() : m_state(std::make_unique<State>()) {}

    std::unique_ptr<State> m_state;
};

}  // namespace mirvox::test
