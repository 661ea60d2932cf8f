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
    // The prompts' calls are answered by `calls`, which must outlive this.
    explicit BridgeChannel(BridgeCalls& calls) : m_calls(calls) {}

    // True when the prompt was a bridge call; `result` is then the function's return value.
    bool handlePrompt(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                      const QString& value, QString* result);

private:
    BridgeCalls& m_calls;
};

}  // namespace kavrin
