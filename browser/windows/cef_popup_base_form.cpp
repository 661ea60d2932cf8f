#include "cef_popup_base_form.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>

#include "cef_form_events.h"
#include "kavrin_page.h"

namespace kavrin {

TcefPopupBaseForm::TcefPopupBaseForm(std::shared_ptr<QWebEngineProfile> openerProfile,
                                     QWidget* parent)
    : TcefBaseForm(parent) {
    m_profile = std::move(openerProfile);
    setIsShowTitle(true);
    // The native window exists at once: the popup is placed before it is shown.
    winId();
}

bool TcefPopupBaseForm::CreateClientHandler(QWebEngineNewWindowRequest& request) {
    if (!m_profile) {
        return false;
    }
    auto* page = new KavrinPage(m_profile.get());
    attachPage(page);
    request.openIn(page);
    FClientInitialized = true;
    FPopupFeatures = PopupFeatures::fromRequestedGeometry(request.requestedGeometry());
    QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_AFTERCREATED));
    return true;
}

void TcefPopupBaseForm::ApplyPopupFeatures() {
    placeWindowByFeatures(*this, FPopupFeatures);
}

}  // namespace kavrin
