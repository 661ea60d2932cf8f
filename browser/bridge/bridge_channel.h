// The browser side of the page API's channel: takes the bridge calls out of the pages' prompt
// channel, checks the calling frame's origin, answers synchronous calls at once and queues the
// forwarded ones for the dispatcher.
#pragma once

#include <QString>
#include <QUrl>

namespace kavrin {

class KavrinPage;

class BridgeChannel {
public:
    BridgeChannel() = delete;

    // True when the prompt was a bridge call; `result` is then the function's return value.
    static bool handlePrompt(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                             const QString& value, QString* result);
};

}  // namespace kavrin
