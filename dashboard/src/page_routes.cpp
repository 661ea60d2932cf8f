#include "dashboard/src/page_routes.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "dashboard/src/web_files.h"

namespace kavrin::dashboard {
namespace {

constexpr const char* kPageRoot = "/kavrin/";

std::string contentTypeOf(std::string_view name) {
    struct Kind {
        std::string_view extension;
        const char* contentType;
    };
    static constexpr Kind kinds[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".json", "application/json; charset=utf-8"},
    };
    for (const Kind& kind : kinds) {
        if (name.ends_with(kind.extension)) {
            return kind.contentType;
        }
    }
    return "application/octet-stream";
}

const WebFile* findWebFile(std::string_view name) {
    for (const WebFile& file : webFiles()) {
        if (file.name == name) {
            return &file;
        }
    }
    return nullptr;
}

void servePageFile(const httplib::Request& request, httplib::Response& response) {
    std::string name = request.matches[1];
    if (name.empty()) {
        name = "index.html";
    }
    const WebFile* file = findWebFile(name);
    if (file == nullptr) {
        response.status = 404;
        return;
    }
    // The page is under development as often as it is used: never let a browser keep a copy.
    response.set_header("Cache-Control", "no-cache");
    response.set_content(file->bytes.data(), file->bytes.size(), contentTypeOf(name).c_str());
}

// The query as a JSON object; a name given more than once maps to the array of its values.
void echoQuery(const httplib::Request& request, httplib::Response& response) {
    nlohmann::ordered_json query = nlohmann::ordered_json::object();
    for (const auto& [name, value] : request.params) {
        auto found = query.find(name);
        if (found == query.end()) {
            query[name] = value;
        } else {
            if (!found->is_array()) {
                *found = nlohmann::ordered_json::array({*found});
            }
            found->push_back(value);
        }
    }
    // Bytes that are not UTF-8 (e.g. %FF) are shown as U+FFFD instead of failing the request.
    response.set_content(query.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

}  // namespace

void registerPageRoutes(httplib::Server& server) {
    auto toPageRoot = [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(kPageRoot, 302);
    };
    server.Get("/", toPageRoot);
    server.Get("/kavrin", toPageRoot);
    server.Get(R"(/kavrin/(.*))", servePageFile);
    server.Get("/echo", echoQuery);
}

}  // namespace kavrin::dashboard
