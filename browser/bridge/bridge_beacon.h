// The page API's road for pages that are leaving: keepalive requests to the beacon address
// "https://hxapi.invalid/<token>?[[name, data(, number, key)], ...]". The browser reads the calls
// out of the address and blocks the request, so nothing leaves the machine.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace kavrin {

class BridgeCalls;
class BridgePages;

inline constexpr const char* kBeaconHost = "hxapi.invalid";

// The profiles' request interceptor: beacon requests of the pages of `pages` become calls of
// `calls`. Both must outlive it, and it the profiles it is installed in.
class BridgeBeacon : public QWebEngineUrlRequestInterceptor {
public:
    BridgeBeacon(BridgeCalls& calls, const BridgePages& pages) : m_calls(calls), m_pages(pages) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    BridgeCalls& m_calls;
    const BridgePages& m_pages;
};

}  // namespace kavrin
