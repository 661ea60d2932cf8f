// openFile through real dashboard pages, against real local document servers.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "bridge_fixture.h"
#include "browser/bridge/mime_type_judge.h"
#include "core/system/utf8_path.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

// A name or the content alone can mark a file as executable: x.al holds harmless text, while the
// two files called noname are told by their first bytes.
TEST(MimeTypeJudge, TheSystemsExecutableTypesAndDocumentsThatStillOpen) {
    struct Case {
        const char* name;
        // Heads with zero bytes are given an explicit length, as a plain literal would end at the
        // first zero. Some literals are split because a hex escape takes in every hex digit after
        // it: "\x7F" followed directly by "ELF" would swallow the E.
        std::string head;
        bool executable;
    };
    const Case cases[] = {
        {"tool.perl", "print 1;", true},  // types the program's own list does not name
        {"x.al", "plain", true},
        {"lib.so.1", "plain", true},
        {"a.kdelnk", "plain", true},
        {"noname",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                     16),
         true},
        {"noname", "#!/bin/bash\necho\n", true},
        {"图纸.pdf", "%PDF-1.7\n", false},
        {"工艺.docx", std::string("PK\x03\x04\x14\0\x06\0", 8), false},
        {"表.xlsx", std::string("PK\x03\x04\x14\0\x06\0", 8), false},
        {"旧.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), false},
        {"part.sldprt", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), false},
        {"plan.dwg", "AC1032", false},
        {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), false},
        {"clip.mp4",
         std::string("\0\0\0\x20"
                     "ftypisom",
                     12),
         false},
        {"steps.txt", "1. 打开阀门\n", false},
        {"说明", "纯文本", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemMimeTypes().isExecutable(c.name, c.head), c.executable) << c.name;
    }
}

class OpenFile : public test::BridgeFixture {
protected:
    // Calls openFile through `invoke` and waits for its envelope (the rejection's fields when it
    // fails).
    QJsonObject openFile(BrowserWindow* form, const std::string& localfile,
                         const std::string& docname, int timeoutMs = 30000) {
        // The variable is cleared first and set by both outcomes, so a refusal ends the wait as
        // well as a success. The closing 1 gives eval a plain value to return instead of a
        // promise.
        eval(form, QStringLiteral("window.opened=null;hxapi.invoke('openFile',{localfile:%1,"
                                  "docname:%2}).then(function(r){opened=r;},function(e){"
                                  "opened={errcode:e.errcode,errmsg:e.errmsg};});1")
                       .arg(literal(QString::fromStdString(localfile)),
                            literal(QString::fromStdString(docname))));
        EXPECT_TRUE(
            test::waitFor([&] { return eval(form, "window.opened!==null").toBool(); }, timeoutMs));
        // After a timeout this is an empty object. Callers that expect success therefore read
        // errcode with toInt(-1), since a missing field would otherwise pass for 0.
        return eval(form, "window.opened").toJsonObject();
    }
    std::size_t openedCount() const { return openedFiles().opened().size(); }

    test::TempDir dir;
};

// The same local file is opened twice with a new content and document name. The judgement goes by
// the document name, tool.perl, and not by the harmless local name doc.
TEST_F(OpenFile, LocalFilesAreJudgedByTheSystemsTypesToo) {
    auto* form = open(dashboard.url("/kavrin/"));
    test::writeBytes(dir / "doc", "print 1;\n");
    const std::size_t before = openedCount();
    const QJsonObject refused = openFile(form, pathToUtf8(dir / "doc"), "tool.perl");
    EXPECT_EQ(refused["errcode"].toInt(), 1);
    EXPECT_TRUE(refused["errmsg"].toString().contains(QStringLiteral("tool.perl")));
    // A refused document must not get as far as being opened, whatever the reply says.
    EXPECT_EQ(openedCount(), before);

    test::writeBytes(dir / "doc", "%PDF-1.7\n");
    const QJsonObject opened = openFile(form, pathToUtf8(dir / "doc"), "图纸.pdf");
    EXPECT_EQ(opened["errcode"].toInt(-1), 0);
    ASSERT_EQ(openedCount(), before + 1);
    // The opened file is not the local one itself but lies in a folder named after it, under the
    // document name: doc becomes doc_folder/图纸.pdf.
    EXPECT_EQ(openedFiles().opened().back(), dir / "doc_folder" / pathFromUtf8("图纸.pdf"));
}

