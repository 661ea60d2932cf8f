// The dashboard server's origin (scheme, host, port): the only origin whose pages may use the
// page API, and the only host whose certificate errors are accepted. It is taken from the
// main window's start address and replaced when the settings dialog loads a new address.
#pragma once

#include <optional>
#include <string>

namespace kavrin {

struct Origin {
    std::string scheme;  // lower case
    std::string host;    // lower case, without brackets for IPv6
    int port = 0;        // the scheme's default port when the address names none

    // The origin of an absolute http or https address; nothing for anything else.
    static std::optional<Origin> fromUrl(const std::string& url);
    bool operator==(const Origin&) const = default;
    std::string toString() const;
};

// Thread-safe: set on the window thread, read by the bridge dispatcher and the downloader.
void setDashboardOrigin(const std::optional<Origin>& origin);
std::optional<Origin> dashboardOrigin();

// True when `host` (any letter case) is the dashboard server's host.
bool isDashboardHost(const std::string& host);

}  // namespace kavrin
