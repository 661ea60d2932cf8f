// openFile with addresses, against real HTTP and HTTPS servers on 127.0.0.1.
#if __has_include(<httplib.h>)

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include "core/origin/dashboard_origin.h"
#include "core/text/md5_hex.h"
#include "download_road_cases.h"
#include "open_file_fixture.h"
#include "support/files.h"
#include "support/self_signed_certificate.h"
#include "support/test_server.h"

namespace kavrin {
namespace {

using namespace std::chrono_literals;

// A server in a thread of its own, stopped when it goes.
class RunningServer {
public:
    // Takes ownership without listening yet, so handlers can be installed through routes() before
    // start().
    explicit RunningServer(std::unique_ptr<httplib::Server> server) : m_server(std::move(server)) {}
    ~RunningServer() { stop(); }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    httplib::Server& routes() { return *m_server; }
    void start() {
        // Binding happens before the thread exists, so the port the system picked is already
        // stored when url() is first used.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // httplib's stop() acts on a running server. Returning before the loop runs could let an
        // early stop() go unnoticed and leave join() waiting.
        while (!m_server->is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    void stop() {
        // After a join the thread is no longer joinable, so the destructor's stop() does nothing
        // when CurlRoad::stop() has already run.
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }
    std::string url(const std::string& scheme, const std::string& path) const {
        return scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

std::string pseudoRandomBytes(std::size_t size) {
    // The fixed seed yields the same bytes on every run, so a failure can be reproduced.
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

// The documents and failures the tests ask for. Handlers that hang wait until release().
class DocumentRoutes {
public:
    // The handlers capture this, so the object has to outlive the server they are installed in.
    // Both holders declare routes ahead of the server for that reason.
    void install(httplib::Server& server) {
        server.Get("/doc.pdf", [this](const httplib::Request&, httplib::Response& res) {
            ++m_documentRequests;
            res.set_content(document(), "application/pdf");
        });
        server.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "application/octet-stream");
        });
        server.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                m_big.size(), "application/octet-stream",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // httplib calls again with a growing offset until the full size is sent. At
                    // 65536 bytes a call, the 8 MiB body needs at least 128 writes, so the client
                    // receives it in pieces.
                    return sink.write(m_big.data() + offset, std::min<std::size_t>(length, 65536));
                });
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server.Get("/broken",
                   [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        server.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/doc.pdf");
        });
        // The connection drops after part of the announced body.
        server.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            // Announces 100000 bytes and sends 5000. The second call arrives with offset 5000 and
            // returns false, which makes httplib give up the connection with 95000 bytes
            // outstanding.
            res.set_content_provider(100000, "application/pdf",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset > 0) {
                                             return false;
                                         }
                                         return sink.write(std::string(5000, 'x').data(), 5000);
                                     });
        });
        server.Get("/chunked-cut", [](const httplib::Request&, httplib::Response& res) {
            // A chunked body announces no length, so the cut shows solely in the missing
            // terminating chunk, not in a byte count.
            res.set_chunked_content_provider(
                "application/pdf", [](std::size_t offset, httplib::DataSink& sink) {
                    if (offset > 0) {
                        return false;
                    }
                    return sink.write(std::string(5000, 'x').data(), 5000);
                });
        });
        // Part of the body, then silence.
        server.Get("/stall-body", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                10000, "application/pdf",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The first 1000 of 10000 bytes go out at once. The next call blocks with the
                    // connection still open, so the client sees silence, not a disconnect.
                    if (offset > 0) {
                        waitForRelease();
                        return false;
                    }
                    return sink.write(std::string(1000, 'x').data(), 1000);
                });
        });
        // A desktop entry under a name without extension.
        server.Get("/entry", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[Desktop Entry]\nType=Application\nExec=xterm\n",
                            "application/octet-stream");
        });
        // Answers with the (decoded) path it was asked for.
        server.Get(R"(/named/(.+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.path, "application/pdf");
        });
        // A document that asks for revalidation.
        server.Get("/rev.pdf", [this](const httplib::Request& req, httplib::Response& res) {
            // The tag follows the revision: "r1" at first, "r2" after one revise().
            const std::string etag = "\"r" + std::to_string(m_revision) + "\"";
            res.set_header("ETag", etag);
            // no-cache allows a client to store the document but obliges it to ask again before
            // reusing it.
            res.set_header("Cache-Control", "no-cache");
            // Counts conditional requests whether or not their tag still matches.
            m_conditionals += req.has_header("If-None-Match") ? 1 : 0;
            // A current tag gets 304 without a body. After revise(), a client still holding "r1"
            // falls through and receives "revision 2".
            if (req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                return;
            }
            res.set_content("revision " + std::to_string(m_revision), "application/pdf");
        });
        // No answer at all.
        server.Get("/stall-head", [this](const httplib::Request&, httplib::Response& res) {
            // Not even a status line is sent before release(), unlike /stall-body, which delivers
            // its headers and some data first.
            waitForRelease();
            res.status = 503;
        });
    }

    std::string document() const {
        // The test's thread may replace the text while a server thread reads it, so a copy is
        // returned under the lock.
        std::lock_guard lock(m_mutex);
        return m_document;
    }
    void setDocument(const std::string& text) {
        std::lock_guard lock(m_mutex);
        m_document = text;
    }
    int documentRequests() const { return m_documentRequests; }
    void revise() { ++m_revision; }
    int conditionalRequests() const { return m_conditionals; }
    const std::string& big() const { return m_big; }

    void release() {
        {
            // Setting the flag under the mutex keeps a waiter from missing the notification
            // between testing the flag and going to sleep.
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_releasedChanged.notify_all();
    }

private:
    void waitForRelease() {
        std::unique_lock lock(m_mutex);
        // The flag is not reset, so requests after release() pass straight through. The 30 s cap
        // ends the wait even if release() is not called.
        m_releasedChanged.wait_for(lock, 30s, [this] { return m_released; });
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
    std::string m_document = "document v1";
    std::atomic<int> m_documentRequests{0};
    std::atomic<int> m_revision{1};
    std::atomic<int> m_conditionals{0};
    // Constant after construction, so server threads read it without the mutex.
    const std::string m_big = pseudoRandomBytes(8 << 20);
};

// The libcurl road against a server of the test's own.
class CurlRoad {
public:
    std::string start() {
        routes.install(server.routes());
        server.start();
        return {};
    }
    void stop() {
        // Hanging handlers must be let go first: stopping the server waits for those in progress,
        // which could otherwise take up to 30 s.
        routes.release();
        server.stop();
    }
    std::string url(const std::string& path) const { return server.url("http", path); }
    std::string urlInCapitals(const std::string& path) const { return server.url("HTTP", path); }
    void setDocument(const std::string& text) { routes.setDocument(text); }
    int documentRequests() const { return routes.documentRequests(); }
    void revise() { routes.revise(); }
    int conditionalRequests() const { return routes.conditionalRequests(); }
    std::vector<test::DownloadFailure> failures() const {
        const auto refused = [] {
            httplib::Server probe;
            return "http://127.0.0.1:" + std::to_string(probe.bind_to_any_port("127.0.0.1")) + "/x";
        }();
        // A redirect counts as a failure here and is not followed to /doc.pdf. The 500 ms in the
        // two stall messages equals the second limit set in the OpenFileTest constructor. Port
        // 99999 lies above the highest possible port, 65535.
        return {
            {url("/missing"), "HTTP协议异常: HTTP/1.1 404 Not Found"},
            {url("/broken"), "HTTP协议异常: HTTP/1.1 500 Internal Server Error"},
            {url("/moved"), "HTTP协议异常: HTTP/1.1 302 Found"},
            {url("/truncated"), kNetworkFailurePrefix},
            {url("/chunked-cut"), kNetworkFailurePrefix},
            {url("/stall-body"), std::string(kNetworkFailurePrefix) + "连续 500 毫秒没有收到数据"},
            {url("/stall-head"), std::string(kNetworkFailurePrefix) + "连续 500 毫秒没有收到数据"},
            {refused, kNetworkFailurePrefix},
            {"http://127.0.0.1:99999/x", kNetworkFailurePrefix},
        };
    }

    // Declared before the server, hence destroyed after it, when the server's thread has been
    // joined and no handler can still use it.
    DocumentRoutes routes;
    RunningServer server{std::make_unique<httplib::Server>()};
};

}  // namespace

