// Helpers of the installer tests: archives built on the spot, waiting for a file, listing a
// folder.
#pragma once

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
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
    zip_t* zip = zip_open(pathToUtf8(file).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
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

// The real payload of this build.
inline std::filesystem::path realPayload() {
    return KAVRIN_PAYLOAD;
}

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
        std::string path = pathToUtf8(std::filesystem::relative(item.path(), folder));
        std::replace(path.begin(), path.end(), '\\', '/');
        paths.push_back(std::move(path));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The entry names of a zip archive, in order.
inline std::vector<std::string> entryNames(const std::filesystem::path& archive) {
    int code = 0;
    zip_t* zip = zip_open(pathToUtf8(archive).c_str(), ZIP_RDONLY, &code);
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
