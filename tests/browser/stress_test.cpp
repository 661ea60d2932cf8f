// Stress: bursts of page API calls from one and several windows, many script windows closed
// together, several processes writing one item while a page reads it, and downloads whose
// connection drops at random points. Built with KAVRIN_STRESS_FULL (bench/stress) the counts
// are those of the long run.
#include <QProcess>
#include <QProcessEnvironment>
#include <random>

#include "bridge_fixture.h"
#include "child_role.h"
#include "core/api/page_api.h"
#include "core/files/file_cache.h"
#include "core/store/item_store.h"
#include "core/system/system_info.h"
#include "core/text/json_text.h"
#include "core/text/result.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

using test::waitFor;

constexpr int kBurstCalls = 10000;
constexpr int kScriptWindows = 50;
// Writer numbers run from 0 to 3. The page's pattern accepts one digit after the w, and the first
// two characters identify the writer, so this count can't go above 10 without changing both.
constexpr int kWriters = 4;
constexpr int kWritesEach = 1000;
// The benchmark build runs the longer counts.
#ifdef KAVRIN_STRESS_FULL
constexpr int kCallsPerWindow = 10000;
constexpr int kDownloads = 2000;
#else
constexpr int kCallsPerWindow = 2000;
constexpr int kDownloads = 300;
#endif
constexpr int kBurstWindows = 3;

// Starts `calls` forwarded calls at once; each request carries its number.
QString burstScript(int calls) {
    // The number comes back as _data.n in the reply, which is what the order check reads. The
    // closing 1 gives the script a plain value of its own instead of the last call's result.
    return QStringLiteral("for(var i=0;i<%1;i++){hxapi.existItem(JSON.stringify({key:'k',n:i}));}1")
        .arg(calls);
}

// Whether the page got exactly replies 0..calls-1, once each and in order.
const QString kInOrder =
    QStringLiteral("window.replies.every(function(r,i){return r._data.n===i&&r.errcode===0;})");

class Stress : public test::BridgeFixture {};

TEST_F(Stress, BurstFromOnePageAnswersEveryCallOnceInOrder) {
    auto* form = open(dashboard.url("/kavrin/"));
    eval(form, burstScript(kBurstCalls));
    ASSERT_TRUE(waitFor([&] { return replyCount(form) >= kBurstCalls; }, 300000));
    // The wait above ends as soon as the count is reached, so a surplus reply could still be on
    // its way. This pause lets it arrive, and the exact comparison then fails on 10001 replies.
    test::spin(300);
    EXPECT_EQ(replyCount(form), kBurstCalls);
    // The script is true for an empty list as well, so it proves something only together with the
    // count above.
    EXPECT_TRUE(eval(form, kInOrder).toBool());
}

TEST_F(Stress, BurstsFromThreeWindowsAtOnceStayInOrderPerWindow) {
    std::vector<BrowserWindow*> forms;
    for (int w = 0; w < kBurstWindows; ++w) {
        forms.push_back(open(dashboard.url("/kavrin/")));
    }
    // All three scripts start before any of them is waited for.
    int started = 0;
    for (BrowserWindow* form : forms) {
        // runJavaScript returns at once and reports through the callback, which the event loop
        // delivers on this thread; a plain int is therefore enough for the count.
        form->page()->runJavaScript(burstScript(kCallsPerWindow),
                                    [&started](const QVariant&) { ++started; });
    }
    ASSERT_TRUE(waitFor([&] { return started == kBurstWindows; }, 300000));
    ASSERT_TRUE(waitFor(
        [&] {
            return std::all_of(forms.begin(), forms.end(),
                               [](BrowserWindow* f) { return replyCount(f) >= kCallsPerWindow; });
        },
        300000));
    test::spin(300);
    // Numbering starts again at 0 in each window, so a reply delivered to the wrong window upsets
    // either the count or the sequence of the window that got it.
    for (BrowserWindow* form : forms) {
        EXPECT_EQ(replyCount(form), kCallsPerWindow);
        EXPECT_TRUE(eval(form, kInOrder).toBool());
    }
}

TEST_F(Stress, ScriptWindowsAllCloseWithTheCloseAllSequence) {
    auto* dash = open(dashboard.url("/kavrin/"));
    windows().setMainWindow(dash);
    // Each window needs a name of its own, w0 to w49, because window.open with a name already in
    // use would reuse that window and the count would stay short.
    eval(dash, QStringLiteral("for(var i=0;i<%1;i++){window.open('/frame','w'+i,"
                              "'left='+(i*7)+',top='+(i*5)+',width=200,height=150');}1")
                   .arg(kScriptWindows));
    // The dashboard is registered too, so 50 script windows make a count of 51.
    ASSERT_TRUE(waitFor([&] { return windows().count() == kScriptWindows + 1; }, 60000))
        << windows().count();
    // The pointer turns null when the dashboard is deleted, so the wait below can ask about it
    // without touching a deleted object.
    QPointer<BrowserWindow> guard(dash);
    windows().closeAll();
    // An empty registry alone is not enough: a window may have left it and still exist as a
    // widget. The wait therefore also needs the dashboard deleted and no BrowserWindow among the
    // top-level widgets.
    EXPECT_TRUE(waitFor(
        [&] {
            const QWidgetList widgets = QApplication::topLevelWidgets();
            return guard.isNull() && windows().count() == 0 &&
                   std::none_of(widgets.begin(), widgets.end(), [](QWidget* w) {
                       return qobject_cast<BrowserWindow*>(w) != nullptr;
                   });
        },
        120000));
    for (const auto& form : windows().all()) {
        ADD_FAILURE() << "left open: " << (form ? form->url().toStdString() : "gone");
    }
}