// A document server of the test's own: documents by path, a document the test revises (served
// with "Cache-Control: no-cache" and an ETag) and one that comes slowly and waits for release.
class DocumentServer {
public:
    // The handlers run on the server's threads, so they share the revision and the release flag
    // under the mutex and count requests atomically. The routes are in place before the server
    // starts.
    DocumentServer() {
        server.routes().Get(R"(/named/(.+))",
                            [this](const httplib::Request& req, httplib::Response& res) {
                                ++requests;
                                // The content repeats the requested path, so a test can tell which
                                // address a file came from.
                                res.set_content("content of " + req.path, "application/pdf");
                            });
        server.routes().Get(
            "/revised.pdf", [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(mutex);
                ++requests;
                // The tag follows the revision. A copy fetched at revision 1 is confirmed with 304
                // and no body until revise() makes it 2; after that the tags differ and the full
                // new text is sent.
                const std::string etag = "\"" + std::to_string(revision) + "\"";
                res.set_header("Cache-Control", "no-cache");
                res.set_header("ETag", etag);
                if (req.get_header_value("If-None-Match") == etag) {
                    res.status = 304;
                    return;
                }
                res.set_content("revision " + std::to_string(revision), "application/pdf");
            });
        // Changes with the revision too but sends no caching headers, so an old text shows that
        // the cached copy was used.
        server.routes().Get("/plain.pdf", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++requests;
            res.set_content("plain " + std::to_string(revision), "application/pdf");
        });
        server.routes().Get("/slow.pdf", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            // Two bytes, one per call. The first goes out at once, and the second waits for
            // release(), which keeps the download under way for as long as a test needs.
            res.set_content_provider(
                2, "application/pdf",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 1) {
                        std::unique_lock lock(mutex);
                        // The flag is checked with the wait, so a release that came earlier is not
                        // missed. The limit of 60 seconds keeps the thread from waiting forever.
                        released.wait_for(lock, std::chrono::seconds(60), [&] { return open; });
                    }
                    return sink.write("x", 1);
                });
        });
        server.start();
    }
    // Frees a handler that still waits when a test ends early, before the server member is
    // destroyed.
    ~DocumentServer() { release(); }
    void release() {
        {
            // Set under the mutex, or a handler between checking the flag and going to sleep could
            // miss the notification.
            std::lock_guard lock(mutex);
            open = true;
        }
        released.notify_all();
    }
    void revise() {
        std::lock_guard lock(mutex);
        ++revision;
    }

    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int revision = 1;
    std::atomic<int> requests{0};
    // Declared last and so destroyed first, while the mutex, the condition and the counters that
    // its handlers use still exist.
    test::TestServer server;
};

class OpenDocuments : public OpenFile {
protected:
    // Reads the file opened last. There must be one, so the tests check the reply first.
    std::string openedContent() const { return test::readBytes(openedFiles().opened().back()); }
    DocumentServer documents;
};

// If both addresses led to one cached file, the second opening would show the content of the
// first.
TEST_F(OpenDocuments, ChineseAddressesThatDifferInOneCharacterOpenTheirOwnContent) {
    auto* form = open(dashboard.url("/kavrin/"));
    for (const std::string name : {"图纸甲.pdf", "图纸乙.pdf", "图纸甲.pdf"}) {
        const QJsonObject reply =
            openFile(form, documents.server.url("/named/" + name), "图纸.pdf");
        ASSERT_EQ(reply["errcode"].toInt(-1), 0) << name;
        EXPECT_EQ(openedContent(), "content of /named/" + name);
    }
    // Three openings but two requests: the third repeats the first address and is served from the
    // cache.
    EXPECT_EQ(documents.requests, 2);
}

