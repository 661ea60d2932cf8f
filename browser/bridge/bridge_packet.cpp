#include "browser/bridge/bridge_packet.h"

#include <QJsonDocument>

namespace kavrin {

std::optional<BridgePacket> BridgePacket::fromUrl(const QUrl& url) {
    const QByteArray encoded = url.toEncoded();
    const qsizetype query = encoded.indexOf('?');
    if (query < 0) {
        return std::nullopt;
    }
    const QString token = url.path().mid(1);
    if (token.isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromPercentEncoding(encoded.mid(query + 1)), &error);
    if (error.error != QJsonParseError::NoError || !json.isArray()) {
        return std::nullopt;
    }
    return BridgePacket{token, json.array()};
}

}  // namespace kavrin