// A value a reader can check for completeness.
std::string writerValue(int writer, int n) {
    // Writer 2 at n = 17 gives "w2-17-", 4000 times x, then "-end". The head tells whose value it
    // is, and the fixed length and the tail expose a value that was cut short or mixed with
    // another.
    return "w" + std::to_string(writer) + "-" + std::to_string(n) + "-" + std::string(4000, 'x') +
           "-end";
}

}  // namespace

// The child side of ConcurrentWritersAndAReadingPage: this program started again with the
// item's key, its writer number and the folder of the test's page API in the environment.
std::optional<int> test::runStoreWriterRole() {
    const QByteArray key = qgetenv("KAVRIN_STRESS_KEY");
    const QByteArray writer = qgetenv("KAVRIN_STRESS_WRITER");
    const QByteArray folder = qgetenv("KAVRIN_STRESS_FOLDER");
    // All three variables are needed. With one of them empty the function gives nothing, and
    // runChildRole goes on to the next role.
    if (key.isEmpty() || writer.isEmpty() || folder.isEmpty()) {
        return std::nullopt;
    }
    // Each child builds a page API of its own over the same folder, so the writers and the page's
    // process meet only in the stored files.
    PageApi api(test::partsIn(folder.toStdString()));
    for (int n = 0; n < kWritesEach; ++n) {
        const Json reply = parseJsonOrNull(api.setItem(
            toJsonText(Json{{"key", key.toStdString()}, {"val", writerValue(writer.toInt(), n)}})));
        // The default of -1 makes a reply without an errcode count as a failure. The message goes
        // to the error stream, which the parent merges into the output it shows when the exit code
        // is not 0.
        if (reply.value("errcode", -1) != 0) {
            std::cerr << "write " << n << " failed: " << toJsonText(reply) << "\n";
            return 1;
        }
    }
    return 0;
}

namespace {

TEST_F(Stress, ConcurrentWritersAndAReadingPage) {
    const std::string key = "stress-" + newGuidText();
    // The item is written before the page starts reading, so a read that finds no item is an error
    // from the first one on.
    const Json first =
        parseJsonOrNull(api().setItem(toJsonText(Json{{"key", key}, {"val", writerValue(0, 0)}})));
    ASSERT_EQ(first.value("errcode", -1), 0);
    auto* form = open(dashboard.url("/kavrin/"));
    // The pattern wants a line break after "-end" that writerValue does not add: the content read
    // back ends with one. Only the first five bad replies are kept, each cut to 200 characters, so
    // that a broken run still gives a readable message.
    eval(form, QStringLiteral(
                   "window.reads=0;window.bad=[];window.seen={};"
                   "window.readMany=function(n,key){var ok=/^w[0-9]-[0-9]+-x{4000}-end\\r\\n$/;"
                   "for(var i=0;i<n;i++){var r=JSON.parse(hxapi.getItemSync("
                   "JSON.stringify({key:key})));reads++;"
                   "if(r.errcode!==0||!ok.test(r.content)){if(bad.length<5)bad.push("
                   "JSON.stringify(r).slice(0,200));}else{seen[r.content.slice(0,2)]=1;}}"
                   "return reads;};1"));

    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVRIN_STRESS_KEY", QString::fromStdString(key));
        env.insert("KAVRIN_STRESS_WRITER", QString::number(w));
        env.insert("KAVRIN_STRESS_FOLDER", QString::fromStdString(folder().string()));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QCoreApplication::applicationFilePath(), QStringList());
        ASSERT_TRUE(process->waitForStarted());
        writers.push_back(std::move(process));
    }
    auto running = [&] {
        return std::any_of(writers.begin(), writers.end(),
                           [](const auto& p) { return p->state() != QProcess::NotRunning; });
    };
    // Reading in chunks of 100 brings control back here between them, to look at the writers and
    // the deadline.
    const QString readChunk =
        QStringLiteral("readMany(100,%1)").arg(literal(QString::fromStdString(key)));
    QDeadlineTimer deadline(120000);
    while (running() && !deadline.hasExpired()) {
        eval(form, readChunk);
    }
    for (const auto& p : writers) {
        // The state is asked first because waitForFinished returns false for a process that has
        // already ended.
        ASSERT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(30000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().right(2000).toStdString();
    }
    const int reads = eval(form, "window.reads").toInt();
    // Without at least one read, the empty list of bad replies checked next would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(eval(form, "window.bad.join('\\n')").toString(), QString());
    std::cout << kWriters * kWritesEach << " writes by " << kWriters << " processes, " << reads
              << " reads by the page, writers seen: "
              << eval(form, "Object.keys(window.seen).sort().join(',')").toString().toStdString()
              << "\n";
    const auto last = api().store().read(key);
    ASSERT_TRUE(last.has_value());
    // The ending is six characters long. The size is tested first, since size() - 6 would wrap
    // around on a shorter value and substr would throw.
    EXPECT_TRUE(last->size() > 6 && last->substr(last->size() - 6) == "-end\r\n");
    EXPECT_FALSE(api().store().remove(key));
}

