// PopupWindow: the window of a script popup. Its browser is the one the engine creates for
// the popup request, in the opener's profile; it never loads an address itself.
#pragma once

#include <memory>

#include "browser/windows/browser_window.h"
#include "browser/windows/popup_geometry.h"

class QWebEngineNewWindowRequest;

namespace kavrin {

class PopupWindow : public BrowserWindow {
    Q_OBJECT
public:
    PopupWindow(BrowserApp& app, std::shared_ptr<QWebEngineProfile> openerProfile,
                QWidget* parent = nullptr);

    // Prepares the window for the popup request: its browser view and page, and the features.
    bool preparePage(QWebEngineNewWindowRequest& request);
    // Places and sizes the window from the requested features.
    void placeByFeatures();
    // Hands the engine's popup to the prepared page. The window is placed and shown first, so
    // that the page has its size from its first script on.
    void openRequest(QWebEngineNewWindowRequest& request);

protected:
    void createBrowser() override {}
    bool loadsOwnUrl() const override { return false; }
    bool recoversByItself() const override { return false; }

private:
    PopupFeatures m_features;
};

}  // namespace kavrin
