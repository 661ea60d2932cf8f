// A browser app that goes: its dispatcher waits for the long call still running and runs
// nothing that was queued behind it; replies not yet delivered go with it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "support/test_server.h"
#include "test_bridge.h"
#include "wait.h"

namespace kavrin {
namespace {

TEST(BrowserAppLifetime, AnAppThatGoesWaitsForItsLongCallAndRunsNothingQueuedBehindIt) {
    test::TempDir folder;
    test::RecordingOpener opened;
    std::atomic<bool> asked{false};
    test::TestServer documents;
    documents.routes().Get("/slow.pdf", [&asked](const httplib::Request&, httplib::Response& res) {
        asked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        res.set_content("%PDF-1.7\n", "application/pdf");
    });
    documents.start();

    auto app = std::make_unique<BrowserApp>(
        test::partsIn(folder.path(), defaultDeviceQueries(), opened), BrowserOptions{});
    BridgeDispatcher& dispatcher = app->bridge().dispatcher();
    BridgeDispatcher::Call download;
    download.name = "openFile";
    download.data =
        toJsonText(Json{{"localfile", documents.url("/slow.pdf")}, {"docname", "a.pdf"}});
    dispatcher.post(download);
    // A callback-style call of the same window waits behind the download.
    BridgeDispatcher::Call write;
    write.name = "setItem";
    write.data = toJsonText(Json{{"key", "behind"}, {"val", "x"}});
    dispatcher.post(write);
    ASSERT_TRUE(test::waitFor([&] { return asked.load(); }));

    app.reset();
    ASSERT_EQ(opened.opened().size(), 1u);  // the download finished before the app went
    EXPECT_FALSE(ItemStore(folder.path() / "res" / "local").exists("behind"));
    test::spin(100);  // the replies that were on their way reach nobody
}

}  // namespace
}  // namespace kavrin
