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
    // Only what the page script sends: its keepalive POST, carrying a token the page was given.
    // Anything else aimed at this address (a redirect, an image, a style sheet, a navigation, a
    // guessed token) runs nothing.
    if (info.requestMethod() != "POST" ||
        info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeXhr) {
        return;
    }
    const auto packet = BridgePacket::fromUrl(url);
    const auto page = packet ? m_pages.find(packet->token) : std::nullopt;
    if (!page) {
        return;
    }
    CallSource source;
    source.frameOrigin = info.initiator().toString(QUrl::FullyEncoded);
    source.mainFrameOrigin = info.firstPartyUrl().toString(QUrl::FullyEncoded);
    source.fromMainFrame = packet->fromMainFrame;
    source.documentKey = packet->documentKey;
    if (!m_calls.admits(*page, source)) {
        return;
    }
    const auto content = packet->content();
    if (!content) {
        return;
    }
    BridgeCalls::Batch calls;
    calls.reserve(static_cast<std::size_t>(content->size()));
    for (const QJsonValue& entry : *content) {
        const QJsonArray call = entry.toArray();
        calls.push_back({call.at(0).toString(), call.at(1).toString(),
                         BridgeCalls::invokeTag(call.at(2), call.at(3))});
    }
    // A page that is gone by now still has its calls run; their replies have no window.
    m_calls.leave(*page, source, calls);
}

}  // namespace kavrin
