// The requests of the page API's fallback roads:
// "<address>/<token>/<document key>/<t|f>?<JSON, percent-encoded>", where t marks a request of
// the window's main frame.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <string>

namespace kavrin {

struct BridgePacket {
    QString token;
    std::string documentKey;
    bool fromMainFrame = false;
    QByteArray query;  // still percent-encoded

    // Nothing when the address is not of that form. Its JSON is not read yet.
    static std::optional<BridgePacket> fromUrl(const QUrl& url);
    // The JSON array of the query; nothing when it is not one.
    std::optional<QJsonArray> content() const;
};

}  // namespace kavrin
