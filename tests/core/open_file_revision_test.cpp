// openFile of documents whose server marks them as changeable, of downloads the person cancels,
// and of downloads that would fill the disk, against real local HTTP servers.
#if __has_include(<httplib.h>)

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "core/files/cache_record.h"
#include "core/files/http_download.h"
#include "core/text/md5_hex.h"
#include "open_file_fixture.h"
#include "support/files.h"
#include "support/test_server.h"

namespace kavrin {
namespace {

using namespace std::chrono_literals;
using test::OpenFileTest;

// One document that the test revises, served with the caching headers the test sets, answering
// conditional requests as an HTTP cache expects.
class RevisedDocument {
public:
    // The handler captures this object, so it must outlive the server. Holding the lock for the
    // whole answer keeps tag, date and content of one revision together.
    void install(httplib::Server& server, const std::string& path) {
        server.Get(path, [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            ++requests;
            const std::string etag = "\"r" + std::to_string(m_revision) + "\"";
            // The revision is the last digit of the day, so the date stays well formed up to
            // revision 9; the table test below ends at 8.
            const std::string modified =
                "Mon, 0" + std::to_string(m_revision) + " Dec 2025 08:00:00 GMT";
            const bool conditional =
                req.has_header("If-None-Match") || req.has_header("If-Modified-Since");
            conditionals += conditional ? 1 : 0;
            lastIfNoneMatch = req.get_header_value("If-None-Match");
            lastIfModifiedSince = req.get_header_value("If-Modified-Since");
            // Stays true once set, because each later request overwrites lastIfModifiedSince, with
            // an empty text if it has no such header.
            sawIfModifiedSince = sawIfModifiedSince || !lastIfModifiedSince.empty();
            if (!cacheControl.empty()) {
                res.set_header("Cache-Control", cacheControl);
            }
            if (withEtag) {
                res.set_header("ETag", etag);
            }
            if (withLastModified) {
                res.set_header("Last-Modified", modified);
            }
            // A date counts only while no ETag is served, as HTTP gives If-None-Match precedence.
            // With neither switched on nothing can match, and the full content is sent.
            if ((withEtag && lastIfNoneMatch == etag) ||
                (!withEtag && withLastModified && lastIfModifiedSince == modified)) {
                res.status = 304;
                return;
            }
            res.set_content(m_content, "application/pdf");
        });
    }
    // Content and number change under the lock the handler takes, so no answer pairs the new text
    // with the old tag.
    void revise(const std::string& content) {
        std::lock_guard lock(m_mutex);
        m_content = content;
        ++m_revision;
    }

    std::string cacheControl = "no-cache";
    bool withEtag = true;
    bool withLastModified = false;
    // Atomic because the tests read the counters without the lock. requests includes those
    // answered with 304.
    std::atomic<int> requests{0};
    std::atomic<int> conditionals{0};
    std::string lastIfNoneMatch;
    std::string lastIfModifiedSince;
    bool sawIfModifiedSince = false;

private:
    std::mutex m_mutex;
    std::string m_content = "revision 1";
    int m_revision = 1;
};

class RevisionTest : public test::OpenFileTest {
protected:
    void SetUp() override {
        document.install(server.routes(), "/rev.pdf");
        server.start();
    }
    std::string address() const { return server.url("/rev.pdf"); }
    // Named copies lie in a folder beside the cached document. The += adds to the last path part
    // without a separator, giving digest_folder/a.pdf and not digest/_folder/a.pdf.
    std::filesystem::path copyOf(const std::string& name) const {
        std::filesystem::path folder = cacheFolder() / md5HexOfBytes(address());
        folder += "_folder";
        return folder / name;
    }
    // Checks that the opener was handed the copy in the cache folder, then returns the bytes of
    // that very file.
    std::string openAndRead(const std::string& name) {
        const Json reply = open(address(), name);
        EXPECT_EQ(reply["errcode"], 0) << reply;
        EXPECT_EQ(recorder.opened().back(), copyOf(name));
        return test::readBytes(recorder.opened().back());
    }

