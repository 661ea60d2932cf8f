// The page API of the engine tests: one bridge for the whole test program, registered as the
// engine host the first time a test asks for it. Like the program's, it lives until the process
// ends; its item store and file cache are in a folder of the test program's own.
#pragma once

#include <mutex>
#include <vector>

#include "browser/bridge/bridge.h"
#include "support/page_api_in_folder.h"
#include "support/temp_dir.h"

namespace kavrin::test {

// Records what openFile would have handed to the desktop.
class OpenedFiles : public ShellOpener {
public:
    void open(const std::filesystem::path& file) override {
        std::lock_guard lock(m_mutex);
        m_opened.push_back(file);
    }
    std::vector<std::filesystem::path> opened() const {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_opened;
};

inline OpenedFiles& testOpenedFiles() {
    static OpenedFiles opened;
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