// Downloads whose connection the server drops at a random point: a cached file is always a
// whole document, and nothing of a failed download stays in the cache.
TEST(StressDownloads, DroppedConnectionsLeaveNoPartialFile) {
    std::string body(96 * 1024, '\0');
    // The fixed seed gives the same body and the same cuts in each run, so a failing URL can be
    // tried again. Adding a draw before or between these loops changes all later values.
    std::mt19937 random(12345);
    for (char& c : body) {
        c = static_cast<char>(random() & 0xFF);
    }
    std::vector<int> cuts(kDownloads);  // bytes sent before the drop; -1: the whole body
    for (int& cut : cuts) {
        // About a quarter of the downloads are whole. The others stop after 0 to 98303 bytes, so a
        // cut is always at least one byte short of the 98304-byte body.
        cut = random() % 4 == 0 ? -1 : static_cast<int>(random() % body.size());
    }
    test::TestServer server;
    server.routes().Get(
        R"(/doc/(\d+)/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
            const int cut = cuts.at(std::stoi(req.matches[1].str()));
            const bool chunked = req.matches[2].str() == "chunked";
            // The server calls this repeatedly with a growing offset, after the handler has
            // returned; cut is therefore copied, while body lives outside the handler. With cut =
            // 10000 it sends 7000 bytes, then 3000, then returns false at offset 10000.
            auto provider = [&body, cut](std::size_t offset, httplib::DataSink& sink) {
                const std::size_t end = cut < 0 ? body.size() : static_cast<std::size_t>(cut);
                if (offset >= end) {
                    if (cut < 0) {
                        sink.done();
                        return true;
                    }
                    return false;  // drops the connection
                }
                const std::size_t n = std::min<std::size_t>(end - offset, 7000);
                return sink.write(body.data() + offset, n);
            };
            if (chunked) {
                res.set_chunked_content_provider("application/octet-stream", provider);
            } else {
                // This form announces the full length even when the body will be cut, so the
                // client can notice missing bytes by counting. In the chunked form only the
                // missing final chunk tells it.
                res.set_content_provider(
                    body.size(), "application/octet-stream",
                    [provider](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        return provider(offset, sink);
                    });
            }
        });
    server.start();
    test::TempDir dir;
    const FileCache cache(dir / "files",
                          DownloadLimits{std::chrono::seconds(10), std::chrono::seconds(10)});
    int complete = 0, dropped = 0;
    for (int i = 0; i < kDownloads; ++i) {
        // Even numbers announce a length and odd ones are chunked. The number also selects the cut
        // and makes each URL different, so each completed download has a file of its own to count.
        const std::string url =
            server.url("/doc/" + std::to_string(i) + (i % 2 ? "/chunked" : "/length"));
        std::filesystem::path path;
        bool ok = false;
        try {
            ok = cache.downloadFile(url, path, std::nullopt);
        } catch (const OperationError& e) {
            // A drop may show as a false result or as this exception; both leave ok false. The
            // rfind from position 0 tests that the message starts with the prefix.
            EXPECT_EQ(std::string(e.what()).rfind(kNetworkFailurePrefix, 0), 0u) << e.what();
        }
        if (ok) {
            ++complete;
            EXPECT_EQ(cuts[i], -1) << url;
            EXPECT_TRUE(test::readBytes(path) == body) << url;
        } else {
            ++dropped;
            EXPECT_NE(cuts[i], -1) << url;
            EXPECT_FALSE(std::filesystem::exists(cache.pathOf(url))) << url;
        }
    }
    // Only whole documents are left, one per completed download.
    int files = 0;
    // Going through the folder also finds leftovers under other names, which the check of
    // pathOf(url) above cannot see.
    for (const auto& entry : std::filesystem::directory_iterator(cache.folder())) {
        ++files;
        EXPECT_TRUE(test::readBytes(entry.path()) == body) << entry.path();
    }
    EXPECT_EQ(files, complete);
    std::cout << kDownloads << " downloads: " << complete << " complete, " << dropped
              << " dropped\n";
}

}  // namespace
}  // namespace kavrin
