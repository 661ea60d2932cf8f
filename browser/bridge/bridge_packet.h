// The requests of the page API's fallback roads: "<address>/<token>?<JSON, percent-encoded>".
#pragma once

#include <QJsonArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace kavrin {

struct BridgePacket {
    QString token;
    QJsonArray content;

    // Nothing when the address carries no token or no JSON array.
    static std::optional<BridgePacket> fromUrl(const QUrl& url);
};

}  // namespace kavrin
