// openFile with addresses in the Windows build (WinHTTP), against a real HTTP server on
// 127.0.0.1. Under Wine the server is the host's python3, which Wine starts as a Unix program.
#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/system/run_capture.h"
#include "core/text/md5_hex.h"
#include "open_file_fixture.h"
#include "support/files.h"

namespace kavrin {
namespace {

using namespace std::chrono_literals;

// Serves the documents and failures the tests ask for; writes its port into the file named by
// its first argument and ends on /quit or after two minutes.
constexpr const char* kServerScript = R"PY(
import http.server, socketserver, sys, threading, time

class State:
    document = b"document v1"
    requests = 0

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def send_body(self, status, body, length=None):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
    def do_GET(self):
        if self.path == "/doc.pdf":
            State.requests += 1
            self.send_body(200, State.document)
        elif self.path == "/requests":
            self.send_body(200, str(State.requests).encode())
        elif self.path.startswith("/set/"):
            State.document = self.path[5:].encode()
            self.send_body(200, b"")
        elif self.path == "/missing":
            self.send_body(404, b"not here")
        elif self.path == "/moved":
            self.send_response(302)
            self.send_header("Location", "/doc.pdf")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path == "/truncated":
            self.send_body(200, b"x" * 5000, length=100000)
            self.close_connection = True
        elif self.path == "/stall-body":
            self.send_body(200, b"x" * 1000, length=10000)
            time.sleep(20)
            self.close_connection = True
        elif self.path == "/stall-head":
            time.sleep(20)
            self.close_connection = True
        elif self.path == "/quit":
            self.send_body(200, b"")
            threading.Thread(target=server.shutdown).start()
        else:
            self.send_body(404, b"")

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

server = Server(("127.0.0.1", 0), Handler)
threading.Timer(120, server.shutdown).start()
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.replace(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
os._exit(0)
)PY";

const char* kPython = "Z:\\usr\\bin\\python3";

// The host's name of a file, for the host's programs (Wine only; empty elsewhere).
std::string unixPathOf(const std::filesystem::path& path) {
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

class WinHttpDownloadTest : public test::OpenFileTest {
protected:
    void SetUp() override {
        OpenFileTest::SetUp();
        if (GetFileAttributesA(kPython) == INVALID_FILE_ATTRIBUTES ||
            unixPathOf(scriptDir.path()).empty()) {
            GTEST_SKIP() << "no host python3 to serve HTTP";
        }
        test::writeBytes(scriptDir / "server.py", kServerScript);
        std::string ignored;
        runAndCapture(
            {kPython, unixPathOf(scriptDir / "server.py"), unixPathOf(scriptDir / "port")}, ignored,
            0, false);
        for (int i = 0; i < 200 && port.empty(); ++i) {
            std::this_thread::sleep_for(50ms);
            port = test::readBytes(scriptDir / "port");
        }
        ASSERT_FALSE(port.empty()) << "the server did not start";
    }
    void TearDown() override {
        if (!port.empty()) {
            ask("/quit");
        }
        OpenFileTest::TearDown();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + port + path; }

    // The server's answer to a request of the test's own.
    std::string ask(const std::string& path) {
        const auto file = scriptDir / ("answer-" + std::to_string(++asked));
        downloadToFile(url(path), file, DownloadLimits{}, std::nullopt);
        return test::readBytes(file);
    }

    test::TempDir scriptDir;
    std::string port;
    int asked = 0;
};

TEST_F(WinHttpDownloadTest, DownloadsOnceAndOpensOneCopyPerName) {
    const std::string address = url("/doc.pdf");
    const Json first = open(address, "a.pdf");
    ASSERT_EQ(first["errcode"], 0) << first;
    const auto cached = cacheFolder() / md5Hex(address);
    EXPECT_EQ(test::readBytes(cached), "document v1");

    ask("/set/document-v2");
    EXPECT_EQ(open(address, "b.pdf")["errcode"], 0);
    EXPECT_EQ(open(address, "a.pdf")["errcode"], 0);
    EXPECT_EQ(ask("/requests"), "1");
    const auto folder = cached.string() + "_folder";
    EXPECT_EQ(recorder.opened(), (std::vector<std::filesystem::path>{
                                     folder + "\\a.pdf", folder + "\\b.pdf", folder + "\\a.pdf"}));
    EXPECT_EQ(test::readBytes(folder + "\\b.pdf"), "document v1");

    const std::string upper = "HTTP://127.0.0.1:" + port + "/doc.pdf";
    ASSERT_EQ(open(upper, "c.pdf")["errcode"], 0);
    EXPECT_EQ(test::readBytes(cacheFolder() / md5Hex(upper)), "document-v2");
}

TEST_F(WinHttpDownloadTest, FailuresLeaveNothingInTheCache) {
    const struct {
        std::string address;
        std::string message;  // the whole message, or its beginning
    } cases[] = {
        {url("/missing"), "HTTP协议异常: HTTP/1.1 404"},
        {url("/moved"), "HTTP协议异常: HTTP/1.1 302"},
        {url("/truncated"), kNetworkFailurePrefix},
        {url("/stall-body"), std::string(kNetworkFailurePrefix) + "连续 500 毫秒没有收到数据"},
        {url("/stall-head"), std::string(kNetworkFailurePrefix) + "连续 500 毫秒没有收到数据"},
        {"http://127.0.0.1:1/x", kNetworkFailurePrefix},
    };
    for (const auto& c : cases) {
        const Json reply = open(c.address, "a.pdf");
        EXPECT_EQ(reply["errcode"], 1) << c.address;
        const std::string message = reply.value("errmsg", "");
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.address << ": " << message;
        EXPECT_EQ(cacheEntries(), std::vector<std::string>{}) << c.address;
    }
    EXPECT_EQ(ask("/requests"), "0");  // the redirect was not followed
    EXPECT_TRUE(recorder.opened().empty());
}

TEST_F(WinHttpDownloadTest, DownloadedProgramsAreNeverOpened) {
    for (const std::string name : {"setup.exe", "RUN.BAT", "evil.exe. ", "y.lnk"}) {
        EXPECT_EQ(open(url("/doc.pdf"), name)["errcode"], 1) << name;
    }
    EXPECT_TRUE(recorder.opened().empty());
}

}  // namespace
}  // namespace kavrin

#endif
