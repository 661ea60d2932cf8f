#include "browser/bridge/bridge_beacon.h"

#include <QJsonArray>

#include "browser/bridge/bridge_calls.h"
#include "browser/bridge/bridge_packet.h"
#include "browser/bridge/bridge_pages.h"

namespace kavrin {

void BridgeBeacon::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (url.host() != QLatin1String(kBeaconHost)) {
        return;
    }
    info.block(true);
    const auto packet = BridgePacket::fromUrl(url);
    if (!packet) {
        return;
    }
    BridgeCalls::Batch calls;
    calls.reserve(static_cast<std::size_t>(packet->content.size()));
    for (const QJsonValue& entry : packet->content) {
        const QJsonArray call = entry.toArray();
        calls.push_back({call.at(0).toString(), call.at(1).toString(),
                         BridgeCalls::invokeTag(call.at(2), call.at(3))});
    }
    // A page that is gone by now still has its calls run; their replies have no window.
    m_calls.leave(BridgePages::find(packet->token), info.initiator().toString(), calls);
}

}  // namespace kavrin
