// Where the calls of every road meet: the calling frame's origin is checked, synchronous calls
// are answered at once, forwarded calls go to the dispatcher, and a main frame's name report
// goes to its page. Names the page API does not have are left without an answer. A forwarded
// call made through `hxapi.invoke` carries its number and its frame's key; its reply settles that
// call instead of reaching `$hxapi.currCallBack`.
#pragma once

#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "browser/bridge/bridge_dispatcher.h"
#include "core/api/dashboard_origin.h"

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

    // A call made where the page waits for the result: returns what the function returns to
    // the script. `origin` is the calling frame's origin. Any thread.
    QString answer(const QPointer<KavrinPage>& page, const QString& origin, const QString& name,
                   const QString& data, const InvokeTag& invoke = {});

    // The tag of a call from the number and key that follow its name and data: empty when there
    // are none, nothing when they are malformed (such a call is left alone).
    static std::optional<InvokeTag> invokeTag(const QJsonValue& number, const QJsonValue& key);
    // Each part alone; nothing when malformed.
    static std::optional<std::uint64_t> callNumber(const QJsonValue& number);
    static std::optional<std::string> frameKey(const QJsonValue& key);

    // Calls of a page that is leaving, in order: every one runs on the dispatcher, behind the
    // calls queued before; only the forwarded ones are answered. Any thread.
    struct LeavingCall {
        QString name;
        QString data;
        std::optional<InvokeTag> invoke;
    };
    using Batch = std::vector<LeavingCall>;
    void leave(const QPointer<KavrinPage>& page, const QString& origin, const Batch& calls);

private:
    bool originAllowed(const QString& origin);
    void forwardBatch(const QPointer<KavrinPage>& page, const QString& origin, const QString& text);

    const PageApi& m_api;
    BridgeDispatcher& m_dispatcher;
    // The origin check of the last origin seen, kept while the dashboard's origin stays the
    // same: a window's calls come from one origin, call after call.
    std::mutex m_originLock;
    QString m_lastOrigin;
    std::optional<Origin> m_lastDashboard;
    bool m_lastAllowed = false;
};

}  // namespace kavrin
