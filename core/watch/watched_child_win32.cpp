// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <psapi.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/system/run_capture.h"
#include "core/system/unique_handle.h"
#include "core/text/text_codec.h"
#include "core/watch/beat_sender.h"
#include "core/watch/watched_child.h"

namespace kavrin {

namespace {

// Set by the console's control handler (Ctrl+C, Ctrl+Break, the console closed, log-off).
HANDLE gStopEvent = nullptr;

// The system runs this on a thread of its own, so it only raises the event and leaves the ending
// to whoever waits on it. For Ctrl+C and Ctrl+Break, TRUE keeps the default handler from ending
// this process at once.
BOOL WINAPI onConsoleControl(DWORD) {
    SetEvent(gStopEvent);
    return TRUE;
}

// One running child, owned through its job, its process and the read end of its channel. The
// reader thread moves bytes from the channel into m_received and wait() takes them out again;
// m_mutex guards that string, which both threads change.
class WindowsChild : public WatchedChild {
public:
    // Takes over the three handles. The thread starts in the body, once every member it uses has
    // been built.
    WindowsChild(HANDLE job, HANDLE process, HANDLE channel)
        : m_job(job),
          m_process(process),
          m_channel(channel),
          m_beatArrived(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        // Anonymous pipes cannot be waited on: a thread reads them and raises an event.
        m_reader = std::thread([this] {
            char buffer[4096];
            DWORD got = 0;
            // The read blocks until bytes come, and fails when no write end of the pipe is open
            // any more; that is how the thread ends.
            while (ReadFile(m_channel.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // A pipe keeps no message borders: one read may bring part of a message or
                    // several, so the bytes are joined as they come.
                    m_received.append(buffer, got);
                }
                SetEvent(m_beatArrived.get());
            }
        });
    }

    ~WindowsChild() override {
        // With every process of the job gone, the pipe breaks and the reader ends.
        TerminateJobObject(m_job.get(), 1);
        WaitForSingleObject(m_process.get(), 10000);
        // The thread uses the channel and the string, so it must be over before the members go. A
        // std::thread destroyed while still joinable would call std::terminate.
        m_reader.join();
    }

    WatchEvent wait(std::chrono::milliseconds timeout) override {
        if (auto ended = exited()) {
            return *ended;
        }
        HANDLE handles[] = {m_process.get(), gStopEvent, m_beatArrived.get()};
        // A null handle would make the whole wait fail, so without a stop event only the process
        // is waited on. When several handles are raised the lowest index wins: the exit, then the
        // stop, then the bytes. The timeout must not be negative: -1 ms would become INFINITE.
        const DWORD result = WaitForMultipleObjects(gStopEvent ? 3 : 1, handles, FALSE,
                                                    static_cast<DWORD>(timeout.count()));
        if (result == WAIT_OBJECT_0) {
            return *exited();
        }
        if (gStopEvent && result == WAIT_OBJECT_0 + 1) {
            return {WatchEvent::Kind::StopAsked, {}, {}};
        }
        // Looked at even when the time ran out, so bytes that came at the last moment are still
        // returned. The reverse happens too: the event may be raised for bytes an earlier call has
        // already taken, and then there is nothing to return.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_received.empty()) {
            WatchEvent event{WatchEvent::Kind::Beat, std::move(m_received), {}};
            // A moved-from string has no certain content; this makes it empty for the next bytes.
            m_received.clear();
            return event;
        }
        return {};
    }

    // The job object ends every process in it, the engine's included.
    void endAll() override { TerminateJobObject(m_job.get(), 1); }
    // As the close box would: every top-level window of the job's processes is asked to close.
    // A job without windows has nothing to ask and is ended at once; the watchman ends the job
    // when the windows' processes do not end in time.
    void askToEnd() override {
        WindowsToClose windows{jobProcessIds(), 0};
        // EnumWindows returns only after its last callback, so the address of a local can be
        // passed.
        EnumWindows(&closeWindowOfJob, reinterpret_cast<LPARAM>(&windows));
        if (windows.asked == 0) {
            TerminateJobObject(m_job.get(), 1);
        }
    }

    // Adds up the working sets of the job's processes. One that has ended since the list was made,
    // or cannot be opened, adds nothing.
    std::uint64_t memoryBytes() const override {
        std::uint64_t total = 0;
        for (const DWORD id : jobProcessIds()) {
            UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
            PROCESS_MEMORY_COUNTERS counters{};
            if (process.get() && GetProcessMemoryInfo(process.get(), &counters, sizeof counters)) {
                total += counters.WorkingSetSize;
            }
        }
        return total;
    }

private:
    struct WindowsToClose {
        std::vector<DWORD> processes;
        int asked;
    };

    // Posting does not wait for the window, so one whose thread hangs cannot hold up the watchman.
    // Only messages that were really posted are counted; TRUE asks for the next window.
    static BOOL CALLBACK closeWindowOfJob(HWND window, LPARAM data) {
        auto& windows = *reinterpret_cast<WindowsToClose*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        for (const DWORD id : windows.processes) {
            if (id == process && PostMessageW(window, WM_CLOSE, 0, 0)) {
                ++windows.asked;
            }
        }
        return TRUE;
    }

