// A fixture for openFile: a page API of its own with the file cache in a fresh folder, a
// recorder in place of the desktop's opener, and short download limits.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/api/page_api.h"
#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "core/text/json_text.h"
#include "support/recording_opener.h"
#include "support/temp_dir.h"

namespace kavrin::test {

class OpenFileTest : public ::testing::Test {
protected:
    OpenFileTest() { useLimits({std::chrono::seconds(10), std::chrono::milliseconds(500)}); }

    // Builds the page API anew with other download limits (the same folders and opener).
    void useLimits(const DownloadLimits& limits) {
        api = std::make_unique<PageApi>(
            PageParts{ItemStore(cacheDir.path() / "res" / "local"),
                      FileCache(cacheDir.path() / "local" / "files", limits),
                      DeviceIdentity(std::vector<DeviceQuery>{}), recorder});
    }

    Json open(const std::string& localfile, const std::string& docname) const {
        return parseJsonOrNull(
            api->openFile(toJsonText(Json{{"localfile", localfile}, {"docname", docname}})));
    }

    std::filesystem::path cacheFolder() const { return api->cache().folder(); }

    // Every file and folder below the cache folder, relative to it.
    std::vector<std::string> cacheEntries() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(cacheFolder(), error)) {
            names.push_back(pathToUtf8(std::filesystem::relative(entry.path(), cacheFolder())));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir cacheDir;
    RecordingOpener recorder;
    std::unique_ptr<PageApi> api;
};

}  // namespace kavrin::test
