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
    attachPage(new KavrinPage(m_profile.get()));
    FClientInitialized = true;
    FPopupFeatures = PopupFeatures::fromRequestedGeometry(request.requestedGeometry());
    return true;
}

void TcefPopupBaseForm::openRequest(QWebEngineNewWindowRequest& request) {
    // The engine hands the popup over hidden and unsized; its page waits with its first load
    // until the window shows it, so that it has its size from its first script on.
    page()->holdFirstLoadUntilShown();
    request.openIn(page());
    QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_AFTERCREATED));
}

void TcefPopupBaseForm::ApplyPopupFeatures() {
    placeWindowByFeatures(*this, FPopupFeatures);
}

}  // namespace kavrin
