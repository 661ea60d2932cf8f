// Where the calls of every road meet: the calling frame's origin is checked, synchronous calls
// are answered at once, forwarded calls go to the dispatcher, and a main frame's name report
// goes to its page. Names the page API does not have are left without an answer. A forwarded
// call made through `hxapi.invoke` carries a call id; its reply settles that call instead of
// reaching `$hxapi.currCallBack`.
#pragma once

#include <QPointer>
#include <QString>
#include <vector>

namespace kavrin {

class KavrinPage;

// The bridge's own messages beside the page API's functions.
inline constexpr const char* kNameReport = ".name";     // the main frame's window name
inline constexpr const char* kDialogProbe = ".dialog";  // answered wherever dialogs may open
inline constexpr const char* kBatch = ".batch";  // forwarded calls: [[name, data(, call id)], ...]

class BridgeCalls {
public:
    BridgeCalls() = delete;

    // A call made where the page waits for the result: returns what the function returns to
    // the script. `origin` is the calling frame's origin. Any thread.
    static QString answer(const QPointer<KavrinPage>& page, const QString& origin,
                          const QString& name, const QString& data,
                          const QString& callId = QString());

    // Calls of a page that is leaving, in order: every one runs on the dispatcher, behind the
    // calls queued before; only the forwarded ones are answered. Any thread.
    struct LeavingCall {
        QString name;
        QString data;
        QString callId;
    };
    using Batch = std::vector<LeavingCall>;
    static void leave(const QPointer<KavrinPage>& page, const QString& origin, const Batch& calls);
};

}  // namespace kavrin