namespace test {
// Runs the shared DownloadRoad cases against CurlRoad. googletest needs this in the namespace
// where the suite is defined.
INSTANTIATE_TYPED_TEST_SUITE_P(Curl, DownloadRoad, CurlRoad);
}  // namespace test

namespace {

// The cases of this road alone.
class DownloadTest : public test::DownloadRoad<CurlRoad> {
protected:
    std::string url(const std::string& path) const { return road.url(path); }
};

TEST_F(DownloadTest, SchemeInCapitalsAndBodiesOfAnySize) {
    const std::string upper = road.urlInCapitals("/doc.pdf");
    ASSERT_EQ(open(upper, "a.pdf")["errcode"], 0);
    EXPECT_EQ(test::readBytes(cached(upper)), "document v1");

    ASSERT_EQ(open(url("/big"), "big.dat")["errcode"], 0);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two 8 MiB strings.
    EXPECT_TRUE(test::readBytes(cached(url("/big"))) == road.routes.big());

    ASSERT_EQ(open(url("/empty"), "empty.txt")["errcode"], 0);
    // A body of zero bytes is a successful download, not a failure.
    EXPECT_EQ(test::readBytes(cached(url("/empty"))), "");
    EXPECT_EQ(recorder.opened().size(), 3u);
}

// The server echoes the decoded path, so the content of the opened file tells which address was
// really fetched. The first address is opened again after the second, which shows that the second
// download did not replace its entry.
TEST_F(DownloadTest, AddressesThatDifferOnlyInChineseCharactersOpenTheirOwnDocuments) {
    const std::string a = url("/named/图纸A.pdf");
    const std::string b = url("/named/图纸B.pdf");
    const std::string c = url("/named/图纸%E4%B9%99.pdf");  // the same characters, escaped
    ASSERT_EQ(md5Hex(a), md5Hex(url("/named/??A.pdf")));    // the page's digest cannot tell them
    for (const auto& [address, content] :
         {std::pair{a, "/named/图纸A.pdf"}, std::pair{b, "/named/图纸B.pdf"},
          std::pair{a, "/named/图纸A.pdf"}, std::pair{c, "/named/图纸乙.pdf"}}) {
        const Json reply = open(address, "图纸.pdf");
        ASSERT_EQ(reply["errcode"], 0) << reply;
        // All four calls pass the same document name, so the content is what tells the opened
        // files apart.
        EXPECT_EQ(test::readBytes(recorder.opened().back()), content) << address;
    }
    // The cache file is named by the digest of the address's bytes, which keeps the two documents
    // in separate entries.
    EXPECT_EQ(test::readBytes(cacheFolder() / md5HexOfBytes(a)), "/named/图纸A.pdf");
    EXPECT_EQ(test::readBytes(cacheFolder() / md5HexOfBytes(b)), "/named/图纸B.pdf");
    // An ASCII address keeps the key it always had.
    EXPECT_EQ(md5HexOfBytes(url("/doc.pdf")), md5Hex(url("/doc.pdf")));
}

// The same desktop entry is offered without an extension, under a misleading .pdf name, and under
// a .sh name followed by the bytes of an invisible zero-width space. Each must be refused with an
// error that quotes the name.
TEST_F(DownloadTest, DownloadedContentThatRunsIsNeverOpened) {
    for (const std::string name : {"entry", "entry.pdf", "x.sh\xE2\x80\x8B"}) {
        const Json reply = open(url("/entry"), name);
        EXPECT_EQ(reply["errcode"], 1) << name;
        EXPECT_NE(reply.value("errmsg", "").find(name), std::string::npos) << reply;
    }
    EXPECT_TRUE(recorder.opened().empty());
    // Three attempts share one address and so one cache entry. The download itself stays although
    // opening it is refused.
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{md5Hex(url("/entry"))});  // no copies
}