    // There is room for 1025 ids: one inside the structure and 1024 behind it. When the query
    // fails the list is empty, so memoryBytes() gives 0 and askToEnd() finds no window and ends
    // the job.
    std::vector<DWORD> jobProcessIds() const {
        std::vector<char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) +
                                 1024 * sizeof(ULONG_PTR));
        auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
        if (!QueryInformationJobObject(m_job.get(), JobObjectBasicProcessIdList, list,
                                       static_cast<DWORD>(buffer.size()), nullptr)) {
            return {};
        }
        std::vector<DWORD> ids;
        for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
            ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
        }
        return ids;
    }

    // Asks without waiting. The handle is tested first because 259, the value of STILL_ACTIVE, can
    // also be a real exit code.
    std::optional<WatchEvent> exited() {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(m_process.get(), 0) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(m_process.get(), &code)) {
            return std::nullopt;
        }
        // A crash status turns negative as an int: 0xC0000005 gives -1073741819.
        return WatchEvent{WatchEvent::Kind::Ended, {}, {false, static_cast<int>(code)}};
    }

    UniqueHandle m_job;
    UniqueHandle m_process;
    UniqueHandle m_channel;
    UniqueHandle m_beatArrived;
    std::mutex m_mutex;
    std::string m_received;
    std::thread m_reader;
};

// Entries of this process's environment, set while a child is created (it inherits them) and
// put back as they were afterwards.
class ScopedEnvironment {
public:
    // The environment belongs to the whole process, so other threads see these values too. "A=b=c"
    // is split at the first '=' into "A" and "b=c"; an entry without '=' sets its name to an empty
    // value.
    explicit ScopedEnvironment(const std::vector<std::string>& entries) {
        for (const std::string& entry : entries) {
            const std::size_t equals = entry.find('=');
            const std::wstring name = utf8ToWide(entry.substr(0, equals));
            const std::wstring value =
                utf8ToWide(equals == std::string::npos ? "" : entry.substr(equals + 1));
            std::optional<std::wstring> before;
            // This size counts the closing null and the second call's result does not: "abc" gives
            // 4, then 3. An empty variable gives 1, which tells it from a missing one.
            if (const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0); size > 0) {
                std::wstring old(size, L'\0');
                old.resize(GetEnvironmentVariableW(name.c_str(), old.data(), size));
                before = std::move(old);
            }
            SetEnvironmentVariableW(name.c_str(), value.c_str());
            m_saved.emplace_back(name, std::move(before));
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, before] : m_saved) {
            // Null removes the variable, for a name that was not set before.
            SetEnvironmentVariableW(name.c_str(), before ? before->c_str() : nullptr);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> m_saved;
};

}  // namespace

// The child is created suspended, put in the job and only then allowed to run, so that the
// processes it starts belong to the job as well.
std::unique_ptr<WatchedChild> WatchedChild::start(const ChildProgram& program, std::string& error) {
    auto fail = [&error](const char* what) -> std::unique_ptr<WatchedChild> {
        error = std::string(what) + " (" + std::to_string(GetLastError()) + ")";
        return nullptr;
    };
    // A job that ends every process in it when its last handle closes: no engine process
    // outlives the watchman.
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.get()) {
        return fail("CreateJobObject");
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle readEnd;
    UniqueHandle writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inherit, 0)) {
        return fail("CreatePipe");
    }
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

    std::vector<std::string> command{program.executable};
    command.insert(command.end(), program.arguments.begin(), program.arguments.end());
    std::wstring line = utf8ToWide(quoteWindowsCommandLine(command));
    const std::wstring folder = utf8ToWide(program.folder);
    // An inherited handle has the same value in the child, so the number is enough for it to find
    // the channel.
    const std::string channelValue =
        std::to_string(reinterpret_cast<std::uintptr_t>(writeEnd.get()));

    // Only the channel is inherited.
    SIZE_T size = 0;
    // Called without a list, this only reports how many bytes a list for one attribute needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributeBuffer(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    InitializeProcThreadAttributeList(attributes, 1, 0, &size);
    HANDLE inherited[] = {writeEnd.get()};
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                              sizeof inherited, nullptr, nullptr);

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<std::string> entries = program.environment;
    entries.push_back(std::string(kWatchChannelVariable) + "=" + channelValue);
    std::optional<ScopedEnvironment> environment(std::in_place, entries);
    const BOOL created =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                       nullptr, folder.empty() ? nullptr : folder.c_str(), &si.StartupInfo, &pi);
    environment.reset();
    DeleteProcThreadAttributeList(attributes);
    if (!created) {
        return fail("CreateProcess");
    }
    UniqueHandle process(pi.hProcess);
    UniqueHandle thread(pi.hThread);
    if (!AssignProcessToJobObject(job.get(), process.get())) {
        // The process is still suspended and outside the job, so closing the job would not end it.
        TerminateProcess(process.get(), 1);
        return fail("AssignProcessToJobObject");
    }
    ResumeThread(thread.get());
    writeEnd.reset();  // the child's end only: the pipe breaks when the child goes
    return std::make_unique<WindowsChild>(job.release(), process.release(), readEnd.release());
}

void catchStopRequests() {
    if (!gStopEvent) {
        // The event exists before the handler that sets it. With manual reset, a stop raised once
        // stays visible to later waits. A second call changes nothing.
        gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(onConsoleControl, TRUE);
    }
}

bool waitForStopRequest(std::chrono::milliseconds timeout) {
    if (!gStopEvent) {
        Sleep(static_cast<DWORD>(timeout.count()));
        return false;
    }
    return WaitForSingleObject(gStopEvent, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

void endAsStopRequested() {
    // Does not return and does not unwind the stack, so the destructors of the callers' locals do
    // not run.
    ExitProcess(1);
}

}  // namespace kavrin
