#include "browser/windows/popup_routing.h"

#include <QWebEngineNewWindowRequest>

#include "browser/app/browser_app.h"
#include "browser/windows/browser_window.h"
#include "browser/windows/kavrin_page.h"
#include "browser/windows/popup_geometry.h"
#include "browser/windows/popup_window.h"

namespace kavrin {

BrowserWindow* openPlainWindow(BrowserApp& app, const QString& url) {
    auto* window = new BrowserWindow(app);
    window->setUrl(url);
    window->setFollowsPageTitle(true);
    return window;
}

void routeNewWindowRequest(BrowserApp& app, QWebEngineNewWindowRequest& request,
                           const std::shared_ptr<QWebEngineProfile>& openerProfile) {
    const QString target = request.requestedUrl().toString();
    switch (request.destination()) {
        case QWebEngineNewWindowRequest::InNewTab:
        case QWebEngineNewWindowRequest::InNewBackgroundTab:
        case QWebEngineNewWindowRequest::InNewWindow:
            // A window of its own, with its own profile and task-bar entry; the engine makes no
            // popup of its own.
            openPlainWindow(app, target)->show();
            break;
        case QWebEngineNewWindowRequest::InNewDialog: {
            if (isForeignToDashboard(app.pageServices().dashboardOrigin(),
                                     request.requestedUrl())) {
                // A page of another server gets no opener: through it, it could call the page
                // API of the opening frame with that frame's origin.
                auto* window = openPlainWindow(app, target);
                placeWindowByFeatures(
                    *window, PopupFeatures::fromRequestedGeometry(request.requestedGeometry()));
                window->show();
                break;
            }
            auto* popup = new PopupWindow(app, openerProfile);
            popup->setUrl(target);
            if (!popup->preparePage(request)) {
                delete popup;
                break;
            }
            popup->page()->setOpenedByScript(true);
            popup->setFollowsPageTitle(true);
            popup->placeByFeatures();
            popup->show();
            popup->openRequest(request);
            break;
        }
    }
}

}  // namespace kavrin
