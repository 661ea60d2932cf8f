// A fixture for openFile: the file cache in a fresh folder, a recorder in place of the desktop's
// opener, and short download limits; everything is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/api/hxapi.h"
#include "core/files/file_cache.h"
#include "core/files/shell_open.h"
#include "core/files/utf8_path.h"
#include "core/store/atomic_file.h"
#include "core/text/json_text.h"
#include "support/temp_dir.h"

namespace kavrin::test {

// Records what would have been opened.
class RecordingOpener : public ShellOpener {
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

class OpenFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        setFileCacheFolder(cacheDir.path() / "local" / "files");
        setShellOpener(&recorder);
        setDownloadLimits({std::chrono::seconds(10), std::chrono::milliseconds(500)});
    }
    void TearDown() override {
        setShellOpener(nullptr);
        setFileCacheFolder({});
        setDownloadLimits({});
    }

    static Json open(const std::string& localfile, const std::string& docname) {
        return parseJsonOrNull(
            THXApi::openFile(toJsonText(Json{{"localfile", localfile}, {"docname", docname}})));
    }

    std::filesystem::path cacheFolder() const { return FileCache::forProgram().folder(); }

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
};

}  // namespace kavrin::test