// A listening socket whose accept queue is full: connection attempts get no answer.
class SilentListener {
public:
    SilentListener() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads
        // it back. If a call fails, m_port stays 0, which the test asserts against.
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        // With a backlog of 0, Linux queues a single finished connection, so four clients overfill
        // it. They are non-blocking because connect() would otherwise hang on the ones left
        // unanswered.
        for (int i = 0; i < 4; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), size);
            m_clients.push_back(client);
        }
        // Gives the kernel time to fill the queue before the test makes its own attempt.
        std::this_thread::sleep_for(100ms);
    }
    ~SilentListener() {
        for (int client : m_clients) {
            ::close(client);
        }
        ::close(m_fd);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
    // Kept open until destruction, so that the connections filling the queue stay in place during
    // the test.
    std::vector<int> m_clients;
};

TEST_F(DownloadTest, AServerThatNeverAcceptsFailsAfterTheConnectLimit) {
    SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    // Rebuilds the page API, so it has to come before open(). With 60 s allowed for silence, the
    // 300 ms connect limit is the one that ends the attempt.
    useLimits({300ms, 60s});
    const Json reply = open("http://127.0.0.1:" + std::to_string(listener.port()) + "/x", "a.pdf");
    EXPECT_EQ(reply["errcode"], 1);
    // rfind with position 0 can match just at the start, so this tests that the message begins
    // with the prefix.
    EXPECT_EQ(reply.value("errmsg", "").rfind(kNetworkFailurePrefix, 0), 0u) << reply;
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
}

