// openFile with addresses in the Windows build (WinHTTP), against a real HTTP server on
// 127.0.0.1. Under Wine the server is the host's python3, which Wine starts as a Unix program.
#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "download_road_cases.h"
#include "support/files.h"
#include "support/host_python_server.h"

namespace kavrin {
namespace {

using namespace std::chrono_literals;

// Serves the documents and failures the tests ask for; writes its port into the file named by
// its first argument and ends on /quit or after two minutes.
constexpr const char* kHandler = R"PY(
class State:
    document = b"document v1"
    requests = 0
    revision = 1
    conditionals = 0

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
        elif self.path == "/rev.pdf":
            etag = '"r%d"' % State.revision
            conditional = self.headers.get("If-None-Match")
            State.conditionals += 1 if conditional else 0
            if conditional == etag:
                self.send_response(304)
                self.send_header("ETag", etag)
                self.send_header("Cache-Control", "no-cache")
                self.end_headers()
                return
            body = b"revision %d" % State.revision
            self.send_response(200)
            self.send_header("ETag", etag)
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path == "/revise":
            State.revision += 1
            self.send_body(200, b"")
        elif self.path == "/conditionals":
            self.send_body(200, str(State.conditionals).encode())
        elif self.path.startswith("/named/"):
            self.send_body(200, b"content of " + self.path.encode())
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
            quit_server()
        else:
            self.send_body(404, b"")

)PY";

// The WinHTTP road against the host's python3 serving the documents and failures.
class WinHttpRoad {
public:
    // An empty text means the server runs. Having no host python3 is the one failure that does not
    // fail the test; the reason is returned so that the caller can act on it.
    std::string start() {
        const std::string failure = server.start(kHandler);
        EXPECT_TRUE(failure.empty() || failure == "no host python3 to serve HTTP") << failure;
        return failure;
    }
    // Asks only a running server, since there is otherwise nobody to answer. The handler sends its
    // reply to /quit before it shuts down, so the request still completes.
    void stop() {
        if (server.running()) {
            ask("/quit");
        }
    }
    std::string url(const std::string& path) const { return server.url(path); }
    std::string urlInCapitals(const std::string& path) const {
        return "HTTP" + server.url(path).substr(4);
    }
    // The text travels as part of the path and the handler cuts off the five characters of /set/
    // without decoding, so it must consist of characters an address carries unchanged.
    void setDocument(const std::string& text) { ask("/set/" + text); }
    // Only requests for /doc.pdf are counted, so the test's own questions do not disturb the
    // number.
    int documentRequests() { return std::stoi(ask("/requests")); }
    void revise() { ask("/revise"); }
    // Counts requests for /rev.pdf that carry If-None-Match, whether they were answered with 304
    // or with new content.
    int conditionalRequests() { return std::stoi(ask("/conditionals")); }
    // A redirect is expected as an error and not followed. /truncated promises 100000 bytes and
    // closes after 5000. The stalling paths go silent for 20 seconds, one after 1000 of 10000
    // bytes and one before any header, so the limit of 500 milliseconds named in the message must
    // be the one the suite downloads with. The last address is a port where no server is expected.
    std::vector<test::DownloadFailure> failures() const {
        return {
            {url("/missing"), "HTTP协议异常: HTTP/1.1 404"},
            {url("/moved"), "HTTP协议异常: HTTP/1.1 302"},
            {url("/truncated"), kNetworkFailurePrefix},
            {url("/stall-body"), std::string(kNetworkFailurePrefix) + "连续 500 毫秒没有收到数据"},
            {url("/stall-head"), std::string(kNetworkFailurePrefix) + "连续 500 毫秒没有收到数据"},
            {"http://127.0.0.1:1/x", kNetworkFailurePrefix},
        };
    }

private:
    // The server's answer to a request of the test's own.
    std::string ask(const std::string& path) {
        // The counter gives each answer a file of its own, so no earlier answer can be read by
        // mistake. The request goes through downloadToFile itself, with default limits instead of
        // the short ones the failures need.
        const auto file = server.file("answer-" + std::to_string(++asked));
        downloadToFile(url(path), file, DownloadLimits{}, std::nullopt);
        return test::readBytes(file);
    }

    test::HostPythonServer server;
    int asked = 0;
};

}  // namespace

namespace test {
// Runs the shared typed tests with this class, which must therefore offer the methods they call,
// under the same names. googletest wants the instantiation in the namespace of the suite, hence
// the step out of the unnamed one.
INSTANTIATE_TYPED_TEST_SUITE_P(WinHttp, DownloadRoad, WinHttpRoad);
}  // namespace test

}  // namespace kavrin

#endif
