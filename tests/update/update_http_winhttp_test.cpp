// The updater's GET in the Windows build (WinHTTP), against a real HTTP server on 127.0.0.1:
// under Wine the host's python3.
#ifdef _WIN32

#include <gtest/gtest.h>

#include "core/update/update_error.h"
#include "core/update/update_http.h"
#include "support/host_python_server.h"

namespace kavrin::update {
namespace {

// A manifest with validators that answers a conditional request with 304, a package that
// serves ranges, a redirect, a body cut short, and quitting.
constexpr const char* kHandler = R"PY(
MANIFEST = b'{"version":"2.0.0.0"}'
PACKAGE = b"0123456789"

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def answer(self, status, body=b"", headers=(), length=None):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
    def do_GET(self):
        if self.path == "/manifest.json":
            validators = (("ETag", '"m1"'), ("Last-Modified", "Tue, 15 Dec 2026 08:00:00 GMT"))
            if self.headers.get("If-None-Match") == '"m1"':
                self.answer(304, headers=validators, length=0)
            else:
                self.answer(200, MANIFEST, validators)
        elif self.path == "/package.zip":
            wanted = self.headers.get("Range", "")
            if wanted.startswith("bytes=") and wanted.endswith("-"):
                start = int(wanted[6:-1])
                self.answer(206, PACKAGE[start:],
                            (("Content-Range", "bytes %d-%d/%d" % (start, len(PACKAGE) - 1,
                                                                  len(PACKAGE))),))
            else:
                self.answer(200, PACKAGE)
        elif self.path == "/moved":
            self.answer(302, b"elsewhere", (("Location", "/package.zip"),))
        elif self.path == "/truncated":
            self.answer(200, b"x" * 100, length=5000)
            self.close_connection = True
        elif self.path == "/quit":
            self.answer(200)
            quit_server()
        else:
            self.answer(404, b"not here")
)PY";

// Runs the updater's GET against the Python handler above and checks both what comes back and what
// throws. Each test gets its own server: SetUp starts it, the test body fetches paths that select
// one behaviour each, and TearDown asks it to quit. Most requests go through get(), which joins
// the pieces handed to the sink into one body. Tests that need a refusing sink or an address
// outside the server call httpGet directly.
class UpdateWinHttp : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string failure = server.start(kHandler);
        if (!failure.empty()) {
            // A host that cannot run the server skips the test instead of failing it. GoogleTest
            // still calls TearDown after a skip, which is why that checks running() first.
            GTEST_SKIP() << failure;
        }
    }
    void TearDown() override {
        if (server.running()) {
            // The handler's quit path ends the server, so the transfer may break off. An
            // UpdateError here says nothing about the behaviour under test and must not escape
            // from TearDown.
            try {
                get("/quit");
            } catch (const UpdateError&) {
            }
        }
    }

    // One finished request: the answer httpGet returned, the whole body, and the number of sink
    // calls that delivered it.
    struct Got {
        HttpAnswer answer;
        std::string body;
        int pieces = 0;
    };
    Got get(const std::string& path, const std::vector<std::string>& headers = {}) {
        Got got;
        got.answer = httpGet(
            server.url(path), headers,
            [&](const HttpAnswer&, const char* data, std::size_t size) {
                // The size is passed explicitly because a piece is raw bytes with no terminator to
                // rely on.
                got.body.append(data, size);
                ++got.pieces;
                // True lets the transfer go on; false would end it with an UpdateError, as the
                // last check of BrokenTransfersThrow shows.
                return true;
            },
            DownloadLimits{}, std::nullopt);
        return got;
    }

    test::HostPythonServer server;
};

TEST_F(UpdateWinHttp, AnswersCarryTheirStatusValidatorsAndBody) {
    // The range row traces as follows: "bytes=4-" makes the handler slice the ten-byte package
    // from index 4, giving "456789" and "bytes 4-9/10". The manifest rows differ only in the
    // validator sent: a matching one gives 304 with no body but still the ETag, an old one gives
    // the full 200.
    const struct {
        const char* path;
        std::vector<std::string> headers;
        long status;
        std::string body;
        std::string etag;
        std::string contentRange;
    } cases[] = {
        {"/manifest.json", {}, 200, R"({"version":"2.0.0.0"})", "\"m1\"", ""},
        {"/manifest.json", {"If-None-Match: \"m1\""}, 304, "", "\"m1\"", ""},
        {"/manifest.json",
         {"If-None-Match: \"old\""},
         200,
         R"({"version":"2.0.0.0"})",
         "\"m1\"",
         ""},
        {"/package.zip", {"Range: bytes=4-"}, 206, "456789", "", "bytes 4-9/10"},
        // Redirects are not followed, and bodies other than 2xx are dropped.
        {"/moved", {}, 302, "", "", ""},
        {"/missing", {}, 404, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Got got = get(c.path, c.headers);
        EXPECT_EQ(got.answer.status, c.status);
        EXPECT_EQ(got.body, c.body);
        EXPECT_EQ(got.answer.etag, c.etag);
        EXPECT_EQ(got.answer.contentRange, c.contentRange);
    }
    // Checked apart from the table because only the manifest path sends Last-Modified.
    EXPECT_EQ(get("/manifest.json").answer.lastModified, "Tue, 15 Dec 2026 08:00:00 GMT");
}

TEST_F(UpdateWinHttp, BrokenTransfersThrow) {
    // The handler announces 5000 bytes, sends 100 and closes the connection. The short body must
    // be reported as an error, not returned as a complete one.
    try {
        get("/truncated");
        ADD_FAILURE() << "a body cut short passed";
    } catch (const UpdateError& error) {
        // rfind with position 0 can match only at the start, so 0 means the message begins with
        // the prefix.
        EXPECT_EQ(std::string(error.what()).rfind(kNetworkFailurePrefix, 0), 0u) << error.what();
    }
    // Nothing is expected to listen on port 1, so this covers a failed connection, and the next
    // check covers a scheme that is not HTTP. Neither gets as far as a body, so no sink is given.
    EXPECT_THROW(httpGet("http://127.0.0.1:1/x", {}, nullptr, DownloadLimits{}, std::nullopt),
                 UpdateError);
    EXPECT_THROW(httpGet("ftp://127.0.0.1/x", {}, nullptr, DownloadLimits{}, std::nullopt),
                 UpdateError);
    // A sink that ends the transfer ends it with an error.
    EXPECT_THROW(httpGet(
                     server.url("/package.zip"), {},
                     [](const HttpAnswer&, const char*, std::size_t) { return false; },
                     DownloadLimits{}, std::nullopt),
                 UpdateError);
}

}  // namespace
}  // namespace kavrin::update

#endif
