// Helpers of the installer tests: archives built on the spot, installer files carrying
// resources, environment variables set for one test, waiting for a file.
#pragma once

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "installer_resources.h"
#include "support/files.h"

namespace kavrin::installer::test {

using kavrin::test::readBytes;
using kavrin::test::writeBytes;

struct ZipItem {
    std::string name;  // a name ending in '/' is a folder entry
    std::string content;
    std::optional<time_t> modified;  // even seconds: zip stores two-second steps
    unsigned mode = 0;               // Unix mode bits, 0 for none
};

// Writes a zip archive with the items in order, files deflate-compressed.
inline void writeZip(const std::filesystem::path& file, const std::vector<ZipItem>& items) {
    int code = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        throw std::runtime_error("zip_open failed");
    }
    for (const auto& item : items) {
        zip_int64_t index = -1;
        if (!item.name.empty() && item.name.back() == '/') {
            index = zip_dir_add(zip, item.name.substr(0, item.name.size() - 1).c_str(),
                                ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source =
                zip_source_buffer(zip, item.content.data(), item.content.size(), 0);
            index = zip_file_add(zip, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(source);
            } else {
                zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
            }
        }
        if (index < 0) {
            const std::string error = zip_strerror(zip);
            zip_discard(zip);
            throw std::runtime_error("cannot add " + item.name + ": " + error);
        }
        if (item.modified) {
            zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), *item.modified, 0);
        }
        if (item.mode) {
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (0100000u | item.mode) << 16);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw std::runtime_error("zip_close failed");
    }
}

// An installer file in `folder`: some program bytes with the payload and settings attached.
inline std::filesystem::path makeInstaller(const std::filesystem::path& folder,
                                           const std::filesystem::path& payload,
                                           const std::string& settings = "10.1.2.3\r\n9280\r\n") {
    const auto program = folder / "program.bin";
    const auto settingsFile = folder / "settings.txt";
    writeBytes(program, std::string(4096, '\x7f'));
    writeBytes(settingsFile, settings);
    const auto installer = folder / "hxKavrinInstall";
    attachResources(program, {{"KAVRIN", payload}, {"KAVRINCONFIG", settingsFile}}, installer);
    std::filesystem::remove(program);
    std::filesystem::remove(settingsFile);
    return installer;
}

// The real payload of this build.
inline std::filesystem::path realPayload() {
    return KAVRIN_PAYLOAD;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Waits until `file` exists with content, for at most `limit`.
inline bool waitForFile(const std::filesystem::path& file,
                        std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ignored;
        if (std::filesystem::file_size(file, ignored) > 0 && !ignored) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Every path below `folder`, relative, sorted.
inline std::vector<std::string> treeOf(const std::filesystem::path& folder) {
    std::vector<std::string> paths;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        paths.push_back(std::filesystem::relative(item.path(), folder).generic_string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The entry names of a zip archive, in order.
inline std::vector<std::string> entryNames(const std::filesystem::path& archive) {
    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    std::vector<std::string> names;
    if (!zip) {
        return names;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        names.emplace_back(zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    }
    zip_discard(zip);
    return names;
}

}  // namespace kavrin::installer::test
