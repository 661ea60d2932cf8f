/*
 * Turns addresses into origins that can be compared field by field, and keeps the dashboard's
 * current one. fromUrl does the normalising: scheme and host in lower case, brackets removed, the
 * port filled in. DashboardOrigin copies the value in and out under its lock, so what a reader
 * holds does not change when another thread sets a new origin.
 */
#include "core/origin/dashboard_origin.h"

#include "core/text/ascii_case.h"
#include "core/text/int_text.h"

namespace kavrin {

std::optional<Origin> Origin::fromUrl(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        return std::nullopt;
    }
    Origin origin;
    origin.scheme = asciiLowered(url.substr(0, schemeEnd));
    if (origin.scheme != "http" && origin.scheme != "https") {
        return std::nullopt;
    }
    const std::size_t authorityStart = schemeEnd + 3;
    std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos) {
        authorityEnd = url.size();
    }
    std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        authority = authority.substr(at + 1);
    }
    std::string portText;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) {
            return std::nullopt;
        }
        // For "[::1]:8080" the bracket closes at index 4: the host is "::1" and the port text
        // starts at index 6. Anything but a colon after the bracket is refused.
        origin.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                return std::nullopt;
            }
            portText = authority.substr(close + 2);
        }
    } else {
        const auto colon = authority.rfind(':');
        // Without a colon this takes the whole authority.
        origin.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
        }
    }
    origin.host = asciiLowered(origin.host);
    if (origin.host.empty()) {
        return std::nullopt;
    }
    if (portText.empty()) {
        origin.port = origin.scheme == "https" ? 443 : 80;
    } else {
        // Digits only, so a sign or a blank is refused before the number is parsed.
        for (char c : portText) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
        }
        const auto port = parseInt32(portText);
        if (!port || *port <= 0 || *port > 65535) {
            return std::nullopt;
        }
        origin.port = *port;
    }
    return origin;
}

std::string Origin::toString() const {
    // A colon inside the host can only come from an IPv6 address, whose brackets fromUrl removed;
    // they are put back here.
    const bool ipv6 = host.find(':') != std::string::npos;
    return scheme + "://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string Origin::webOrigin() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    const bool defaultPort = port == (scheme == "https" ? 443 : 80);
    return scheme + "://" + (ipv6 ? "[" + host + "]" : host) +
           (defaultPort ? std::string() : ":" + std::to_string(port));
}

void DashboardOrigin::set(const std::optional<Origin>& origin) {
    std::lock_guard lock(m_mutex);
    m_origin = origin;
}

std::optional<Origin> DashboardOrigin::get() const {
    std::lock_guard lock(m_mutex);
    return m_origin;
}

bool isOriginHost(const std::optional<Origin>& origin, const std::string& host) {
    std::string h = asciiLowered(host);
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') {
        h = h.substr(1, h.size() - 2);
    }
    return origin && origin->host == h;
}

}  // namespace kavrin
