#include "browser/windows/kavrin_page.h"

#include <QTimer>
#include <QWebEngineCertificateError>

#include "core/api/dashboard_origin.h"

namespace kavrin {

namespace {
// A page that is never shown loads anyway after this long.
constexpr int kHoldLimitMs = 1000;

KavrinPage::PromptHandler& promptHandler() {
    static KavrinPage::PromptHandler handler;
    return handler;
}
KavrinPage::PageConfigurator gPageConfigurator = nullptr;
}  // namespace

KavrinPage::KavrinPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    // Certificate errors are accepted for the dashboard server only; elsewhere the page fails.
    connect(this, &QWebEnginePage::certificateError, this, [](QWebEngineCertificateError error) {
        if (isDashboardHost(error.url().host().toStdString())) {
            error.acceptCertificate();
        } else {
            error.rejectCertificate();
        }
    });
    if (gPageConfigurator) {
        gPageConfigurator(this);
    }
}

void KavrinPage::setPageConfigurator(PageConfigurator configurator) {
    gPageConfigurator = configurator;
}

void KavrinPage::setMainFrameName(const QString& name) {
    if (name != m_mainFrameName) {
        m_mainFrameName = name;
        emit mainFrameNameChanged(name);
    }
}

bool isForeignToDashboard(const QUrl& url) {
    const auto dashboard = dashboardOrigin();
    if (!dashboard || url.isEmpty() || url.toString() == QLatin1String("about:blank")) {
        return false;
    }
    return Origin::fromUrl(url.toString(QUrl::FullyEncoded).toStdString()) != dashboard;
}

void KavrinPage::holdFirstLoadUntilShown() {
    m_hold = Hold::Waiting;
    connect(this, &QWebEnginePage::visibleChanged, this, [this](bool visible) {
        if (visible) {
            // Once shown, the size reaches the page with the next turn of the event loop.
            QTimer::singleShot(0, this, &KavrinPage::releaseHeldLoad);
        }
    });
    QTimer::singleShot(kHoldLimitMs, this, &KavrinPage::releaseHeldLoad);
}

void KavrinPage::releaseHeldLoad() {
    const bool held = m_hold == Hold::Held;
    m_hold = Hold::No;
    if (held) {
        load(m_heldUrl);
    }
}

bool KavrinPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (m_hold != Hold::No && isMainFrame && !isVisible()) {
        m_hold = Hold::Held;
        m_heldUrl = url;
        return false;
    }
    m_hold = Hold::No;
    if (m_openedByScript && isMainFrame && isForeignToDashboard(url)) {
        QMetaObject::invokeMethod(
            this, [this, url] { emit foreignAddressRefused(url); }, Qt::QueuedConnection);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void KavrinPage::setPromptHandler(PromptHandler handler) {
    promptHandler() = std::move(handler);
}

bool KavrinPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                  const QString& defaultValue, QString* result) {
    if (promptHandler() && promptHandler()(this, securityOrigin, msg, defaultValue, result)) {
        return true;
    }
    return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

}  // namespace kavrin
