// The updater's HTTP GET: request headers of its choice (conditional and range requests), the
// status and the validators of the answer, and the body handed on as it arrives.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/files/http_download.h"
#include "core/origin/dashboard_origin.h"

namespace kavrin::update {

struct HttpAnswer {
    long status = 0;
    std::string etag;
    std::string lastModified;
    std::string contentRange;
};

// Receives the body in pieces with the answer it belongs to; returns false to end the transfer.
using BodySink = std::function<bool(const HttpAnswer& answer, const char* data, std::size_t size)>;

// GETs `url` with the extra `headers` ("Name: value"), without following redirects and without
// a proxy. The body of a 2xx answer goes to `sink`; other bodies are dropped. Certificates are
// verified except for the host of `dashboard`, as for the program's downloads. Throws
// UpdateError when the transfer fails, or when `sink` ended it.
HttpAnswer httpGet(const std::string& url, const std::vector<std::string>& headers,
                   const BodySink& sink, const DownloadLimits& limits,
                   const std::optional<Origin>& dashboard);

}  // namespace kavrin::update
