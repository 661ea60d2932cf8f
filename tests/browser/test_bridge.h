// The browser side of one engine test: a fresh BrowserApp whose item store and file cache are in
// a folder of the test's own, and whose openFile hands nothing to the desktop. Every window
// the test leaves goes before the app.
#pragma once

#include <gtest/gtest.h>

#include "browser/app/browser_app.h"
#include "browser/bridge/bridge.h"
#include "browser/windows/browser_window.h"
#include "support/page_api_in_folder.h"
#include "support/recording_opener.h"
#include "support/temp_dir.h"
#include "wait.h"

namespace kavrin::test {

class AppTest : public ::testing::Test {
protected:
    ~AppTest() override { deleteWindows<BrowserWindow>(); }

    // The test's own browser side, for const member functions of a test too.
    BrowserApp& browser() const { return m_app; }
    Bridge& bridge() const { return m_app.bridge(); }
    PageApi& api() const { return m_app.api(); }
    WindowRegistry& windows() const { return m_app.windows(); }
    RecordingOpener& openedFiles() const { return m_opened; }
    // The folder of the page API's item store ("res/local") and file cache ("local/files").
    const std::filesystem::path& folder() const { return m_folder.path(); }

private:
    TempDir m_folder;
    mutable RecordingOpener m_opened;
    mutable BrowserApp m_app{partsIn(m_folder.path(), defaultDeviceQueries(), m_opened), {}};
};

}  // namespace kavrin::test
