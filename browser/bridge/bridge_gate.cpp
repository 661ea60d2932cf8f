/*
 * Works out the two origins of a message and asks isCallerAdmitted() about them, keeping the last
 * decision for as long as frame, main frame and dashboard stay the same.
 */
#include "browser/bridge/bridge_gate.h"

#include "browser/windows/kavrin_page.h"
#include "core/origin/bridge_access.h"

namespace kavrin {

bool BridgeGate::admits(const QPointer<KavrinPage>& page, const CallSource& source) {
    QString mainFrame = source.mainFrameOrigin;
    // The road's own report comes first; without it, a subframe's message whose page is gone
    // leaves the main frame's origin empty.
    if (mainFrame.isEmpty()) {
        if (source.fromMainFrame) {
            mainFrame = source.frameOrigin;
        } else if (page) {
            mainFrame = page->url().toString(QUrl::FullyEncoded);
        }
    }
    const auto dashboard = m_dashboard.get();
    std::lock_guard guard(m_lock);
    if (source.frameOrigin != m_lastFrame || mainFrame != m_lastMainFrame ||
        dashboard != m_lastDashboard) {
        m_lastAdmitted = isCallerAdmitted(
            CallerOrigins{source.frameOrigin.toStdString(), mainFrame.toStdString()}, dashboard);
        m_lastFrame = source.frameOrigin;
        m_lastMainFrame = mainFrame;
        m_lastDashboard = dashboard;
    }
    return m_lastAdmitted;
}

}  // namespace kavrin
