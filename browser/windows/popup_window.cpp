#include "browser/windows/popup_window.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>

#include "browser/windows/kavrin_page.h"

namespace kavrin {

PopupWindow::PopupWindow(BrowserApp& app, std::shared_ptr<QWebEngineProfile> openerProfile,
                         QWidget* parent)
    : BrowserWindow(app, parent) {
    m_profile = std::move(openerProfile);
    setFollowsPageTitle(true);
    // The native window exists at once: the popup is placed before it is shown.
    winId();
}

bool PopupWindow::preparePage(QWebEngineNewWindowRequest& request) {
    if (!m_profile) {
        return false;
    }
    attachPage(new KavrinPage(m_app, m_profile.get()));
    m_features = PopupFeatures::fromRequestedGeometry(request.requestedGeometry());
    return true;
}

void PopupWindow::openRequest(QWebEngineNewWindowRequest& request) {
    // The engine hands the popup over hidden and unsized; its page waits with its first load
    // until the window shows it, so that it has its size from its first script on.
    page()->holdFirstLoadUntilShown();
    request.openIn(page());
    registerBrowserLater();
}

void PopupWindow::placeByFeatures() {
    placeWindowByFeatures(*this, m_features);
}

}  // namespace kavrin
