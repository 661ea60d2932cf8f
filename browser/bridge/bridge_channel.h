// The page API's first road: the pages' prompt channel. A prompt carrying the bridge's marker is
// a bridge call from the frame whose origin the engine reports; it never shows a dialog.
#pragma once

#include <QString>
#include <QUrl>

namespace kavrin {

class BridgeCalls;
class KavrinPage;

class BridgeChannel {
public:
    BridgeChannel() = delete;

    // True when the prompt was a bridge call, answered by `calls`; `result` is then the
    // function's return value.
    static bool handlePrompt(BridgeCalls& calls, KavrinPage* page, const QUrl& securityOrigin,
                             const QString& message, const QString& value, QString* result);
};

}  // namespace kavrin
