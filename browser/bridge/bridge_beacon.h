// The page API's road for pages that are leaving: keepalive requests to the beacon address
// "https://hxapi.invalid/<token>?[[name, data(, number, key)], ...]". The browser reads the calls
// out of the address and blocks the request, so nothing leaves the machine.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace kavrin {

class BridgeCalls;

inline constexpr const char* kBeaconHost = "hxapi.invalid";

// The profiles' request interceptor: beacon requests become calls of `calls`. Must outlive the
// profiles it is installed in.
class BridgeBeacon : public QWebEngineUrlRequestInterceptor {
public:
    explicit BridgeBeacon(BridgeCalls& calls) : m_calls(calls) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    BridgeCalls& m_calls;
};

}  // namespace kavrin
