/*
 * Splits a bridge address into the caller's identity and its payload in two stages: fromUrl()
 * checks only the form, and content() decodes and parses the JSON when asked.
 */
#include "browser/bridge/bridge_packet.h"

#include <QJsonDocument>

namespace kavrin {

std::optional<BridgePacket> BridgePacket::fromUrl(const QUrl& url) {
    const QByteArray encoded = url.toEncoded();
    const qsizetype query = encoded.indexOf('?');
    if (query < 0) {
        return std::nullopt;
    }
    // "/abc/k1/t" splits into "", "abc", "k1" and "t", hence the size of four. An empty document
    // key passes, an empty token does not.
    const QStringList path = url.path().split(u'/');
    // "", token, document key, flag
    if (path.size() != 4 || path.at(1).isEmpty() ||
        (path.at(3) != QLatin1String("t") && path.at(3) != QLatin1String("f"))) {
        return std::nullopt;
    }
    return BridgePacket{path.at(1), path.at(2).toStdString(), path.at(3) == QLatin1String("t"),
                        encoded.mid(query + 1)};
}

std::optional<QJsonArray> BridgePacket::content() const {
    QJsonParseError error;
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromPercentEncoding(query), &error);
    // An empty query is a parse error, and a JSON object is no array, so both give nothing.
    if (error.error != QJsonParseError::NoError || !json.isArray()) {
        return std::nullopt;
    }
    return json.array();
}

}  // namespace kavrin
