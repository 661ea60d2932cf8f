// The dashboard page files (dashboard/web), carried inside the server program. The table is
// generated at build time by embed_web.cmake.
#pragma once

#include <span>
#include <string_view>

namespace kavrin::dashboard {

struct WebFile {
    std::string_view name;   // file name, e.g. "index.html"
    std::string_view bytes;  // the file's content
};

std::span<const WebFile> webFiles();

}  // namespace kavrin::dashboard