// Serves the same routes over TLS with a certificate made afresh for each test, which no
// certificate authority vouches for.
class HttpsDownloadTest : public test::OpenFileTest {
protected:
    void SetUp() override {
        OpenFileTest::SetUp();
        // The files must exist before SSLServer is constructed, as it loads them there. If writing
        // fails, SetUp returns with the server pointer null, which TearDown's reset() accepts.
        ASSERT_TRUE(test::writeSelfSignedCertificate(certDir.path()));
        server = std::make_unique<RunningServer>(std::make_unique<httplib::SSLServer>(
            (certDir / "cert.pem").c_str(), (certDir / "key.pem").c_str()));
        routes.install(server->routes());
        server->start();
    }
    void TearDown() override {
        routes.release();
        server.reset();
        OpenFileTest::TearDown();
    }

    test::TempDir certDir;
    DocumentRoutes routes;
    std::unique_ptr<RunningServer> server;
};

// The self-signed server is refused until the dashboard's origin equals the address's origin in
// scheme, host and port together.
TEST_F(HttpsDownloadTest, CertificatesAreCheckedExceptTheDashboardServers) {
    const std::string address = server->url("https", "/doc.pdf");

    api->dashboard().set(Origin::fromUrl("https://dashboard.example:8443/kavrin/"));
    const Json refused = open(address, "a.pdf");
    EXPECT_EQ(refused["errcode"], 1);
    EXPECT_EQ(refused.value("errmsg", "").rfind(kNetworkFailurePrefix, 0), 0u) << refused;
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
    // The TLS handshake fails before any HTTP request is sent, so the handler has not run at all.
    EXPECT_EQ(routes.documentRequests(), 0);

    // Another port of the same host is another origin; so is plain http on the same port.
    for (const std::string& other :
         {"https://127.0.0.1:" + std::to_string(test::refusedPort()) + "/kavrin/",
          server->url("http", "/kavrin/")}) {
        // The origin is changed on the same page API, so each open() has to go by the current one.
        api->dashboard().set(Origin::fromUrl(other));
        const Json foreign = open(address, "a.pdf");
        EXPECT_EQ(foreign["errcode"], 1) << other;
        EXPECT_EQ(foreign.value("errmsg", "").rfind(kNetworkFailurePrefix, 0), 0u) << foreign;
        EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
    }

    // The paths /kavrin/ and /doc.pdf differ, yet the download is accepted: the origin decides,
    // not the path.
    api->dashboard().set(Origin::fromUrl(server->url("https", "/kavrin/")));
    const Json accepted = open(address, "a.pdf");
    ASSERT_EQ(accepted["errcode"], 0) << accepted;
    EXPECT_EQ(test::readBytes(cacheFolder() / md5Hex(address)), "document v1");
    // The one opened file comes from the accepted call; the three refused ones before it opened
    // nothing.
    EXPECT_EQ(recorder.opened().size(), 1u);
}

}  // namespace
}  // namespace kavrin

#endif
