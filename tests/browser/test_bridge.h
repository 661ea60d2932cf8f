// The page API of the engine tests: one bridge for the whole test program, registered as the
// engine host the first time a test asks for it. Like the program's, it lives until the process
// ends; its item store and file cache are in a folder of the test program's own.
#pragma once

#include "browser/bridge/bridge.h"
#include "support/page_api_in_folder.h"
#include "support/recording_opener.h"
#include "support/temp_dir.h"

namespace kavrin::test {

// What openFile would have handed to the desktop.
inline RecordingOpener& testOpenedFiles() {
    static RecordingOpener opened;
    return opened;
}

inline Bridge& testBridge() {
    static TempDir folder;
    static Bridge* bridge = [] {
        auto* created =
            new Bridge(partsIn(folder.path(), defaultDeviceQueries(), testOpenedFiles()));
        setEngineHost({created, {}});
        return created;
    }();
    return *bridge;
}

inline PageApi& testPageApi() {
    return testBridge().api();
}

}  // namespace kavrin::test