    // Declared before the server and so destroyed after it, as the route calls into this object.
    RevisedDocument document;
    test::TestServer server;
};

TEST_F(RevisionTest, AChangeableDocumentOpensRevisedAndAnUnchangedOneCostsOneRequest) {
    EXPECT_EQ(openAndRead("图纸.pdf"), "revision 1");
    // A program keeps the first revision open while the server revises it.
    const int held = ::open(copyOf("图纸.pdf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The new text has 33 bytes and the old one 10, so a copy overwritten in place would give a
    // longer read from the held descriptor.
    document.revise("revision 2, longer than the first");
    EXPECT_EQ(openAndRead("图纸.pdf"), "revision 2, longer than the first");
    EXPECT_EQ(document.lastIfNoneMatch, "\"r1\"");
    char buffer[64] = {};
    EXPECT_EQ(::pread(held, buffer, sizeof buffer, 0), 10);
    EXPECT_EQ(std::string(buffer), "revision 1");
    ::close(held);

    // Unchanged: one conditional request, answered "304", and the same copy.
    const int before = document.requests;
    EXPECT_EQ(openAndRead("图纸.pdf"), "revision 2, longer than the first");
    EXPECT_EQ(document.requests, before + 1);
    // The first opening had nothing to compare with; the second sent r1 and got new content, the
    // third sent r2 and got 304.
    EXPECT_EQ(document.conditionals, 2);
    // The cache holds the document, its record and the copies; nothing partial.
    const std::string digest = md5HexOfBytes(address());
    EXPECT_EQ(cacheEntries(),
              (std::vector<std::string>{digest, digest + ".http", digest + "_folder",
                                        pathToUtf8(std::filesystem::path(digest + "_folder") /
                                                   pathFromUtf8("图纸.pdf"))}));
}

TEST_F(RevisionTest, CopiesUnderOtherNamesFollowTheRevisionToo) {
    EXPECT_EQ(openAndRead("a.pdf"), "revision 1");
    EXPECT_EQ(openAndRead("b.pdf"), "revision 1");
    document.revise("revision 2");
    EXPECT_EQ(openAndRead("a.pdf"), "revision 2");
    // Opening a.pdf has already fetched revision 2, so this request is answered 304 without
    // content. The stale copy must still be noticed and made again from the cached document.
    EXPECT_EQ(openAndRead("b.pdf"), "revision 2");  // made before the revision: replaced
}

TEST_F(RevisionTest, OfflineTheCachedCopyOpens) {
    EXPECT_EQ(openAndRead("a.pdf"), "revision 1");
    server.stop();
    // With no-cache the server would have to be asked first; that it cannot be reached must lead
    // to the cached document, not to an error. c.pdf was never opened before, so its copy comes
    // from the cache alone.
    EXPECT_EQ(openAndRead("a.pdf"), "revision 1");
    EXPECT_EQ(openAndRead("c.pdf"), "revision 1");
}

TEST_F(RevisionTest, WhatCountsAsAskingForRevalidation) {
    struct Case {
        const char* cacheControl;
        bool etag;
        bool lastModified;
        bool asksAgain;
    };
    // The second opening asks again only if the header wants revalidation (no-cache,
    // must-revalidate or max-age=0) and the first answer gave an ETag or a date to ask with.
    for (const Case& c :
         {Case{"no-cache", false, true, true}, Case{"private, must-revalidate", true, false, true},
          Case{"max-age=0", true, true, true},
          Case{"Max-Age=3600", true, false, false},  // still fresh
          Case{"", true, true, false},               // no word on freshness
          Case{"no-cache", false, false, false},     // nothing to ask with
          Case{"public", true, false, false}}) {
        SCOPED_TRACE(c.cacheControl);
        document.cacheControl = c.cacheControl;
        document.withEtag = c.etag;
        document.withLastModified = c.lastModified;
        // Without this the first opening would meet the document and record of the case before,
        // not the headers of this one.
        std::filesystem::remove_all(cacheFolder());
        const std::string first = openAndRead("a.pdf");
        EXPECT_EQ(first, test::readBytes(cacheFolder() / md5HexOfBytes(address())));
        const int before = document.requests;
        // The text must differ from what the first opening read, or old and new could not be told
        // apart. The two no-cache cases share one text, so they must not stand next to each other.
        document.revise("revised " + std::string(c.cacheControl));
        const std::string second = openAndRead("a.pdf");
        EXPECT_EQ(document.requests, before + (c.asksAgain ? 1 : 0));
        EXPECT_EQ(second == "revised " + std::string(c.cacheControl), c.asksAgain) << second;
    }
    EXPECT_TRUE(document.sawIfModifiedSince);
}

// A display whose person cancels as soon as bytes arrive.
class CancellingDisplay : public DownloadDisplay {
public:
    class View : public DownloadView {
    public:
        explicit View(CancellingDisplay& display) : m_display(display) {}
        void progress(long long received, long long) override {
            // A report of 0 bytes does not cancel, so the download is stopped in the middle.
            // progress() returns nothing; the download learns of the wish by asking cancelled().
            m_cancelled = received > 0;
            m_display.lastReceived = received;
        }
        bool cancelled() const override { return m_cancelled; }

    private:
        CancellingDisplay& m_display;
        bool m_cancelled = false;
    };
    std::unique_ptr<DownloadView> begin(const std::string& name) override {
        names.push_back(name);
        return std::make_unique<View>(*this);
    }
    std::vector<std::string> names;
    std::atomic<long long> lastReceived{0};
};

TEST_F(OpenFileTest, ACancelledDownloadAnswersClearlyAndLeavesNothing) {
    test::TestServer server;
    server.routes().Get("/big.pdf", [](const httplib::Request&, httplib::Response& res) {
        // 1025 pieces of 64 KiB with 5 ms before each take over five seconds, so the cancellation
        // comes long before the end.
        res.set_chunked_content_provider(
            "application/pdf", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset > (64u << 20)) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(5ms);
                return sink.write(std::string(65536, 'x').data(), 65536);
            });
    });
    server.start();
    CancellingDisplay display;
    api = std::make_unique<PageApi>(PageParts{ItemStore(cacheDir.path() / "res" / "local"),
                                              FileCache(cacheDir.path() / "local" / "files"),
                                              DeviceIdentity(std::vector<DeviceQuery>{}), recorder,
                                              nullptr, nullptr, &display});
    const Json reply = open(server.url("/big.pdf"), "总装图.pdf");
    EXPECT_EQ(reply["errcode"], 1);
    EXPECT_EQ(reply["errmsg"], kDownloadCancelled);
    EXPECT_EQ(display.names, std::vector<std::string>{"总装图.pdf"});
    EXPECT_GT(display.lastReceived, 0);
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
    EXPECT_TRUE(recorder.opened().empty());
}

// A file system of 24 MiB of its own (tmpfs), for the disk-full cases; needs the right to mount.
class SmallDisk : public ::testing::Test {
protected:
    // The api and its folders are made after the mount, so that items and cache lie on the small
    // disk and not beneath it.
    void SetUp() override {
        if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=24m") != 0) {
            GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
        }
        mounted = true;
        // A 20 MiB document and the 8 MiB of the third limit together exceed the 24 MiB disk,
        // though the document alone would not; 4 MiB fits with room left.
        api = std::make_unique<PageApi>(
            PageParts{ItemStore(dir / "res" / "local"),
                      FileCache(dir / "local" / "files", DownloadLimits{10s, 2s, 8ull << 20}),
                      DeviceIdentity(std::vector<DeviceQuery>{}), recorder});
        // Makes a sender of size bytes in pieces of at most 64 KiB. size is captured by value
        // because the sender runs after the call that made it has returned.
        const auto body = [](std::size_t size) {
            return [size](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= size) {
                    sink.done();
                    return true;
                }
                const std::size_t n = std::min<std::size_t>(65536, size - offset);
                return sink.write(std::string(n, 'd').data(), n);
            };
        };
        // set_content announces the length, so the lack of space can be seen before the body
        // arrives; the chunked route below shows it only while bytes come in.
        server.routes().Get("/announced", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(20u << 20, 'a'), "application/pdf");
        });
        server.routes().Get(
            "/unannounced", [body](const httplib::Request&, httplib::Response& res) {
                res.set_chunked_content_provider("application/pdf", body(20u << 20));
            });
        server.routes().Get("/small", [body](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/pdf", body(4u << 20));
        });
        server.start();
    }
    // Runs after a skipped SetUp() too, hence the mounted flag. The api goes before the file
    // system it uses, and MNT_DETACH detaches at once even if a file there is still open.
    void TearDown() override {
        api.reset();
        if (mounted) {
            ::umount2(dir.path().c_str(), MNT_DETACH);
        }
    }
    Json call(const std::string& operation, const Json& request) {
        const std::string text = toJsonText(request);
        return parseJsonOrNull(*api->dispatch(operation, text));
    }
    // Sorted because directory order is unspecified. The iterator throws if the folder is missing,
    // so an empty list means a folder that exists and holds nothing.
    std::vector<std::string> cacheEntries() const {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(dir / "local" / "files")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
    bool mounted = false;
    test::RecordingOpener recorder;
    std::unique_ptr<PageApi> api;
    test::TestServer server;
};

