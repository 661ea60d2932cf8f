#include "browser/windows/kavrin_page.h"

#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineSettings>

#include "browser/app/browser_app.h"

namespace kavrin {

namespace {
// A page that is never shown loads anyway after this long.
constexpr int kHoldLimitMs = 1000;
}  // namespace

KavrinPage::KavrinPage(BrowserApp& app, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), m_app(app) {
    // Certificate errors are accepted for the dashboard server's origin only (scheme, host and
    // port); elsewhere the page fails with the engine's certificate error.
    connect(this, &QWebEnginePage::certificateError, this,
            [this](QWebEngineCertificateError error) {
                const auto dashboard = m_app.pageServices().dashboardOrigin();
                if (dashboard &&
                    Origin::fromUrl(error.url().toString(QUrl::FullyEncoded).toStdString()) ==
                        dashboard) {
                    error.acceptCertificate();
                } else {
                    error.rejectCertificate();
                }
            });
    // Only dashboard documents name their window: a document of another origin has no name the
    // program knows, whatever it calls itself.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (isForeign(url)) {
            setMainFrameName(QString());
        }
    });
    // The program offers none of the features a page may ask for (camera, microphone, location,
    // notifications, pointer lock, screen capture): every request is refused at once, for every
    // origin, so that the page can tell and go on. Reading the clipboard stays off as well.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    m_app.pageServices().configurePage(this);
}

void KavrinPage::setMainFrameName(const QString& name) {
    if (name != m_mainFrameName) {
        m_mainFrameName = name;
        emit mainFrameNameChanged(name);
    }
}

bool KavrinPage::isForeign(const QUrl& url) const {
    return isForeignToDashboard(m_app.pageServices().dashboardOrigin(), url);
}

bool isForeignToDashboard(const std::optional<Origin>& dashboard, const QUrl& url) {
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
    if (isMainFrame) {
        m_app.pageServices().prepareNavigation(this, url);
    }
    if (m_openedByScript && isMainFrame && isForeign(url)) {
        QMetaObject::invokeMethod(
            this, [this, url] { emit foreignAddressRefused(url); }, Qt::QueuedConnection);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

bool KavrinPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                  const QString& defaultValue, QString* result) {
    if (m_app.pageServices().answerPrompt(this, securityOrigin, msg, defaultValue, result)) {
        return true;
    }
    return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

}  // namespace kavrin
