// The one gate of the page API: every message of every road (calls, batches, the window-name
// report, dialogs, the dialog probe) is decided here before anything reads it. A message is
// served only when the calling frame and its page's main frame both show the dashboard's origin.
#pragma once

#include <QPointer>
#include <QString>
#include <mutex>
#include <optional>
#include <string>

#include "core/origin/dashboard_origin.h"

namespace kavrin {

class KavrinPage;

// Who sent a message, as its road tells it.
struct CallSource {
    QString frameOrigin;      // the calling frame's origin, as the engine reports it
    QString mainFrameOrigin;  // the main frame's, when the road reports it (beacon requests)
    // The page script says the call comes from the main frame. Only a frame of the dashboard's
    // origin can make that count, and for it the frame's origin is the main frame's.
    bool fromMainFrame = false;
    std::string documentKey;  // the window's document that made the call
};

class BridgeGate {
public:
    explicit BridgeGate(const DashboardOrigin& dashboard) : m_dashboard(dashboard) {}
    BridgeGate(const BridgeGate&) = delete;
    BridgeGate& operator=(const BridgeGate&) = delete;

    // True when the message may be served. Window thread (the page's address is read).
    bool admits(const QPointer<KavrinPage>& page, const CallSource& source);

private:
    const DashboardOrigin& m_dashboard;
    // The decision for the last pair of origins, kept while the dashboard's origin stays: a
    // window's calls come from the same frames, call after call.
    std::mutex m_lock;
    QString m_lastFrame;
    QString m_lastMainFrame;
    std::optional<Origin> m_lastDashboard;
    bool m_lastAdmitted = false;
};

}  // namespace kavrin