TEST_F(SmallDisk, ADownloadNeverFillsTheDiskAndTheItemsStayWritable) {
    ASSERT_EQ(call("setItem", {{"key", "工单"}, {"val", "A-17"}})["errcode"], 0);
    const std::string fill = std::string(1u << 20, 'f');

    const Json refused =
        call("openFile", {{"localfile", server.url("/announced")}, {"docname", "a.pdf"}});
    EXPECT_EQ(refused["errcode"], 1);
    EXPECT_EQ(refused.value("errmsg", "").rfind("磁盘空间不足，无法下载", 0), 0u) << refused;
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});

    const Json stopped =
        call("openFile", {{"localfile", server.url("/unannounced")}, {"docname", "b.pdf"}});
    EXPECT_EQ(stopped["errcode"], 1);
    EXPECT_EQ(stopped.value("errmsg", "").rfind("磁盘空间不足，下载已停止", 0), 0u) << stopped;
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});

    // The items are there and can still be written; a document that fits still opens.
    EXPECT_EQ(call("getItem", {{"key", "工单"}})["content"], "A-17\r\n");
    // Writing 1 MiB needs real room, so it would fail if the two downloads had left the disk full.
    EXPECT_EQ(call("setItem", {{"key", "图纸"}, {"val", fill}})["errcode"], 0);
    const Json small =
        call("openFile", {{"localfile", server.url("/small")}, {"docname", "c.pdf"}});
    EXPECT_EQ(small["errcode"], 0) << small;
    // One opening in all: neither of the two failed downloads reached the opener.
    EXPECT_TRUE(recorder.opened().size() == 1);
}

}  // namespace
}  // namespace kavrin

#endif
