// An HTTP server on 127.0.0.1 for the Windows build's tests: under Wine, the host's python3,
// which Wine starts as a Unix program. The test gives the request handler; the server writes
// its port into a file, and ends on the handler's quit_server() or after two minutes.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/system/run_capture.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace kavrin::test {

// What every handler may use: the modules below, State-free helpers and quit_server().
inline constexpr const char* kPythonServerHead = R"PY(
import http.server, socketserver, sys, threading, time, os

def quit_server():
    threading.Thread(target=server.shutdown).start()
)PY";

inline constexpr const char* kPythonServerTail = R"PY(
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

server = Server(("127.0.0.1", 0), Handler)
threading.Timer(120, server.shutdown).start()
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
os._exit(0)
)PY";

inline constexpr const char* kHostPython = "Z:\\usr\\bin\\python3";

// The host's name of a file, for the host's programs (Wine only; empty elsewhere).
inline std::string unixPathOf(const std::filesystem::path& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    char* unixPath = convert ? convert(path.c_str()) : nullptr;
    const std::string text = unixPath ? unixPath : "";
    if (unixPath) {
        HeapFree(GetProcessHeap(), 0, unixPath);
    }
    return text;
}

class HostPythonServer {
public:
    // Starts the server with `handler`: Python text defining the class Handler. Returns the
    // empty text, or why there is no server (no host python3: not under Wine).
    std::string start(const std::string& handler) {
        if (GetFileAttributesA(kHostPython) == INVALID_FILE_ATTRIBUTES ||
            unixPathOf(m_folder.path()).empty()) {
            return "no host python3 to serve HTTP";
        }
        writeBytes(m_folder / "server.py", kPythonServerHead + handler + kPythonServerTail);
        std::string ignored;
        runAndCapture(
            {kHostPython, unixPathOf(m_folder / "server.py"), unixPathOf(m_folder / "port")},
            ignored, 0, false);
        for (int i = 0; i < 200 && m_port.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_port = readBytes(m_folder / "port");
        }
        return m_port.empty() ? "the server did not start" : "";
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + m_port + path; }
    bool running() const { return !m_port.empty(); }
    // A file of the server's folder, for the test's own requests.
    std::filesystem::path file(const std::string& name) const { return m_folder / name; }

private:
    TempDir m_folder;
    std::string m_port;
};

}  // namespace kavrin::test

#endif
