// The dashboard server's origin (scheme, host, port): the only origin whose pages may use the
// page API, and the only host whose certificate errors are accepted. It is taken from the
// main window's start address and replaced when the settings dialog loads a new address.
#pragma once

#include <mutex>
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
    // The origin as a page's `location.origin` shows it: the scheme's default port left out.
    std::string webOrigin() const;
};

// True when `host` (any letter case, an IPv6 address with or without brackets) is the host of
// `origin`; false without an origin.
bool isOriginHost(const std::optional<Origin>& origin, const std::string& host);

// The dashboard server's origin as it is now: none until the program knows its start address.
// Thread-safe: set on the window thread, read by the bridge dispatcher and the downloader.
class DashboardOrigin {
public:
    void set(const std::optional<Origin>& origin);
    std::optional<Origin> get() const;
    // True when `host` is the dashboard server's host.
    bool isHost(const std::string& host) const { return isOriginHost(get(), host); }

private:
    mutable std::mutex m_mutex;
    std::optional<Origin> m_origin;
};

}  // namespace kavrin
