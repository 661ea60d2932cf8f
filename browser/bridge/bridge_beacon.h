// The page API's road for pages that are leaving: keepalive requests to the beacon address
// "https://hxapi.invalid/<token>?[[name, data(, number, key)], ...]". The browser reads the calls
// out of the address and blocks the request, so nothing leaves the machine.
#pragma once

class QWebEngineProfile;

namespace kavrin {

inline constexpr const char* kBeaconHost = "hxapi.invalid";

void installBridgeBeacon(QWebEngineProfile* profile);

}  // namespace kavrin