// Both documents are cached at revision 1 before the server moves to 2. The one marked no-cache is
// checked with the server and opens as "revision 2"; the other still opens as "plain 1".
TEST_F(OpenDocuments, ARevisedDocumentOpensRevisedAndOfflineTheCachedCopy) {
    auto* form = open(dashboard.url("/kavrin/"));
    const std::string revised = documents.server.url("/revised.pdf");
    const std::string plain = documents.server.url("/plain.pdf");
    ASSERT_EQ(openFile(form, revised, "工艺.pdf")["errcode"].toInt(-1), 0);
    EXPECT_EQ(openedContent(), "revision 1");
    ASSERT_EQ(openFile(form, plain, "说明.pdf")["errcode"].toInt(-1), 0);
    EXPECT_EQ(openedContent(), "plain 1");

    documents.revise();
    ASSERT_EQ(openFile(form, revised, "工艺.pdf")["errcode"].toInt(-1), 0);
    EXPECT_EQ(openedContent(), "revision 2");
    // Without freshness headers the server is not asked again.
    const int asked = documents.requests;
    ASSERT_EQ(openFile(form, plain, "说明.pdf")["errcode"].toInt(-1), 0);
    EXPECT_EQ(openedContent(), "plain 1");
    EXPECT_EQ(documents.requests, asked);

    // With the server gone the check for a newer revision cannot be made, and the last copy
    // fetched has to open instead of an error.
    documents.server.stop();
    ASSERT_EQ(openFile(form, revised, "工艺.pdf")["errcode"].toInt(-1), 0);
    EXPECT_EQ(openedContent(), "revision 2");
}

// Calls in the callback style are answered in order within their window, so one slow call holds up
// those behind it. Calls through invoke and calls of other windows do not wait in that line.
TEST_F(OpenDocuments, ASlowDownloadStallsOnlyTheLaterCallbackStyleCallsOfItsWindow) {
    auto* form = open(dashboard.url("/kavrin/"));
    auto* other = open(dashboard.url("/viewer"));
    // Quoted twice: the inner literal makes the address a JSON string, the outer one makes the
    // whole request a script string.
    const QString request =
        literal(QStringLiteral("{\"localfile\":%1,\"docname\":\"总装.pdf\"}")
                    .arg(literal(QString::fromStdString(documents.server.url("/slow.pdf")))));
    // The download, then a callback-style call and an `invoke` call of the same window.
    eval(form, QStringLiteral("window.digest=null;hxapi.openFile(%1);"
                              "hxapi.existItem('{\"key\":\"\",\"n\":2}');"
                              "hxapi.invoke('MD5','abc').then(function(r){digest=r;});1")
                   .arg(request));
    // The download has to be under way before the other calls are judged, or their answers would
    // say nothing about waiting.
    ASSERT_TRUE(test::waitFor([&] { return documents.requests == 1; }));
    eval(other, "hxapi.existItem('{\"key\":\"\",\"n\":3}');1");
    EXPECT_TRUE(test::waitFor([&] { return replyCount(other) == 1; }, 5000));
    EXPECT_TRUE(test::waitFor(
        [&] {
            return eval(form, "window.digest").toString() == "900150983CD24FB0D6963F7D28E17F72";
        },
        5000));
    // Leaves time for a reply that overtakes the download to show itself.
    test::spin(300);
    EXPECT_EQ(replyCount(form), 0);  // the existItem waits behind the download

    documents.release();
    // Replies are numbered in order of arrival: 0 is the download, 1 the existItem call. That call
    // is recognised by n, which comes back in its data as 2.
    const QJsonObject opened = reply(form, 0, 30000).toObject();
    EXPECT_EQ(opened["errcode"].toInt(-1), 0);
    EXPECT_EQ(opened["_data"].toObject()["docname"].toString(), QStringLiteral("总装.pdf"));
    EXPECT_EQ(reply(form, 1).toObject()["_data"].toObject()["n"].toInt(), 2);
}

// The document stays unfinished until release(), so the second window asks while the first
// download is still running and has to share it.
TEST_F(OpenDocuments, TwoWindowsOpeningOneAddressDownloadItOnce) {
    auto* form = open(dashboard.url("/kavrin/"));
    auto* other = open(dashboard.url("/viewer"));
    const QString call =
        QStringLiteral(
            "window.got=null;hxapi.invoke('openFile',{localfile:%1,"
            "docname:'同一.pdf'}).then(function(r){got=r.errcode;});1")
            .arg(literal(QString::fromStdString(documents.server.url("/slow.pdf"))));
    eval(form, call);
    eval(other, call);
    ASSERT_TRUE(test::waitFor([&] { return documents.requests == 1; }));
    // Gives the second window's call time to arrive; a download of its own would raise the count
    // to 2.
    test::spin(300);
    documents.release();
    for (auto* window : {form, other}) {
        EXPECT_TRUE(test::waitFor(
            [&] {
                // Null also converts to 0, so the second condition is needed to tell a success
                // from a reply that has not come.
                return eval(window, "window.got").toInt() == 0 &&
                       !eval(window, "window.got===null").toBool();
            },
            30000));
    }
    EXPECT_EQ(documents.requests, 1);
}

}  // namespace
}  // namespace kavrin
