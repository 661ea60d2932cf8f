// TcefPopupBaseForm: the window of a script popup. Its browser is the one the engine creates for
// the popup request, in the opener's profile; it never loads an address itself.
#pragma once

#include <memory>

#include "cef_base_form.h"
#include "popup_geometry.h"

class QWebEngineNewWindowRequest;

namespace kavrin {

class TcefPopupBaseForm : public TcefBaseForm {
    Q_OBJECT
public:
    explicit TcefPopupBaseForm(std::shared_ptr<QWebEngineProfile> openerProfile,
                               QWidget* parent = nullptr);

    // Takes the popup request: the engine's popup page becomes this window's browser.
    bool CreateClientHandler(QWebEngineNewWindowRequest& request);
    // Places and sizes the window from the requested features.
    void ApplyPopupFeatures();

    bool ClientInitialized() const { return FClientInitialized; }
    const PopupFeatures& popupFeatures() const { return FPopupFeatures; }

protected:
    void createBrowser() override {}
    bool loadsOwnUrl() const override { return false; }

private:
    bool FClientInitialized = false;
    PopupFeatures FPopupFeatures;
};

}  // namespace kavrin
