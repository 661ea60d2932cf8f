// Where the calls of every road meet: each message passes the gate first, synchronous calls are
// answered at once, forwarded calls go to the dispatcher, and a main frame's name report goes to
// its page. A message the gate refuses gets nothing: no reply, no callback, nothing run. Names
// the page API does not have are left without an answer. A forwarded call made through
// `hxapi.invoke` carries its number and its frame's key; its reply settles that call instead of
// reaching `$hxapi.currCallBack`. Every reply is bound to the document that made the call.
#pragma once

#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browser/bridge/bridge_dispatcher.h"
#include "browser/bridge/bridge_gate.h"

namespace kavrin {

class KavrinPage;
class PageApi;

// The bridge's own messages beside the page API's functions.
inline constexpr const char* kNameReport = ".name";     // the main frame's window name
inline constexpr const char* kDialogProbe = ".dialog";  // answered wherever dialogs may open
// Forwarded calls: [[name, data], ...], an `invoke` call as [name, data, number, frame key]. A
// batch may open with a frame key; its `invoke` calls are then [name, data, number].
inline constexpr const char* kBatch = ".batch";

class BridgeCalls {
public:
    // The calls of `api`, the forwarded ones run by `dispatcher`; both must outlive this.
    BridgeCalls(const PageApi& api, BridgeDispatcher& dispatcher);
    BridgeCalls(const BridgeCalls&) = delete;
    BridgeCalls& operator=(const BridgeCalls&) = delete;

    // The gate, for roads that serve something other than calls (the page's dialogs).
    bool admits(const QPointer<KavrinPage>& page, const CallSource& source) {
        return m_gate.admits(page, source);
    }

    // A call made where the page waits for the result: returns what the function returns to
    // the script. Window thread.
    QString answer(const QPointer<KavrinPage>& page, const CallSource& source, const QString& name,
                   const QString& data, const InvokeTag& invoke = {});

    // The tag of a call from the number and key that follow its name and data: empty when there
    // are none, nothing when they are malformed (such a call is left alone).
    static std::optional<InvokeTag> invokeTag(const QJsonValue& number, const QJsonValue& key);
    // Each part alone; nothing when malformed.
    static std::optional<std::uint64_t> callNumber(const QJsonValue& number);
    static std::optional<std::string> frameKey(const QJsonValue& key);

    // Calls of a page that is leaving, in order: every one runs on the dispatcher, behind the
    // calls queued before; only the forwarded ones are answered. Window thread.
    struct LeavingCall {
        QString name;
        QString data;
        std::optional<InvokeTag> invoke;
    };
    using Batch = std::vector<LeavingCall>;
    void leave(const QPointer<KavrinPage>& page, const CallSource& source, const Batch& calls);

private:
    void forwardBatch(const QPointer<KavrinPage>& page, const CallSource& source,
                      const QString& text);
    void reportName(const QPointer<KavrinPage>& page, const QString& name);

    const PageApi& m_api;
    BridgeDispatcher& m_dispatcher;
    BridgeGate m_gate;
};

}  // namespace kavrin
